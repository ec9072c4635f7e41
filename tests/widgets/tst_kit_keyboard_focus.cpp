// Keyboard use across the application: Enter presses the focused button, and the focus ring
// marks controls reached by the keyboard until a click.
#include "theme/app_theme.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/tab_order.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;

namespace {

struct Row {
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QToolButton *minus = new QToolButton(&window);
    QCheckBox *toggle = new QCheckBox(&window);
    QPushButton *submit = new QPushButton(QStringLiteral("Submit"), &window);

    Row()
    {
        auto *layout = new QHBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(minus), static_cast<QWidget *>(toggle),
                           static_cast<QWidget *>(submit)})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
    }
};

} // namespace

class TstKitKeyboardFocus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3));
        installKeyboardFocus(*qApp);
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("Return on Submit") << "submit" << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter on Submit") << "submit" << int(Qt::Key_Enter) << true;
        QTest::newRow("Return on a stepper") << "minus" << int(Qt::Key_Return) << true;
        QTest::newRow("Space on Submit, as before") << "submit" << int(Qt::Key_Space) << true;
        QTest::newRow("Return on a switch: Space's") << "toggle" << int(Qt::Key_Return) << false;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(bool, pressed);
        Row row;
        QVERIFY(QTest::qWaitForWindowActive(&row.window));
        QAbstractButton *button = control == QLatin1String("submit") ? static_cast<QAbstractButton *>(row.submit)
            : control == QLatin1String("minus")                      ? static_cast<QAbstractButton *>(row.minus)
                                                                     : static_cast<QAbstractButton *>(row.toggle);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(clicked.count(), pressed ? 1 : 0);

        // Enter elsewhere presses nothing.
        clicked.clear();
        row.field->setFocus();
        QTest::keyClick(row.field, Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);
    }

    // Tab marks the control it reaches; a text field shows its own border instead; a click takes
    // the ring away until the keyboard moves the focus again.
    void ringFollowsTheKeyboard()
    {
        Row row;
        QVERIFY(QTest::qWaitForWindowActive(&row.window));
        row.field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focusRingTarget(), nullptr);
        QTest::keyClick(row.field, Qt::Key_Tab);
        QVERIFY(row.minus->hasFocus());
        QCOMPARE(focusRingTarget(), row.minus);
        QWidget *ring = row.window.findChild<QWidget *>(QStringLiteral("focusRing"));
        QVERIFY(ring && ring->isVisible());
        QVERIFY(ring->geometry().contains(row.minus->geometry()));
        QTest::keyClick(row.minus, Qt::Key_Tab);
        QCOMPARE(focusRingTarget(), row.toggle);
        QTest::keyClick(row.toggle, Qt::Key_Backtab);
        QTest::keyClick(row.minus, Qt::Key_Backtab);
        QVERIFY(row.field->hasFocus());
        QCOMPARE(focusRingTarget(), nullptr);

        QTest::keyClick(row.field, Qt::Key_Tab);
        QCOMPARE(focusRingTarget(), row.minus);
        QTest::mouseClick(row.submit, Qt::LeftButton);
        QCOMPARE(focusRingTarget(), nullptr);
        // The ring moves along when its control does.
        QTest::keyClick(row.submit, Qt::Key_Backtab);
        QCOMPARE(focusRingTarget(), row.toggle);
        row.window.resize(row.window.width() + 200, row.window.height());
        QCoreApplication::processEvents();
        ring = row.window.findChild<QWidget *>(QStringLiteral("focusRing"));
        QCOMPARE(ring->geometry(), row.toggle->geometry().adjusted(-3, -3, 3, 3));
    }

    // A scrolling page with controls that the program gave the focus (a tab or sub-tab shown,
    // Escape): no ring round the whole page; the page hands the focus, with its ring, to its first
    // control, where the member starts. A scrolling list without controls keeps its ring: the
    // arrow keys scroll it.
    void aPageGivenTheFocusShowsNoRing()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *page = new QScrollArea(&window);
        auto *content = new QWidget;
        auto *button = new QPushButton(QStringLiteral("Go"), content);
        (new QVBoxLayout(content))->addWidget(button);
        page->setWidget(content);
        auto *text = new QScrollArea(&window);
        text->setWidget(new QLabel(QStringLiteral("Nothing to press")));
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(page), static_cast<QWidget *>(text)})
            column->addWidget(w);
        window.resize(300, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(focusRingTarget(), button);

        field->setFocus(Qt::OtherFocusReason);
        page->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), button);
        QCOMPARE(focusRingTarget(), button);
        text->setFocus(Qt::OtherFocusReason);
        QCOMPARE(focusRingTarget(), text);
    }

    // The first control of a scrolling list sits against the top of what scrolls: its ring stays
    // whole, inside that edge, round the whole control.
    void aRingAtTheTopOfAScrollAreaIsWhole()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 0, 0);
        auto *first = new QPushButton(QStringLiteral("First"), content);
        list->addWidget(first);
        list->addStretch(1);
        area->setWidget(content);
        column->addWidget(field);
        column->addWidget(area);
        window.resize(300, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(focusRingTarget(), first);
        const QWidget *ring = window.findChild<QWidget *>(QStringLiteral("focusRing"));
        QVERIFY(ring->parentWidget()->rect().contains(ring->geometry()));
        QVERIFY(ring->geometry().contains(QRect(first->mapTo(ring->parentWidget(), QPoint()), first->size())));
    }

    // A switch in a row as tall as itself: the ring goes over an ancestor with room for it whole,
    // and follows the switch when the row moves.
    void ringIsNotCutByATightRow()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *row = new QWidget(&window);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *toggle = new QCheckBox(row);
        rowLayout->addWidget(toggle);
        column->addWidget(field);
        column->addWidget(row);
        column->addStretch(1);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(focusRingTarget(), toggle);
        auto *ring = window.findChild<QWidget *>(QStringLiteral("focusRing"));
        QVERIFY(ring->parentWidget()->rect().contains(ring->geometry()));
        const auto whole = [&] {
            return QRect(toggle->mapTo(ring->parentWidget(), QPoint()), toggle->size()).adjusted(-3, -3, 3, 3);
        };
        QCOMPARE(ring->geometry(), whole());
        column->insertSpacing(0, 40); // the row moves down
        QCoreApplication::processEvents();
        QCOMPARE(ring->geometry(), whole());
    }

    // On a part filled with the accent (the scoreboard's banner under a red accent) the ring
    // still stands out: a line of the surface lies between it and its control. In high contrast,
    // where every control has an outline in the accent, the ring is in the text colour and heavier.
    void theRingStandsOutOnTheAccent_data()
    {
        QTest::addColumn<bool>("highContrast");
        QTest::addColumn<int>("ringPixels");
        QTest::newRow("normal") << false << 2;
        QTest::newRow("high contrast") << true << 3;
    }
    void theRingStandsOutOnTheAccent()
    {
        QFETCH(bool, highContrast);
        QFETCH(int, ringPixels);
        AppTheme::apply(*qApp, AppTheme::buildLight(false, highContrast, 0xFF0066B3));
        const auto restore = qScopeGuard([] { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); });
        const ColorScheme &scheme = AppTheme::current().scheme;
        const QColor ringColour = highContrast ? scheme.onSurface : scheme.primary;
        QWidget window;
        window.setStyleSheet(QStringLiteral("QWidget#banner { background: %1; }").arg(scheme.primary.name()));
        auto *column = new QVBoxLayout(&window);
        auto *banner = new QWidget(&window);
        banner->setObjectName(QStringLiteral("banner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        auto *row = new QHBoxLayout(banner);
        row->setContentsMargins(24, 24, 24, 24);
        auto *first = new QPushButton(QStringLiteral("Resume"), banner);
        auto *skip = new QPushButton(QStringLiteral("Skip"), banner);
        row->addWidget(first);
        row->addWidget(skip);
        column->addWidget(banner);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(focusRingTarget(), skip);
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        const QPoint left = skip->mapTo(&window, QPoint(0, skip->height() / 2));
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        const QColor gap = shot.pixelColor(left - QPoint(1, 0));
        QVERIFY2(distance(gap, scheme.surface) < distance(gap, scheme.primary), qPrintable(gap.name()));
        // The ring's line, outside the surface line, as thick as the theme makes it.
        for (int x = 2; x < 2 + ringPixels; ++x) {
            const QColor ink = shot.pixelColor(left - QPoint(x, 0));
            QVERIFY2(distance(ink, ringColour) < 60, qPrintable(QStringLiteral("%1 at -%2").arg(ink.name()).arg(x)));
        }
    }

    // A field or a drop-down reached by Tab shows its focus by its heavier border; in high contrast,
    // light or dark, where every one of them is outlined as heavily in the accent, it takes the ring.
    void fieldsTakeTheRingInHighContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, high contrast") << false << true;
        QTest::newRow("dark, high contrast") << true << true;
    }
    void fieldsTakeTheRingInHighContrast()
    {
        QFETCH(bool, dark);
        QFETCH(bool, highContrast);
        AppTheme::apply(*qApp,
                        dark ? AppTheme::buildDark(false, highContrast, 0xFF0066B3)
                             : AppTheme::buildLight(false, highContrast, 0xFF0066B3));
        const auto restore =
            qScopeGuard([] { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF0066B3)); });
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *start = new QPushButton(QStringLiteral("Start"), &window);
        auto *line = new QLineEdit(&window);
        auto *spin = new QSpinBox(&window);
        auto *combo = new QComboBox(&window);
        combo->addItem(QStringLiteral("All events"));
        auto *note = new QPlainTextEdit(&window);
        const QList<QWidget *> fields{line, spin, combo, note};
        column->addWidget(start);
        for (QWidget *field : fields)
            column->addWidget(field);
        note->setTabChangesFocus(true);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        start->setFocus(Qt::OtherFocusReason);
        for (QWidget *field : fields) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), field);
            QCOMPARE(focusRingTarget(), highContrast ? field : nullptr);
        }
    }

    // A button disabled under the focus: Qt hands the focus to the next one, unless that one is
    // destructive; then it goes back to the one before, or, with none, on past the destructive one.
    void aDisabledButtonHandsTheFocusToASafeOne_data()
    {
        QTest::addColumn<QString>("row");     // the buttons in order: name, '!' when destructive
        QTest::addColumn<QString>("focused"); // the one disabled under the focus
        QTest::addColumn<QString>("expected");
        QTest::newRow("next is safe") << "a b c" << "b" << "c";
        QTest::newRow("next is destructive") << "a b !c d" << "b" << "a";
        QTest::newRow("nothing safe before") << "b !c d" << "b" << "d";
    }
    void aDisabledButtonHandsTheFocusToASafeOne()
    {
        QFETCH(QString, row);
        QFETCH(QString, focused);
        QFETCH(QString, expected);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        for (QString name : row.split(QLatin1Char(' '))) {
            auto *button = new QPushButton(&window);
            button->setProperty("destructive", name.startsWith(QLatin1Char('!')));
            button->setObjectName(name.remove(QLatin1Char('!')));
            layout->addWidget(button);
        }
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *button = window.findChild<QPushButton *>(focused);
        button->setFocus(Qt::TabFocusReason);
        button->setEnabled(false);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        QCOMPARE(focusRingTarget(), QApplication::focusWidget());
    }

    // A segmented choice made after the field below it and put in order: it is one Tab stop, its
    // chosen segment; the arrows choose the next one, and Tab goes on to the field below.
    void aSegmentedChoiceIsOneStopWhereItShows()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *above = new QLineEdit(&window);
        auto *below = new QLineEdit(&window);
        auto *choice = new SegmentedButton(&window);
        for (const QString &name : {QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")})
            choice->addSegment(name);
        choice->setCurrentIndex(1);
        column->addWidget(above);
        column->addWidget(choice);
        column->addWidget(below);
        keepTabOrder(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        above->setFocus(Qt::TabFocusReason);
        QTest::keyClick(above, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), choice->segmentButton(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(choice->currentIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), choice->segmentButton(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), below);
        QTest::keyClick(below, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), choice->segmentButton(2));
    }
};

QTEST_MAIN(TstKitKeyboardFocus)
#include "tst_kit_keyboard_focus.moc"
