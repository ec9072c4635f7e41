/*
 * Builds an AppBar by itself, shows it and reads back the geometry, fonts and icon pixels that
 * result. The layout tests compare positions inside the bar, with and without a title, after
 * giving it a width of 400 pixels. The icon test looks at the drawn pixels, because the icon's
 * colour is not available in any other way, and repeats this after a change of theme.
 */
#include "theme/app_theme.h"
#include "widgets/kit/app_bar.h"
#include "widgets/kit/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace quorvel;

namespace {

// Built on the first call and then kept until the program ends, so the reference stays valid and
// the tests compare against the very theme that was applied.
const Theme &light()
{
    static const Theme theme = AppTheme::buildLight(false, false, 0xFF00897B);
    return theme;
}

// The colour of the icon's opaque pixels (the glyph), or invalid when it has none.
QColor inkOf(const QIcon &icon)
{
    const QImage image = icon.pixmap(24).toImage();
    // Goes by the image's own size, as a high-density screen can give more than 24 pixels a side.
    // Partly transparent pixels at the glyph's edges are passed over, since their colour can be
    // slightly off and the callers compare for equality.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255)
                return image.pixelColor(x, y);
    return QColor();
}

} // namespace

class TstKitAppBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so the dark theme applied by one test does not carry over
    // into another.
    void init() { AppTheme::apply(*qApp, light()); }

    // Leading button, then the title over the free width, then the trailing widgets at the end.
    void laysOutLeadingTitleAndTrailing()
    {
        AppBar bar;
        QCOMPARE(bar.objectName(), QStringLiteral("appBar"));
        QVERIFY(bar.testAttribute(Qt::WA_StyledBackground));
        QToolButton *close =
            bar.setLeadingButton(QStringLiteral("close"), QStringLiteral("barClose"), QStringLiteral("Close"));
        auto *trailing = new QLabel(QStringLiteral("end"));
        bar.addTrailing(trailing);
        // Set after the trailing widget although it belongs between the two, so the places on the
        // bar cannot depend on the order of the calls.
        ElidedLabel *title = bar.setTitle(QStringLiteral("Terms"), QStringLiteral("barTitle"));
        bar.resize(400, 48);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        QCOMPARE(bar.findChild<QToolButton *>(QStringLiteral("barClose")), close);
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        QCOMPARE(close->iconSize(), QSize(24, 24));
        QCOMPARE(bar.findChild<ElidedLabel *>(QStringLiteral("barTitle")), title);
        QVERIFY(title->font().bold());
        // The title's size is relative to the bar's font: with a bar at 10 points it would be
        // 12.5.
        QCOMPARE(title->font().pointSizeF(), bar.font().pointSizeF() * 1.25);
        QVERIFY(close->geometry().right() < title->geometry().left());
        QVERIFY(title->geometry().right() < trailing->geometry().left());
        // QRect::right() is the last column inside the rectangle, one less than left plus width.
        // In a bar 400 wide that is 399, less the right margin.
        QCOMPARE(trailing->geometry().right(), bar.width() - 1 - bar.row()->contentsMargins().right());
    }

    // Without a title the trailing widgets still sit at the end.
    void withoutTitleTheEndStaysAtTheEnd()
    {
        AppBar bar;
        QToolButton *back =
            bar.setLeadingButton(QStringLiteral("arrow_back"), QStringLiteral("barBack"), QStringLiteral("Back"));
        auto *trailing = new QLabel(QStringLiteral("end"));
        bar.addTrailing(trailing);
        bar.resize(400, 48);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(back->geometry().left(), bar.row()->contentsMargins().left());
        // There is no title here to take up the free width, so the bar itself has to keep the
        // trailing widget from sliding up to the leading button.
        QCOMPARE(trailing->geometry().right(), bar.width() - 1 - bar.row()->contentsMargins().right());
    }

    // The leading icon is drawn in the on-surface colour of whichever theme is current.
    void leadingIconFollowsTheTheme()
    {
        AppBar bar;
        QToolButton *close =
            bar.setLeadingButton(QStringLiteral("close"), QStringLiteral("barClose"), QStringLiteral("Close"));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(inkOf(close->icon()).rgb(), light().scheme.onSurface.rgb());
        const Theme dark = AppTheme::buildDark(false, false, 0xFF00897B);
        // The icon is fetched from the button again on each try below. A QIcon copied before the
        // change would keep its old pixels.
        AppTheme::apply(*qApp, dark);
        // Restyled once the change has been delivered.
        QTRY_COMPARE(inkOf(close->icon()).rgb(), dark.scheme.onSurface.rgb());
    }
};

QTEST_MAIN(TstKitAppBar)
#include "tst_kit_app_bar.moc"
