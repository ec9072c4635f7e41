// Tooltips stay inside their window.
#include "theme/app_theme.h"
#include "widgets/kit/tooltip_placement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace quorvel;

// Checks the tooltip placement at two levels. The data-driven test passes fixed rectangles
// straight to tooltipInside, so its results depend on no screen, font or style. The other test
// sends a real tooltip event to a button and measures the label Qt shows, which relies on
// installTooltipPlacement having been applied to the application beforehand.
class TstKitTooltipPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        installTooltipPlacement(*qApp);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("tip");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("placed");
        // In a window at (100, 100), 400 by 300: its right edge is 499, its bottom 399.
        QTest::newRow("inside stays") << QRect(200, 200, 100, 20) << QPoint(198, 184) << QRect(200, 200, 100, 20);
        // The tip spans x 450 to 549, 50 past the edge at 499, so it shifts left by 50 to 400 and
        // keeps its y.
        QTest::newRow("past the right edge") << QRect(450, 200, 100, 20) << QPoint(448, 184) << QRect(400, 200, 100, 20);
        // No shift can fit 500 into 400, so the left edge stops at the window's own, 100, and the
        // overflow stays on the right.
        QTest::newRow("wider than the window") << QRect(300, 200, 500, 20) << QPoint(298, 184)
                                                << QRect(100, 200, 500, 20);
        // The tip would end at y 409, below 399. It moves to 374 - 20 - 7 = 347, clear of the
        // pointer, instead of sliding up over it.
        QTest::newRow("past the bottom: above the pointer")
            << QRect(200, 390, 100, 20) << QPoint(198, 374) << QRect(200, 347, 100, 20);
    }
    void placement()
    {
        QFETCH(QRect, tip);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, placed);
        QCOMPARE(tooltipInside(tip, QRect(100, 100, 400, 300), pointer), placed);
    }

    // The tooltip of a button at the window's right edge is shown inside the window.
    void shownInsideTheWindow()
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->addStretch(1);
        auto *button = new QToolButton(&window);
        button->setToolTip(QStringLiteral("Check all reports for corrections"));
        row->addWidget(button);
        window.resize(320, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint local = button->rect().center();
        // Sending the event directly skips the hover delay. It carries the global position too,
        // because tooltips are placed in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, local, button->mapToGlobal(local));
        QApplication::sendEvent(button, &help);
        QWidget *tip = nullptr;
        // QTipLabel is private to Qt, so the label can only be found by class name among the
        // top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        QVERIFY(tip);
        QVERIFY2(window.geometry().contains(tip->geometry()), qPrintable(QString::number(tip->geometry().right())));
        QToolTip::hideText();
    }
};

QTEST_MAIN(TstKitTooltipPlacement)
#include "tst_kit_tooltip_placement.moc"
