#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/theme_follow.h"

#include <QTest>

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

    // The restyle runs at once and after every new theme, always with that theme's colours; the
    // style sheet it sets on its own widget does not set it off again (that would never end).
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

        AppTheme::apply(*qApp, dark());
        QVERIFY(runs > 1);
        QCOMPARE(seen, dark().scheme.surface);
        QVERIFY(widget.styleSheet().contains(cssColor(dark().scheme.surface)));

        // A palette of the widget's own is a change too.
        const int before = runs;
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, Qt::red);
        widget.setPalette(palette);
        QCOMPARE(runs, before + 1);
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
        QVERIFY(box->styleSheet().contains(QStringLiteral("background: ") + cssColor(dark().scheme.errorContainer)));
        QVERIFY(!box->styleSheet().contains(lightBackground));
    }
};

QTEST_MAIN(TstKitThemeFollow)
#include "tst_kit_theme_follow.moc"
