#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/theme_follow.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;

namespace {

const Theme &light()
{
    static const Theme theme = AppTheme::buildLight(false, false, 0xFF3F51B5);
    return theme;
}

const Theme &dark()
{
    static const Theme theme = AppTheme::buildDark(false, false, 0xFF3F51B5);
    return theme;
}

} // namespace

class TstKitThemeFollow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { AppTheme::apply(*qApp, light()); }

    // The restyle runs at once and after every new theme, always with that theme's colours, once
    // the change has been delivered and once per change; the style sheet it sets on its own widget
    // does not set it off again (that would never end).
    void restylesOnEachNewTheme()
    {
        int runs = 0;
        QColor seen;
        QWidget widget;
        followTheme(&widget, [&] {
            ++runs;
            seen = AppTheme::current().scheme.surface;
            widget.setStyleSheet(QStringLiteral("QWidget { background: %1; }").arg(cssColor(seen)));
        });
        QCOMPARE(runs, 1);
        QCOMPARE(seen, light().scheme.surface);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCoreApplication::processEvents();

        const int shown = runs;
        AppTheme::apply(*qApp, dark());
        QCOMPARE(runs, shown); // not while Qt is still handing the theme out
        QCoreApplication::processEvents();
        QCOMPARE(runs, shown + 1); // its palette and style changes make one restyle
        QCOMPARE(seen, dark().scheme.surface);
        QVERIFY(widget.styleSheet().contains(cssColor(dark().scheme.surface)));
        QCoreApplication::processEvents();
        QCOMPARE(runs, shown + 1);

        // A palette of the widget's own is a change too.
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Qt::red);
        widget.setPalette(palette);
        QCoreApplication::processEvents();
        QCOMPARE(runs, shown + 2);
    }

    // A restyle may replace the widgets it styles: Qt is done with them by the time it runs.
    void restyleMayReplaceChildren()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *holder = new QWidget(&window);
        layout->addWidget(holder);
        auto *holderLayout = new QVBoxLayout(holder);
        QPointer<QLabel> shown;
        followTheme(holder, [&] {
            delete shown.data();
            shown = new QLabel(QStringLiteral("Rebuilt"), holder);
            holderLayout->addWidget(shown);
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QLabel> first = shown;
        AppTheme::apply(*qApp, dark());
        AppTheme::apply(*qApp, light());
        QVERIFY(first); // still there until the changes have been delivered
        QCoreApplication::processEvents();
        QVERIFY(!first);
        QVERIFY(shown);
        QCOMPARE(holder->findChildren<QLabel *>().size(), 1);
    }

    // A kit widget that colours itself takes the new theme's colours.
    void errorBoxFollowsTheTheme()
    {
        QWidget window;
        auto *box = new ErrorBox(QStringLiteral("followError"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString lightBackground = QStringLiteral("background: ") + cssColor(light().scheme.errorContainer);
        QVERIFY(box->styleSheet().contains(lightBackground));
        AppTheme::apply(*qApp, dark());
        QCoreApplication::processEvents();
        QVERIFY(box->styleSheet().contains(QStringLiteral("background: ") + cssColor(dark().scheme.errorContainer)));
        QVERIFY(!box->styleSheet().contains(lightBackground));
    }
};

QTEST_MAIN(TstKitThemeFollow)
#include "tst_kit_theme_follow.moc"
