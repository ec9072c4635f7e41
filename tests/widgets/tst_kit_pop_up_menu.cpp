// Pop-up menus: opened by a key, the first item the member can pick is highlighted (in a menu of
// choices, the current one); opened by the mouse, none is.
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/pop_up_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace quorvel;

namespace {

// "First", "Second" (the current choice) and "Third".
QMenu *choices(QWidget *owner)
{
    auto *menu = new QMenu(owner);
    auto *group = new QActionGroup(menu);
    for (const char *label : {"First", "Second", "Third"}) {
        QAction *action = menu->addAction(QString::fromLatin1(label));
        action->setCheckable(true);
        action->setChecked(QLatin1String(label) == QLatin1String("Second"));
        group->addAction(action);
    }
    return menu;
}

struct Window {
    QWidget window;
    QToolButton *button = new QToolButton(&window);
    QLineEdit *field = new QLineEdit(&window);
    QPushButton *chip = new QPushButton(QStringLiteral("Sort"), &window); // a menu of choices below it
    QToolButton *groupBy = new QToolButton(&window);                      // its own menu of choices

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addWidget(chip);
        layout->addWidget(groupBy);
        menuBelowButton(chip, choices(chip));
        QMenu *modes = choices(groupBy);
        highlightFirstWhenOpenedByKey(modes);
        groupBy->setMenu(modes);
        groupBy->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(button);
        menu->addAction(QStringLiteral("Direct message"));
        menu->addAction(QStringLiteral("Group chat"));
        highlightFirstWhenOpenedByKey(menu);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        field->setText(QStringLiteral("some text"));
        childMenusHighlightFirstOnKey(field);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window did not become active");
    }
};

// The highlighted item of the menu `open` shows ("" for none), which is then closed. A tool
// button's menu runs its own loop until closed; a field's returns at once.
QString highlightedIn(const std::function<void()> &open)
{
    QString seen = QStringLiteral("(no menu)");
    const auto look = [&seen] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Without its shortcut ("Select All\tCtrl+A") and mnemonic.
            seen = menu->activeAction() ? menu->activeAction()->text().section(QLatin1Char('\t'), 0, 0).remove('&')
                                        : QString();
            menu->close();
        }
    };
    QTimer::singleShot(0, look);
    open();
    QCoreApplication::processEvents();
    return seen;
}

} // namespace

class TstKitPopUpMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installKeyboardFocus(*qApp); }

    void firstItemOnlyByKey_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("button, Space") << "space" << "Direct message";
        QTest::newRow("button, Return") << "return" << "Direct message";
        QTest::newRow("button, mouse") << "mouse" << "";
        // With nothing selected and nothing to paste, only Select All can be picked.
        QTest::newRow("field, Menu key") << "fieldKey" << "Select All";
        QTest::newRow("field, right click") << "fieldMouse" << "";
    }
    void firstItemOnlyByKey()
    {
        QFETCH(QString, how);
        QFETCH(QString, highlighted);
        Window w;
        const QString seen = highlightedIn([&] {
            if (how == QLatin1String("space") || how == QLatin1String("return")) {
                w.button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(w.button, how == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
            } else if (how == QLatin1String("mouse")) {
                QTest::mousePress(w.button, Qt::LeftButton);
            } else {
                QApplication::clipboard()->clear();
                w.field->setFocus(Qt::OtherFocusReason); // nothing selected
                const bool key = how == QLatin1String("fieldKey");
                if (!key)
                    QTest::mousePress(w.field, Qt::RightButton);
                const QPoint at(5, 5);
                QContextMenuEvent event(key ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, at,
                                        w.field->mapToGlobal(at));
                QApplication::sendEvent(w.field, &event);
            }
        });
        if (how == QLatin1String("mouse"))
            QTest::mouseRelease(w.button, Qt::LeftButton);
        else if (how == QLatin1String("fieldMouse"))
            QTest::mouseRelease(w.field, Qt::RightButton);
        QCOMPARE(seen, highlighted);
    }

    // A menu of choices opened by key starts on the current choice, whether the button's own menu
    // or one it pops up on its click; by the mouse on none.
    void currentChoiceOnlyByKey_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key"); // 0: the mouse
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("pop-up below, Space") << "chip" << int(Qt::Key_Space) << "Second";
        QTest::newRow("pop-up below, Return") << "chip" << int(Qt::Key_Return) << "Second";
        QTest::newRow("pop-up below, mouse") << "chip" << 0 << "";
        QTest::newRow("own menu, Space") << "groupBy" << int(Qt::Key_Space) << "Second";
        QTest::newRow("own menu, Return") << "groupBy" << int(Qt::Key_Return) << "Second";
    }
    void currentChoiceOnlyByKey()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, highlighted);
        Window w;
        QAbstractButton *target = button == QLatin1String("chip") ? static_cast<QAbstractButton *>(w.chip) : w.groupBy;
        const QString seen = highlightedIn([&] {
            if (key == 0) {
                QTest::mouseClick(target, Qt::LeftButton);
                return;
            }
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key(key));
        });
        QCOMPARE(seen, highlighted);
        // A click after a key, and a key after a click, each by its own rule.
        if (button == QLatin1String("chip")) {
            const QString next = highlightedIn([&] {
                if (key == 0)
                    QTest::keyClick(target, Qt::Key_Space);
                else
                    QTest::mouseClick(target, Qt::LeftButton);
            });
            QCOMPARE(next, key == 0 ? QStringLiteral("Second") : QString());
        }
    }
};

QTEST_MAIN(TstKitPopUpMenu)
#include "tst_kit_pop_up_menu.moc"
