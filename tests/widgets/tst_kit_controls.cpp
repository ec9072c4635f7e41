/*
 * Drives the kit's controls with simulated mouse and key events and checks their signals, state,
 * geometry and drawn pixels. One light theme is applied for the whole run, and each test row gets
 * a fresh, exposed window that owns the controls made in it. Functions ending in _data fill the
 * table from which the function of the same name fetches its values, by column name and in the
 * same types. Drawing is checked by grabbing a widget into an image and comparing pixels with the
 * current colour scheme, so those tests depend on the theme set at the start.
 */
#include "theme/app_theme.h"
#include "widgets/kit/card.h"
#include "widgets/kit/chat_notification_dot.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/discard.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/drop_down.h"
#include "widgets/kit/empty_state.h"
#include "widgets/kit/fitted_text_edit.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/segmented_button.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/tab_strip.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;

// Qt Test calls initTestCase() once, then init() and cleanup() around each test row, so no control
// outlives its row. Private slots are the tests; a helper placed among them would be run as one.
class TstKitControls : public QObject {
    Q_OBJECT
private:
    // Parent of the controls under test, which is why the tests use plain new and do not delete.
    std::unique_ptr<QWidget> window_;

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFFE65100)); }

    // The window is shown before a test adds anything. A child made later stays hidden until it is
    // shown, or until the event loop handles the show that a layout queues for it. This is why
    // tests call show() or processEvents() before they look at geometry or focus.
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(700, 500);
        new QVBoxLayout(window_.get());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Runs after a failed row as well, so the next one does not meet leftover widgets.
    void cleanup() { window_.reset(); }

    void dotStates_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("pings");
        QTest::addColumn<ChatNotificationDot::State>("state");
        QTest::addColumn<QString>("text");
        using S = ChatNotificationDot::State;
        QTest::newRow("nothing") << 0 << 0 << S::hidden << "";
        // Counts below zero are treated like zero: no ring and no pill.
        QTest::newRow("negative counts") << -3 << -1 << S::hidden << "";
        QTest::newRow("unread only") << 4 << 0 << S::ring << "";
        QTest::newRow("one ping") << 0 << 1 << S::pill << "1";
        // Pings win over unread messages: 12 unread and 99 pings show the pill with "99", and the
        // 12 is not shown. This is also the largest count written out; one more gives "99+".
        QTest::newRow("pings and unread") << 12 << 99 << S::pill << "99";
        QTest::newRow("hundred pings") << 0 << 100 << S::pill << "99+";
        QTest::newRow("many pings") << 3 << 4321 << S::pill << "99+";
    }
    void dotStates()
    {
        QFETCH(int, unread);
        QFETCH(int, pings);
        QFETCH(ChatNotificationDot::State, state);
        QFETCH(QString, text);
        // Starts visible, so that a hidden state has to hide it.
        auto *dot = new ChatNotificationDot(1, 0, 40, window_.get());
        // No show() is called after this, so the dot has to set its own visibility from the
        // counts.
        dot->setCounts(unread, pings);
        QCOMPARE(dot->state(), state);
        QCOMPARE(dot->pillText(), text);
        QCOMPARE(dot->isVisible(), state != ChatNotificationDot::State::hidden);
        // A hidden dot has no drawing to check.
        if (state == ChatNotificationDot::State::hidden)
            return;
        QCOMPARE(dot->height(), 40);
        const ColorScheme &s = AppTheme::current().scheme;
        const QImage image = dot->grab().toImage();
        const qreal r = image.devicePixelRatio();
        // Takes logical coordinates and scales them to image pixels: at a device pixel ratio of 2,
        // the point (20, 9) reads pixel (40, 18). The names compared have the form #rrggbb, so
        // alpha plays no part.
        auto at = [&](int x, int y) { return QColor(image.pixel(qRound(x * r), qRound(y * r))).name(); };
        if (state == ChatNotificationDot::State::ring) {
            QCOMPARE(dot->width(), 40);
            QCOMPARE(at(20, 20), s.surface.name()); // centre
            QCOMPARE(at(4, 20), s.primary.name());  // ring
            // For a size of 40 the centre is 18 across, from 11 to 29, so the row at 9 lies just
            // above it and must already have the ring's colour.
            QCOMPARE(at(20, 9), s.primary.name());  // just outside the centre of 0.45 of the size
        } else {
            // Only a lower bound, because the exact width depends on the font; dotPillGeometry()
            // checks it in full.
            QVERIFY(dot->width() >= 40);
            QCOMPARE(at(3, 20), s.primary.name()); // left of the text
        }
    }

    // The pill: bold text at 0.6 of the size, 4 pixels each side of one or two characters and 5 of
    // "99+", never narrower than it is high. `dejaVu` is the width with the DejaVu Sans digits.
    void dotPillGeometry_data()
    {
        QTest::addColumn<int>("pings");
        QTest::addColumn<int>("size");
        // The expected font size is 0.6 of the dot's size, rounded to the nearest pixel: 16 gives
        // 9.6 and so 10, 14 gives 8.4 and so 8, 40 gives 24.
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("dejaVu");
        // One digit and 8 pixels of padding are narrower than 16, so the height sets the width and
        // the pill is a circle.
        QTest::newRow("1 at 16: round") << 1 << 16 << 10 << 4 << 16;
        QTest::newRow("99 at 16") << 99 << 16 << 10 << 4 << 22;
        QTest::newRow("100 at 16") << 100 << 16 << 10 << 5 << 33;
        QTest::newRow("42 at 14") << 42 << 14 << 8 << 4 << 20;
        QTest::newRow("5000 at 14") << 5000 << 14 << 8 << 5 << 28;
        QTest::newRow("7 at 40") << 7 << 40 << 24 << 4 << 40;
    }
    void dotPillGeometry()
    {
        QFETCH(int, pings);
        QFETCH(int, size);
        QFETCH(int, fontPixels);
        QFETCH(int, padding);
        QFETCH(int, dejaVu);
        auto *dot = new ChatNotificationDot(0, pings, size, window_.get());
        // Rebuilds the font the pill is expected to use, so that the expected width can be
        // measured with whatever font the machine has.
        QFont font = dot->font();
        font.setBold(true);
        font.setPixelSize(fontPixels);
        const qreal text = QFontMetricsF(font).horizontalAdvance(dot->pillText());
        QCOMPARE(dot->height(), size);
        // The wider of the text with its padding and the height, rounded up so that a fraction of
        // a pixel is not cut off. For "99" at 16 with a width of 22, the text takes more than 13
        // and at most 14 pixels beside the 8 of padding.
        QCOMPARE(dot->width(), qCeil(std::max<qreal>(size, text + 2 * padding)));
        // QFontInfo tells the family really in use, not the one asked for, so the fixed widths are
        // compared only where they apply.
        if (QFontInfo(font).family() == QLatin1String("DejaVu Sans"))
            QCOMPARE(dot->width(), dejaVu);
        // The text is drawn in the on-primary colour inside the pill, clear of its ends.
        const QImage image = dot->grab().toImage();
        const qreal r = image.devicePixelRatio();
        const QColor ink = AppTheme::current().scheme.onPrimary;
        // Starts as an impossible range, with first past the right edge and last before the left
        // one, so it stays reversed if no pixel has the ink colour. The match is exact, so blended
        // pixels at the edges of the digits are not counted.
        int first = image.width(), last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)) == ink) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        QVERIFY(last >= first);
        // Dividing by the ratio turns image pixels back into logical ones. One pixel of the
        // padding is given away, since a glyph may not start exactly where its advance does.
        QVERIFY(first / r >= padding - 1);
        QVERIFY((image.width() - 1 - last) / r >= padding - 1);
    }

    void chipToggles()
    {
        auto *chip = new Chip(QStringLiteral("L2"), QString(), window_.get());
        chip->show();
        // The signal carries the new state, so two clicks must report true and then false and
        // leave the chip unselected.
        QSignalSpy changed(chip, &Chip::selectedChanged);
        QTest::mouseClick(chip, Qt::LeftButton);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        QVERIFY(!chip->isSelected());

        // A name from outside keeps its ampersand and makes no keyboard shortcut.
        auto *named = new Chip(QStringLiteral("R&D Robotics"), QString(), window_.get());
        // A button takes the letter after a single ampersand as its shortcut, here Alt+D, so the
        // chip has to keep names from being read that way.
        QVERIFY(named->shortcut().isEmpty());

        // A chip that cannot be selected still reports clicks; only its selected state stays as it
        // is.
        chip->setSelectable(false);
        QSignalSpy clicked(chip, &Chip::clicked);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!chip->isSelected());
    }

    void chipCloseMarkDoesNotToggle()
    {
        auto *chip = new Chip(QStringLiteral("Team 254"), QStringLiteral("smart_toy"), window_.get());
        chip->setCloseable(true);
        // The chip is in no layout, so it has to be given its preferred size here for the close
        // mark to have room inside it.
        chip->adjustSize();
        chip->show();
        QSignalSpy closeClicked(chip, &Chip::closeClicked);
        QSignalSpy changed(chip, &Chip::selectedChanged);
        auto *mark = chip->findChild<QToolButton *>(QStringLiteral("chipClose"));
        QVERIFY(mark && mark->isVisible());
        QVERIFY(chip->rect().contains(mark->geometry()));
        // The mark is a child button lying on the chip. Its click must end there, or closing a
        // chip would also toggle it.
        QTest::mouseClick(mark, Qt::LeftButton);
        QCOMPARE(closeClicked.count(), 1);
        QCOMPARE(changed.count(), 0);
    }

    // Which keys remove a closeable chip, on the chip itself and on its close mark.
    void chipRemovedByKeys_data()
    {
        QTest::addColumn<bool>("onMark");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("removes");
        QTest::newRow("Delete on the chip") << false << int(Qt::Key_Delete) << 0 << true;
        QTest::newRow("Backspace on the chip") << false << int(Qt::Key_Backspace) << 0 << true;
        // The keypad flag only tells where the key sits, so it must not count as a modifier the
        // way Ctrl does in the next row.
        QTest::newRow("keypad Delete on the chip") << false << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Ctrl+Backspace on the chip")
            << false << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << false;
        // Space is a button's own press key: on the chip it removes nothing, while on the mark, in
        // the last row, it presses the mark and so asks for removal.
        QTest::newRow("Space on the chip") << false << int(Qt::Key_Space) << 0 << false;
        QTest::newRow("Delete on the mark") << true << int(Qt::Key_Delete) << 0 << true;
        QTest::newRow("Backspace on the mark") << true << int(Qt::Key_Backspace) << 0 << true;
        QTest::newRow("Space on the mark") << true << int(Qt::Key_Space) << 0 << true;
    }
    void chipRemovedByKeys()
    {
        QFETCH(bool, onMark);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, removes);
        auto *chip = new Chip(QStringLiteral("Match Report - Team 6292"), QString(), window_.get());
        chip->setSelectable(false);
        chip->setCloseable(true);
        chip->show();
        // Tab reaches the mark, but clicking it does not take the focus.
        QCOMPARE(chip->closeMark()->focusPolicy(), Qt::TabFocus);
        QSignalSpy closeClicked(chip, &Chip::closeClicked);
        // The cast gives both branches one pointer type, which the conditional operator needs.
        QWidget *target = onMark ? static_cast<QWidget *>(chip->closeMark()) : chip;
        // The key is sent straight to the target, so this test does not need the window to be
        // active. Ctrl+Backspace must leave the count at 0.
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(closeClicked.count(), removes ? 1 : 0);
    }

    // A row of chips whose owner takes a chip away as it is asked to: the focus goes to the
    // chip now in its place, else to the one before, else beside the row in its own part (the
    // field under it rather than the button above, in another part); a key held down removes
    // one chip and changes nothing where the focus went.
    void focusStaysInTheRowOfChips()
    {
        // Qt reports a focus widget only while one of its windows is active, and this whole test
        // reads it.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        window_->layout()->addWidget(new QPushButton(QStringLiteral("Above"), window_.get()));
        auto *bar = new QWidget(window_.get());
        auto *barLayout = new QVBoxLayout(bar);
        window_->layout()->addWidget(bar);
        auto *row = new QWidget(bar);
        auto *chips = new QHBoxLayout(row);
        barLayout->addWidget(row);
        auto *field = new QLineEdit(QStringLiteral("Pit crew"), bar);
        barLayout->addWidget(field);
        QList<Chip *> made;
        for (const char *name : {"ada", "bo", "zed"}) {
            auto *chip = new Chip(QString::fromLatin1(name), QString(), row);
            chip->setSelectable(false);
            chip->setCloseable(true);
            // Taken away inside its own key's handling, as owners do: hidden at once, deleted later.
            connect(chip, &Chip::closeClicked, row, [chips, chip] {
                // The chip leaves the layout before it is discarded, so the row's order is already
                // up to date when a new place for the focus is looked for.
                chips->removeWidget(chip);
                discard(chip);
            });
            chips->addWidget(chip);
            made.append(chip);
        }
        keepTabOrder(window_.get());
        // Lets the queued shows of the new children happen, as a hidden widget cannot take the
        // focus.
        QCoreApplication::processEvents();
        // Looks up the focus widget at each call, so a key goes wherever the focus has moved, as
        // real typing would. The timestamp is set by hand because the press and release times are
        // what the steps below are about.
        const auto send = [](QEvent::Type type, quint64 at) {
            QKeyEvent event(type, Qt::Key_Backspace, Qt::NoModifier);
            event.setTimestamp(at);
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        };

        // Chips are ada, bo, zed. Deleting bo puts zed in its place, so zed gets the focus.
        // QTRY_COMPARE waits, as the focus may move only after the key has been handled.
        made.at(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(made.at(1), Qt::Key_Delete);
        QTRY_COMPARE(QApplication::focusWidget(), made.at(2));
        // zed is now the last, so the focus falls back to ada. The key was pressed on a close
        // mark, so it goes to ada's mark and not to the chip itself.
        QTest::keyClick(made.at(2)->closeMark(), Qt::Key_Backspace);
        QTRY_COMPARE(QApplication::focusWidget(), made.at(0)->closeMark());
        // Held down: the first press removes the last chip; the repeats that follow, as X11 may
        // send them (a release and a press stamped alike, not marked as repeats), reach nothing.
        send(QEvent::KeyPress, 1000);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Three pairs 30 apart, each release and press with the same timestamp, now arrive at the
        // field. If they got through, "Pit crew" would be cut to "Pit c".
        for (const quint64 at : {1500, 1530, 1560}) {
            send(QEvent::KeyRelease, at);
            send(QEvent::KeyPress, at);
        }
        QCOMPARE(field->text(), QStringLiteral("Pit crew"));
        // Let go and pressed again, it counts.
        send(QEvent::KeyRelease, 1580);
        // This press comes 320 after its release and is a new one, so the field must take it. The
        // cursor stands at the end of the text, so the "w" goes.
        send(QEvent::KeyPress, 1900);
        QCOMPARE(field->text(), QStringLiteral("Pit cre"));
    }

    void segmentedButtonReportsChoices()
    {
        auto *seg = new SegmentedButton(window_.get());
        seg->addSegment(QStringLiteral("Auto"), QStringLiteral("brightness_auto"), QStringLiteral("system"));
        seg->addSegment(QStringLiteral("Light"), QStringLiteral("light_mode"), QStringLiteral("light"));
        seg->addSegment(QStringLiteral("Dark"), QStringLiteral("dark_mode"), QStringLiteral("dark"));
        seg->show();
        // The first segment added becomes the current one without a call to choose it.
        QCOMPARE(seg->currentIndex(), 0);
        QSignalSpy activated(seg, &SegmentedButton::activated);
        // Both spies start after the segments are added, so that first choice is not counted.
        // activated stands for a choice by the user, currentIndexChanged for a change from either
        // side.
        QSignalSpy changed(seg, &SegmentedButton::currentIndexChanged);

        QTest::mouseClick(seg->segmentButton(2), Qt::LeftButton);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 2);
        QCOMPARE(seg->currentValue().toString(), QStringLiteral("dark"));

        QTest::mouseClick(seg->segmentButton(2), Qt::LeftButton); // the chosen one again: no choice
        QCOMPARE(activated.count(), 1);
        QVERIFY(seg->segmentButton(2)->isChecked());

        // Choosing by value moves the index from 2 to 1. That makes two changes in all, 0 to 2 and
        // 2 to 1, but still one activation.
        QVERIFY(seg->setCurrentValue(QStringLiteral("light"))); // from code: no activation
        QCOMPARE(seg->currentIndex(), 1);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(changed.count(), 2);
        // A value that no segment has is refused with false and leaves the choice alone.
        QVERIFY(!seg->setCurrentValue(QStringLiteral("purple")));
        QCOMPARE(seg->currentIndex(), 1);
        QCOMPARE(seg->segmentButton(0)->property("segment").toString(), QStringLiteral("first"));
        QCOMPARE(seg->segmentButton(1)->property("segment").toString(), QStringLiteral("middle"));
        QCOMPARE(seg->segmentButton(2)->property("segment").toString(), QStringLiteral("last"));
    }

    void cardAndEmptyStateReportTaps()
    {
        auto *card = new Card(window_.get());
        card->body()->addWidget(new QLabel(QStringLiteral("Team 1678")));
        window_->layout()->addWidget(card);
        QSignalSpy cardClicked(card, &Card::clicked);
        // Until it is made clickable, a card neither reports a tap nor takes the focus.
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(cardClicked.count(), 0);
        QCOMPARE(card->focusPolicy(), Qt::NoFocus);
        card->setClickable(true);
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(cardClicked.count(), 1);
        // A clickable card is a Tab stop; Enter and Space tap it.
        QVERIFY(card->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(card, Qt::Key_Return);
        QTest::keyClick(card, Qt::Key_Space);
        // With Ctrl held, Enter is no tap. The count of 3 is the mouse click, Return and Space.
        QTest::keyClick(card, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(cardClicked.count(), 3);

        auto *empty = new EmptyState(QStringLiteral("inbox"), QStringLiteral("<i>No reports</i>"),
                                     QStringLiteral("Scout a match first."), QStringLiteral("Refresh"), window_.get());
        window_->layout()->addWidget(empty);
        QSignalSpy action(empty, &EmptyState::actionTriggered);
        QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
        QCOMPARE(action.count(), 1);
        // The title holds markup on purpose: as plain text the tags are shown as typed and not
        // turned into italics.
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("emptyStateTitle"))->textFormat(), Qt::PlainText);
    }

    // A drop-down is as wide as its longest item, the way a combo box that adjusts to its contents
    // with the drop-down's own padding is (minimum size included: measured once, as the combo box
    // does), and builds its popup list only when it is opened.
    void dropDownFollowsItsItems()
    {
        auto *list = new DropDown(window_.get());
        // The yardstick: a plain combo box given the same items at each step. Both boxes must be
        // changed together, or the comparison means nothing.
        auto *reference = new QComboBox(window_.get());
        reference->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        reference->setStyleSheet(QStringLiteral("QComboBox { padding: 4px 28px 4px 10px; border-radius: 8px; }"));
        window_->layout()->addWidget(list);
        window_->layout()->addWidget(reference);
        // A failed check inside this lambda returns only from the lambda. The test is marked as
        // failed and goes on with the next step, whose name is given in the message.
        const auto same = [list, reference](const char *step) {
            QVERIFY2(list->sizeHint() == reference->sizeHint(), step);
            QVERIFY2(list->minimumSizeHint() == reference->minimumSizeHint(), step);
        };
        same("empty");
        const QStringList first{QStringLiteral("Tank"), QStringLiteral("Swerve")};
        list->addItems(first);
        reference->addItems(first);
        same("two items");
        const int narrow = list->sizeHint().width();
        list->addItem(QStringLiteral("Mecanum with omni wheels"));
        reference->addItem(QStringLiteral("Mecanum with omni wheels"));
        same("a longer item");
        QVERIFY(list->sizeHint().width() > narrow);
        // The longest item shrinks to one letter, so "Swerve" sets the width again and it must
        // fall back to the earlier value.
        list->setItemText(2, QStringLiteral("X"));
        reference->setItemText(2, QStringLiteral("X"));
        same("renamed shorter");
        QCOMPARE(list->sizeHint().width(), narrow);
        // With no items left, the placeholder is the text the size has to follow.
        list->setPlaceholderText(QStringLiteral("Select a drivetrain…"));
        reference->setPlaceholderText(QStringLiteral("Select a drivetrain…"));
        list->clear();
        reference->clear();
        same("cleared, with a placeholder");

        list->addItems(first);
        // Runs queued work first, so that a popup list built late, without being opened, would be
        // found by the next check.
        QCoreApplication::processEvents();
        QVERIFY(list->findChildren<QAbstractItemView *>().isEmpty());
        list->showPopup();
        QVERIFY(list->view()->isVisible());
        QCOMPARE(list->view()->model()->rowCount(), 2);
        list->hidePopup();
    }

    // A fitted field counts the style sheet's border and padding: its lines show whole, with no
    // scroll bar, from its least to its most lines; past those it scrolls; emptied, it shrinks back.
    void fittedTextEditShowsItsLines_data()
    {
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("notes, two lines") << 2 << 2 << QString();
        QTest::newRow("reminder, two to three") << 2 << 3 << QString();
        // The sheet selects by object name, so it takes effect only on a widget named "field".
        QTest::newRow("compose, one to five, own padding")
            << 1 << 5 << QStringLiteral("#field { border: none; border-radius: 18px; padding: 6px 10px; }");
    }
    void fittedTextEditShowsItsLines()
    {
        QFETCH(int, least);
        QFETCH(int, most);
        QFETCH(QString, sheet);
        auto *field = new FittedTextEdit(least, most, window_.get());
        // Named before the sheet is set, since changing the name later does not make Qt apply the
        // sheet again.
        field->setObjectName(QStringLiteral("field"));
        field->setStyleSheet(sheet);
        field->setPlaceholderText(QStringLiteral("Reminder text"));
        window_->layout()->addWidget(field);
        // Checks that the given number of lines fits into the viewport, which is what remains
        // inside border and padding. With a line spacing of 17 and a document margin of 4, two
        // lines need 2 * 17 + 8 = 42 pixels. Events are processed first so that a pending resize
        // is done.
        const auto shows = [field](int lines) {
            QCoreApplication::processEvents();
            const int text = lines * field->fontMetrics().lineSpacing() + int(2 * field->document()->documentMargin());
            QVERIFY2(field->viewport()->height() >= text, qPrintable(QString::number(field->viewport()->height())));
            QCOMPARE(field->shownLines(), lines);
        };
        shows(least);
        QVERIFY(!field->verticalScrollBar()->isVisible());
        // Kept to prove at the end that an emptied field returns to exactly this height.
        const int empty = field->height();

        field->setPlainText(QStringList(most, QStringLiteral("line")).join(QLatin1Char('\n')));
        shows(most);
        QVERIFY(!field->verticalScrollBar()->isVisible());
        // Two lines more than fit: the height must stay at the maximum and the scroll bar must
        // appear.
        field->setPlainText(QStringList(most + 2, QStringLiteral("line")).join(QLatin1Char('\n')));
        shows(most);
        QVERIFY(field->verticalScrollBar()->isVisible());
        // A long line wraps onto more lines.
        field->setPlainText(QString(200 * most, QLatin1Char('w')));
        shows(most);

        field->setPlainText(QString());
        shows(least);
        QCOMPARE(field->height(), empty);
        QVERIFY(!field->verticalScrollBar()->isVisible());
    }

    // On a wide window each stretched tab draws its icon and label side by side in its middle,
    // not the icon at the tab's left edge and the label far off in the middle.
    void tabIconsSitBesideTheirLabels_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("tabs on top") << int(QTabBar::RoundedNorth);
        QTest::newRow("tabs at the bottom") << int(QTabBar::RoundedSouth);
    }
    void tabIconsSitBesideTheirLabels()
    {
        QFETCH(int, shape);
        auto *strip = new TabStrip(window_.get());
        strip->setShape(QTabBar::Shape(shape));
        strip->setExpanding(true);
        // Any pixel that differs from the background counts as ink below, so a base line must not
        // be drawn.
        strip->setDrawBase(false);
        const ColorScheme &s = AppTheme::current().scheme;
        strip->addTab(Icons::icon(QStringLiteral("assignment"), s.onSurfaceVariant, s.primary), QStringLiteral("Match"));
        strip->addTab(Icons::icon(QStringLiteral("build"), s.onSurfaceVariant, s.primary), QStringLiteral("Pit"));
        strip->addTab(Icons::icon(QStringLiteral("list"), s.onSurfaceVariant, s.primary), QStringLiteral("Reports"));
        window_->layout()->addWidget(strip);
        // Three tabs share about 1200 pixels, roughly 400 each, so an icon left at a tab's edge
        // would be far from its label.
        window_->resize(1200, 200);
        QCoreApplication::processEvents();
        const QImage shot = strip->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        for (int i = 0; i < strip->count(); ++i) {
            const QRect tab = strip->tabRect(i);
            QVERIFY(tab.width() > 300);
            // The drawn ink of the tab, without its underline rows.
            const QRgb background = shot.pixel(int((tab.left() + 2) * ratio), int((tab.top() + 2) * ratio));
            // The bounds start crossed over, so the first ink pixel sets both, and a tab with no
            // ink fails the check after the loops.
            int left = tab.right();
            int right = tab.left();
            // Leaves out 5 rows at the top and at the bottom, since the underline may lie on
            // either side depending on the shape.
            for (int y = tab.top() + 5; y < tab.bottom() - 5; ++y)
                for (int x = tab.left() + 1; x < tab.right(); ++x)
                    if (shot.pixel(int(x * ratio), int(y * ratio)) != background) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right > left, "nothing drawn");
            const QByteArray what = strip->tabText(i).toUtf8();
            // In a tab of 400 the ink may span at most 132 pixels. An icon at the left edge with a
            // centred label would span about half the tab.
            QVERIFY2(right - left <= strip->labelRect(i).width() && right - left < tab.width() / 3, what);
            // The middle of icon and label together, not of the label alone, must be within 6
            // pixels of the tab's middle.
            QVERIFY2(std::abs((left + right) / 2 - tab.center().x()) <= 6, what);
        }
    }

    // Too narrow for its tabs, the strip scrolls them under its arrow buttons without drawing any
    // label through them.
    void tabStripHidesTabsUnderItsScrollButtons()
    {
        auto *strip = new TabStrip(window_.get());
        strip->setExpanding(true);
        strip->setDrawBase(false);
        for (const char *label : {"Performance", "Network", "Sandbox", "Options", "More", "Others"})
            strip->addTab(Icons::icon(QStringLiteral("speed")), QString::fromLatin1(label));
        window_->layout()->addWidget(strip);
        window_->resize(360, 200);
        QCoreApplication::processEvents();
        // Collects the areas of the arrow buttons that are showing, in the strip's coordinates.
        QRegion buttons;
        for (QToolButton *button : strip->findChildren<QToolButton *>())
            if (button->isVisible())
                buttons += button->geometry();
        // If the tabs all fitted, there would be no arrows and the loops below would check
        // nothing.
        QVERIFY(!buttons.isEmpty());
        // The strip's own drawing, without its buttons on top.
        QImage own(strip->size(), QImage::Format_ARGB32);
        // Starts fully transparent, so any pixel the strip paints can be told by its alpha.
        own.fill(Qt::transparent);
        // Empty flags leave out both the child widgets and the window background, so only what the
        // strip itself paints lands in the image.
        strip->render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
        for (const QRect &r : buttons)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    QVERIFY2(qAlpha(own.pixel(x, y)) == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    // Home and End choose the first and the last tab that can be chosen, as the arrows choose the
    // next; with a modifier they are left to the bar.
    void tabStripHomeAndEnd_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("disabled"); // a tab that cannot be chosen, or -1
        QTest::addColumn<int>("expected");
        QTest::newRow("Home") << 2 << int(Qt::Key_Home) << 0 << -1 << 0;
        QTest::newRow("End") << 1 << int(Qt::Key_End) << 0 << -1 << 4;
        // Tab 4 cannot be chosen, so End stops at 3. In the next row tab 0 is disabled and Home
        // stops at 1.
        QTest::newRow("End, last tab disabled") << 0 << int(Qt::Key_End) << 0 << 4 << 3;
        QTest::newRow("Home, first tab disabled") << 3 << int(Qt::Key_Home) << 0 << 0 << 1;
        QTest::newRow("Home on the first") << 0 << int(Qt::Key_Home) << 0 << -1 << 0;
        // With Ctrl held the key must not choose the last tab, so the index stays at 1.
        QTest::newRow("Ctrl+End") << 1 << int(Qt::Key_End) << int(Qt::ControlModifier) << -1 << 1;
    }
    void tabStripHomeAndEnd()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, disabled);
        QFETCH(int, expected);
        auto *strip = new TabStrip(window_.get());
        for (const char *label : {"Overview", "Alliance", "Compare", "Teams", "Predict"})
            strip->addTab(QString::fromLatin1(label));
        window_->layout()->addWidget(strip);
        if (disabled >= 0)
            strip->setTabEnabled(disabled, false);
        // Set after the disabling, because a tab bar moves its choice by itself when the current
        // tab is disabled, as happens here with tab 0.
        strip->setCurrentIndex(from);
        QTest::keyClick(strip, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(strip->currentIndex(), expected);
    }

    void drawerChoosesAndCloses()
    {
        auto *drawer = new Drawer(window_.get());
        drawer->setHeader(new QLabel(QStringLiteral("Guest")));
        drawer->addDestination(QStringLiteral("dashboard"), QStringLiteral("Dashboard"));
        drawer->addDestination(QStringLiteral("menu_book"), QStringLiteral("Manual"));
        // The third destination, so its index is 2 in the checks below.
        DrawerItem *chat = drawer->addDestination(QStringLiteral("chat_bubble_outline"), QStringLiteral("Chat"),
                                                  QStringLiteral("chat_bubble"));
        auto *dot = new ChatNotificationDot(2, 0, 14);
        chat->setIconBadge(dot);
        drawer->addDivider();
        // An entry is not a destination: clicking it closes the drawer but leaves the current
        // index as it was.
        DrawerItem *signOut = drawer->addEntry(QStringLiteral("logout"), QStringLiteral("Sign Out"), true);
        drawer->setCurrentIndex(0);
        QVERIFY(!drawer->isVisible());

        drawer->openDrawer();
        QVERIFY(drawer->isOpen());
        // The drawer counts as open at once while its panel is still sliding in, so the position
        // is waited for.
        QTRY_COMPARE(drawer->panel()->x(), 0);
        // The badge sits over the icon's upper right corner, reaching 2 pixels past it.
        const QRect icon(16, (chat->height() - 24) / 2, 24, 24);
        QVERIFY(dot->isVisible());
        QVERIFY(dot->geometry().contains(icon.topRight() + QPoint(-1, 1)));
        QCOMPARE(dot->geometry().topRight(), icon.topRight() + QPoint(2, -2));

        QSignalSpy chosen(drawer, &Drawer::destinationChosen);
        QTest::mouseClick(chat, Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 2);
        QCOMPARE(drawer->currentIndex(), 2);
        // Closing works the same way: isOpen() turns false at once, and the widget hides only
        // after the slide, which the next line waits for.
        QVERIFY(!drawer->isOpen());
        QTRY_VERIFY(!drawer->isVisible());

        drawer->openDrawer();
        QTRY_COMPARE(drawer->panel()->x(), 0);
        // The drawer widget reaches beyond its panel, and a click on that free part, here 10
        // pixels from its right edge, closes it.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(drawer->width() - 10, 100)); // outside
        QVERIFY(!drawer->isOpen());

        drawer->openDrawer();
        QSignalSpy signOutClicked(signOut, &QPushButton::clicked);
        QTest::mouseClick(signOut, Qt::LeftButton);
        QCOMPARE(signOutClicked.count(), 1);
        QVERIFY(!drawer->isOpen());
        // Still Chat, chosen earlier: signing out is no destination.
        QCOMPARE(drawer->currentIndex(), 2);

        drawer->clearItems();
        QCOMPARE(drawer->destinationCount(), 0);
    }

    // Every name of the table must be a glyph of the font (a wrong code point shows a blank box).
    void iconNamesAreGlyphsOfTheFont()
    {
        // Without the font there is nothing to compare with, so the test is skipped and not
        // failed.
        if (!Icons::ensureLoaded())
            QSKIP("Material icon font not installed");
        QFont font(Icons::fontFamily());
        QFontMetrics metrics(font);
        // Looks up full code points, so names above the 16-bit range are covered too. A failure
        // gives the name of the icon.
        for (const QString &name : Icons::names())
            QVERIFY2(metrics.inFontUcs4(Icons::codepoint(name)), qPrintable(name));
    }

    void iconsDrawInTheirColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << "check";
        // A name the table does not have must still draw something, in the colour asked for.
        QTest::newRow("unknown falls back to a letter") << "no_such_icon";
    }
    void iconsDrawInTheirColour()
    {
        QFETCH(QString, name);
        const QImage image = Icons::pixmap(name, 48, QColor(200, 0, 0)).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only fully opaque pixels are compared, since those at the smooth edges are
                // partly transparent.
                if (c.alpha() == 255) {
                    QCOMPARE(c.rgb(), QColor(200, 0, 0).rgb());
                    ++inked;
                }
            }
        }
        // Guards against an empty picture, in which the loop would have found no wrong colour
        // either.
        QVERIFY(inked > 20);
    }
};

QTEST_MAIN(TstKitControls)
#include "tst_kit_controls.moc"
