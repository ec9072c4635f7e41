#pragma once

// Pictures of pages for people to look at, written next to the test programs:
// <build>/tests/<folder>/<name>.png. Only widget tests include this.

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace quorvel::test {

inline QString screenshotDir(const QString &folder)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(folder);
    QDir().mkpath(dir);
    return dir;
}

// Opens a test function that only writes pictures: it runs when scripts/screenshots.sh asks for
// it and is skipped in the test run.
#define QUORVEL_PICTURES_ON_DEMAND()                                                                          \
    do {                                                                                                       \
        if (!qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))                                                \
            QSKIP("pictures are written on demand by scripts/screenshots.sh");                                 \
    } while (false)

// `name` may carry its ".png" already.
inline bool saveScreenshot(QWidget *widget, const QString &folder, QString name)
{
    QCoreApplication::processEvents();
    if (!name.endsWith(QLatin1String(".png")))
        name += QStringLiteral(".png");
    const QString path = QDir(screenshotDir(folder)).filePath(name);
    const bool saved = widget->grab().save(path);
    if (saved)
        qInfo("%s", qPrintable(path));
    return saved;
}

} // namespace quorvel::test
