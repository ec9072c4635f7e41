// The wheel turns a guarded input only once the member aimed at it: by a click, by Tab, or by a
// key or a click on it since. Focus the program gave leaves the wheel to the page.
#include "theme/app_theme.h"
#include "widgets/kit/wheel_guard.h"

#include "wheel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A scrolling form: a button, the guarded spin box, another button, and room to scroll.
struct Form {
    // Held by value: destroying it deletes the content widget and the three inputs, so the
    // pointers below own nothing and are valid only as long as the form.
    QScrollArea window;
    QPushButton *before = nullptr;
    QSpinBox *spin = nullptr;
    QPushButton *after = nullptr;

    Form()
    {
        // Created without a parent; setWidget further down hands it to the scroll area.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        before = new QPushButton(QStringLiteral("Update All"), content);
        spin = new QSpinBox(content);
        spin->setRange(0, 10);
        // Mid-range, so a notch down has room to lower the value. At 0 the spin box could not move
        // and a turn would go unnoticed.
        spin->setValue(5);
        guardWheel(spin);
        after = new QPushButton(QStringLiteral("After"), content);
        column->addWidget(before);
        column->addWidget(spin);
        column->addWidget(after);
        // Makes the content far taller than the 300 pixel window. Without it the scroll bar would
        // have no range and an ignored wheel could not move the page.
        column->addSpacing(2000);
        window.setWidget(content);
        window.setWidgetResizable(true);
        window.resize(300, 300);
        window.show();
        window.activateWindow();
    }

    // One notch down over the spin box: whether it turned the value, else the page scrolled.
    bool wheelTurnsValue()
    {
        // Both positions are read before the wheel event, since the result is judged by which of
        // the two changed.
        const int scrolled = window.verticalScrollBar()->value();
        const int value = spin->value();
        wheelAt(&window, spin->mapTo(&window, spin->rect().center()), -120);
        const bool turned = spin->value() != value;
        // This only warns: the result is still false, so a row expecting false passes even if the
        // wheel event reached nothing.
        if (!turned && window.verticalScrollBar()->value() == scrolled)
            qWarning("neither the value nor the page moved");
        // Puts back the value and the scroll position, so that a later call starts from the same
        // state with the spin box in view.
        spin->setValue(value);
        window.verticalScrollBar()->setValue(0);
        return turned;
    }
};

} // namespace

// Each test brings focus to a guarded input in a particular way, then sends one wheel notch and
// checks whether the value moved. Windows must be active before focus is set, because a widget in
// an inactive window does not get keyboard focus.
class TstKitWheelGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); }

    void focusPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("turns");
        QTest::newRow("no focus") << "none" << false;
        QTest::newRow("clicked") << "click" << true;
        QTest::newRow("tabbed into") << "tab" << true;
        QTest::newRow("tabbed back into") << "backtab" << true;
        QTest::newRow("given by the program") << "program" << false;
        // Here and in the next row no code names the spin box: Qt moves focus on from a button
        // that can no longer hold it, and the spin box is next in the focus order.
        QTest::newRow("focused button vanished") << "vanished" << false;
        QTest::newRow("focused button disabled") << "disabled" << false;
        QTest::newRow("given, then clicked") << "programThenClick" << true;
        QTest::newRow("given, then a key") << "programThenKey" << true;
        // The earlier Tab stops counting once focus has gone to another widget, so the program
        // handing focus back does not revive it.
        QTest::newRow("tabbed, left, given back") << "tabThenProgram" << false;
        // Reactivating a window returns focus to the widget that had it, and the earlier click
        // still counts.
        QTest::newRow("clicked, window left and back") << "clickThenWindow" << true;
    }
    void focusPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, turns);
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        // The number is drawn by a line edit inside the spin box, so a click on it arrives at that
        // child and not at the guarded widget itself.
        QLineEdit *field = form.spin->findChild<QLineEdit *>();
        const auto click = [&] { QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center()); };

        if (path == QLatin1String("click")) {
            click();
        } else if (path == QLatin1String("tab")) {
            // Starting focus is given with a neutral reason, so the Tab key alone accounts for the
            // spin box's focus. The focus order follows creation: before, spin, after.
            form.before->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(form.before, Qt::Key_Tab);
        } else if (path == QLatin1String("backtab")) {
            form.after->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(form.after, Qt::Key_Backtab);
        } else if (path == QLatin1String("program")) {
            form.spin->setFocus(Qt::OtherFocusReason);
        } else if (path == QLatin1String("vanished")) {
            form.before->setFocus(Qt::OtherFocusReason);
            form.before->hide();
        } else if (path == QLatin1String("disabled")) {
            form.before->setFocus(Qt::OtherFocusReason);
            form.before->setEnabled(false);
        } else if (path == QLatin1String("programThenClick")) {
            form.spin->setFocus(Qt::OtherFocusReason);
            click();
        } else if (path == QLatin1String("programThenKey")) {
            form.spin->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(form.spin, Qt::Key_Up);
            // Proves that the key reached the spin box, 5 to 6; the value then goes back to 5 to
            // leave the wheel check its usual start.
            QCOMPARE(form.spin->value(), 6);
            form.spin->setValue(5);
        } else if (path == QLatin1String("tabThenProgram")) {
            form.before->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(form.before, Qt::Key_Tab);
            form.after->setFocus(Qt::OtherFocusReason);
            form.spin->setFocus(Qt::OtherFocusReason);
        } else if (path == QLatin1String("clickThenWindow")) {
            click();
            // Lives only in this branch, so it must stay until the form's window is active again;
            // it is destroyed before the wheel is tried.
            QWidget other;
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            form.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form.window));
        }
        // Without this check, a row expecting false could pass just because focus never arrived.
        if (path != QLatin1String("none"))
            QVERIFY(form.spin->hasFocus());
        QCOMPARE(form.wheelTurnsValue(), turns);
    }

    // A drop-down keeps what its own popup did: opened by a click, closed again, it still turns.
    void popupKeepsTheClick()
    {
        QComboBox combo;
        combo.addItems({QStringLiteral("All events"), QStringLiteral("QVDEMO"), QStringLiteral("QVTWO")});
        guardWheel(&combo);
        combo.show();
        combo.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&combo));
        // Focus without a click comes first, to show that the wheel leaves index 0 alone. Only
        // then can the later move to 1 be put down to the click.
        combo.setFocus(Qt::OtherFocusReason);
        wheelAt(&combo, combo.rect().center(), -120);
        QCOMPARE(combo.currentIndex(), 0);
        QTest::mouseClick(&combo, Qt::LeftButton);
        // The popup may open, and focus may return after closing, some time after the call, so
        // both are polled for.
        QTRY_VERIFY(combo.view()->isVisible());
        combo.hidePopup();
        QTRY_VERIFY(combo.hasFocus());
        // One notch down moves from item 0 to item 1, although the popup took over and gave back
        // focus since the click.
        wheelAt(&combo, combo.rect().center(), -120);
        QCOMPARE(combo.currentIndex(), 1);
    }
};

QTEST_MAIN(TstKitWheelGuard)
#include "tst_kit_wheel_guard.moc"
