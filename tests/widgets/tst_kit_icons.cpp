// The icon table: its code points are the installed font's, and every icon name the program's
// sources ask for is in it (else a page would show the name's first letter instead).
#include "widgets/kit/icons.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quorvel;

namespace {

// The font package's own list of names and code points.
const QString kFontNames = QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");

QHash<QString, char32_t> fontNames()
{
    QHash<QString, char32_t> names;
    QFile file(kFontNames);
    if (!file.open(QIODevice::ReadOnly))
        return names;
    static const QRegularExpression entry(QStringLiteral("^\\s*\"([a-z0-9_]+)\":\\s*([0-9a-f]+),"),
                                          QRegularExpression::MultilineOption);
    auto it = entry.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        const auto m = it.next();
        names.insert(m.captured(1), char32_t(m.captured(2).toUInt(nullptr, 16)));
    }
    return names;
}

// Quoted words in the sources that happen to be icon names of the font but are keys, protocols,
// modes or plain words there, never icons.
const QSet<QString> kNotIcons{
    "api",     "code",       "compress", "cookie",  "create", "email",   "html",     "http",
    "https",   "javascript", "light",    "message", "mode",   "opacity", "password", "report",
    "segment", "source",     "support",  "title",   "token",  "update",
};

} // namespace

class TstKitIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(kFontNames) || !Icons::ensureLoaded())
            QSKIP("the Material icon font is not installed");
    }

    // Every entry is the font's code point for that name, and the font draws it.
    void tableMatchesTheFont()
    {
        const QHash<QString, char32_t> font = fontNames();
        QVERIFY(font.size() > 1000);
        QFont iconFont(Icons::fontFamily());
        iconFont.setPixelSize(24);
        const QRawFont raw = QRawFont::fromFont(iconFont);
        QVERIFY(raw.isValid());
        for (const QString &name : Icons::names()) {
            QVERIFY2(font.contains(name), qPrintable(name + QStringLiteral(" is not a name of the font")));
            QVERIFY2(font.value(name) == Icons::codepoint(name), qPrintable(name));
            QVERIFY2(raw.supportsCharacter(uint(Icons::codepoint(name))), qPrintable(name));
        }
        for (const char *name : {"dangerous", "swap_horiz"})
            QVERIFY(Icons::has(QString::fromLatin1(name)));
    }

    void outlinedVariantsResolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("resolves");
        QTest::newRow("plain") << "swap_horiz" << true;
        QTest::newRow("outlined of a known name") << "star_outlined" << true;
        QTest::newRow("outlined of an unknown name") << "nothing_here_outlined" << false;
        QTest::newRow("unknown") << "swap_horz" << false;
        QTest::newRow("suffix alone") << "_outlined" << false;
    }
    void outlinedVariantsResolve()
    {
        QFETCH(QString, name);
        QFETCH(bool, resolves);
        QCOMPARE(Icons::resolves(name), resolves);
    }

    // A name that does not resolve is listed (and logged once) when it is asked for.
    void unresolvedNamesAreListed()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no icon named swap_horz")));
        Icons::pixmap(QStringLiteral("swap_horz"), 16, Qt::black);
        Icons::icon(QStringLiteral("swap_horz"), Qt::black);
        Icons::icon(QStringLiteral("dangerous"), Qt::black);
        QCOMPARE(Icons::unresolvedNamesAsked(), QStringList{QStringLiteral("swap_horz")});
    }

    // Every quoted name of the font in the program's sources is in the table (or is one of the
    // words above that are not icons).
    void everyIconNameInTheSourcesResolves()
    {
        const QString root = qEnvironmentVariable("QUORVEL_SOURCE_DIR");
        if (root.isEmpty())
            QSKIP("QUORVEL_SOURCE_DIR is not set (ctest sets it)");
        const QHash<QString, char32_t> font = fontNames();
        static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9_]*)\""));
        QStringList missing;
        int files = 0;
        QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/widgets/kit/icons.cpp")))
                continue; // the table itself
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            auto matches = literal.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) {
                const QString word = matches.next().captured(1);
                const QString base = word.endsWith(QLatin1String("_outlined")) ? word.chopped(9) : word;
                if (font.contains(base) && !kNotIcons.contains(word) && !Icons::resolves(word))
                    missing.append(word + QStringLiteral(" (") + path.mid(root.size() + 1) + QLatin1Char(')'));
            }
        }
        QVERIFY(files > 100);
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the icon table: ") + missing.join(u", ")));
    }
};

QTEST_MAIN(TstKitIcons)
#include "tst_kit_icons.moc"
