#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorvel"));
    auto *layout = new QVBoxLayout(&window);
    auto *loading = new QLabel(QStringLiteral("Loading…"), &window);
    loading->setAlignment(Qt::AlignCenter);
    layout->addWidget(loading);
    window.resize(1100, 720);
    window.show();

    // Start-up smoke checks ask the program to close itself after it has shown its window.
    const int quitAfter = qEnvironmentVariableIntValue("QUORVEL_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);

    return app.exec();
}
