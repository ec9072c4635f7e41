/*
 * Tests sheets and confirmation dialogs by driving them with synthetic mouse and key events, then
 * checking values, geometry, focus and lifetime. Qt Test calls the private slots, and a slot
 * ending in _data supplies the rows for its namesake. The tests share one top-level window,
 * rebuilt before each run, and the expected pixel sizes rest on its height of 800. Calls that wait
 * for an answer are run as coroutine tasks, with a zero-delay timer queued beforehand to give the
 * answer while they wait. Deferred deletions are flushed by hand where a test checks that an
 * object is gone.
 */
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/dialog_end.h"
#include "widgets/kit/typed_changes.h"

#include "run_task.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace quorvel;

// Lets sizes_data() carry whole option structs as a test column. The macro specializes a Qt
// template, so it stands outside any namespace.
Q_DECLARE_METATYPE(BottomSheetOptions)

namespace {

// Delivers pending deleteLater() requests for all objects at once, so a test can check an object's
// end without returning to the event loop.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The widget comes back without a parent; callers pass it straight to BottomSheet::open() and
// don't delete it themselves.
QWidget *tallContent(int height)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("content"));
    // The minimum height is what sizes the sheet: 200 here leads to a 224 pixel panel in sizes().
    w->setMinimumHeight(height);
    return w;
}

// A mouse event at a screen position, delivered to `target` as the window system would.
void sendMouse(QWidget *target, QEvent::Type type, QPoint global)
{
    // Qt reports the buttons still down after the event, so a release carries none, while a press
    // or a move has the left one held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    // sendEvent() handles the event before it returns, so callers can check its effect on the next
    // line.
    QApplication::sendEvent(target, &event);
}

// Drags a sheet by its handle strip by dy pixels (negative: up), slowly enough not to fling it.
void dragHandle(BottomSheet *sheet, int dy)
{
    // The strip is found by its object name. QVERIFY returns from this helper alone, so the
    // calling test goes on after a failure here.
    auto *strip = sheet->findChild<QWidget *>(QStringLiteral("bottomSheetHandleArea"));
    QVERIFY(strip);
    // Taken once, in screen coordinates: the strip may move along with the drag, and sendMouse()
    // maps the point back into the strip for each event.
    const QPoint start = strip->mapToGlobal(QPoint(strip->width() / 2, strip->height() / 2));
    sendMouse(strip, QEvent::MouseButtonPress, start);
    // For dy = 180 the moves go to 90, 180 and 180 again, 20 ms apart. The repeated last position
    // leaves the pointer at rest before the release, so the release has no speed.
    for (const int step : {dy / 2, dy, dy}) {
        QTest::qWait(20);
        sendMouse(strip, QEvent::MouseMove, start + QPoint(0, step));
    }
    sendMouse(strip, QEvent::MouseButtonRelease, start + QPoint(0, dy));
}

// The open "Discard changes?" questions.
QList<ConfirmDialog *> questions()
{
    QList<ConfirmDialog *> open;
    // The visibility test leaves out dialogs that were answered but are not deleted yet; without
    // it an answered question could still be counted.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ConfirmDialog *>(w); dialog && dialog->isVisible())
            open.append(dialog);
    return open;
}

} // namespace

class TstKitSheets : public QObject {
    Q_OBJECT
private:
    // Owns the window and, through Qt parenting, what is opened on it. Some tests reset it midway
    // to see what happens when the window goes; the reset in cleanup() then has nothing left to
    // do.
    std::unique_ptr<QWidget> window_;

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp, AppTheme::buildLight(false, false, 0xFF00897B)); }

    // Runs before each test function and again before each data row, so no sheet or focus carries
    // over.
    void init()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 800);
        auto *layout = new QVBoxLayout(window_.get());
        // A focusable field under the sheet; the focus tests look it up by name and try to move
        // the focus to it.
        auto *below = new QLineEdit(window_.get());
        below->setObjectName(QStringLiteral("below"));
        layout->addWidget(below);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // QApplication::focusWidget() is null unless a window of the application is active, and
        // the focus tests rely on it.
        window_->activateWindow();
    }
    void cleanup()
    {
        window_.reset();
        // After the window is gone, this also clears objects that were waiting for a deferred
        // delete, so they don't reach into the next test.
        flushDeletes();
    }

    void closesWithItsValue()
    {
        auto *content = new QWidget;
        auto *inner = new QPushButton(QStringLiteral("Pick"), content);
        BottomSheet *sheet = BottomSheet::open(window_.get(), content);
        // The lookup works from a widget nested inside the content, not just from the content
        // itself.
        QCOMPARE(BottomSheet::of(inner), sheet);
        QVERIFY(sheet->isVisible());
        // Both the spy and the future are taken before the close, since the signal is emitted
        // within closeWith().
        QSignalSpy finished(sheet, &BottomSheet::finished);
        QFuture<QVariant> result = sheet->result();
        sheet->closeWith(42);
        sheet->closeWith(7); // ends once only
        QCOMPARE(finished.count(), 1);
        QCOMPARE(result.result(), QVariant(42));
        // The guard turns null when the sheet is destroyed: a finished sheet deletes itself
        // through a deferred delete, with no help from the caller.
        QPointer<BottomSheet> guard(sheet);
        flushDeletes();
        QVERIFY(!guard);
    }

    void dismissal_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("how");
        // Two kinds times three gestures give six rows; the row after the loop is the exception,
        // where Escape does end a sheet that is otherwise kept.
        for (bool d : {true, false}) {
            const char *kind = d ? "dismissible" : "kept";
            QTest::addRow("%s outside tap", kind) << d << "outside";
            QTest::addRow("%s escape", kind) << d << "escape";
            QTest::addRow("%s drag down", kind) << d << "drag";
        }
        QTest::addRow("kept escape, close control") << false << "escape to close";
    }
    void dismissal()
    {
        QFETCH(bool, dismissible);
        QFETCH(QString, how);
        BottomSheetOptions options;
        options.dismissible = dismissible;
        QWidget *content = tallContent(200);
        // A close control that asks first would answer later; this one closes at once.
        auto *close = new QToolButton(content);
        BottomSheet *sheet = BottomSheet::open(window_.get(), content, options);
        QSignalSpy finished(sheet, &BottomSheet::finished);
        if (how == u"escape to close") {
            // Marking the button makes Escape press it, even though this sheet is not dismissible;
            // the value then comes from the button's own handler.
            markSheetClose(close);
            connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->closeWith(QStringLiteral("closed")); });
            QCOMPARE(window_->focusWidget(), close); // the sheet's first control
            QTest::keyClick(close, Qt::Key_Escape);
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0), QVariant(QStringLiteral("closed")));
            // The checks below expect a kept sheet to stay open, which doesn't hold for this row.
            return;
        }
        if (how == u"outside") {
            // The sheet widget covers the window and its panel sits at the bottom: with 224 of 800
            // pixels the panel starts at y = 576, so (10, 10) is outside it.
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (how == u"escape") {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            // 180 pixels is most of the 224 pixel panel, far enough to dismiss a dismissible
            // sheet.
            dragHandle(sheet, 180);
        }
        if (dismissible) {
            QCOMPARE(finished.count(), 1);
            // A dismissal reports an invalid QVariant, which callers can tell apart from a value
            // given to closeWith().
            QVERIFY(!finished.at(0).at(0).isValid());
        } else {
            QCOMPARE(finished.count(), 0);
            QVERIFY(sheet->isVisible());
            // Back in place after a drag.
            QCOMPARE(sheet->panel()->geometry().bottom() + 1, sheet->height());
            // Not being dismissible stops the user's gestures only; code can still close the
            // sheet.
            sheet->closeWith(true);
            QCOMPARE(finished.count(), 1);
        }
    }

    void sizes_data()
    {
        QTest::addColumn<BottomSheetOptions>("options");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<int>("expected"); // panel height in a window 800 high
        BottomSheetOptions fit;
        QTest::newRow("fits short content") << fit << 200 << 200 + 24;
        // The content would need 700 + 24 = 724 pixels, but a plain sheet stops at 800 * 9 / 16 =
        // 450.
        QTest::newRow("fit stops at 9/16") << fit << 700 << 450;
        BottomSheetOptions controlled;
        controlled.scrollControlled = true;
        // The same 724 pixels fit in the window of 800, so without the 9/16 limit the panel gets
        // them all.
        QTest::newRow("scroll controlled may grow") << controlled << 700 << 724;
        BottomSheetOptions full;
        full.fullHeight = true;
        // The panel fills the window although its content asks for just 100.
        QTest::newRow("full height") << full << 100 << 800;
        BottomSheetOptions draggable;
        draggable.initialSize = 0.92;
        draggable.minSize = 0.5;
        draggable.maxSize = 0.97;
        // 0.92 * 800 = 736; the initial fraction decides, not the content's height of 100.
        QTest::newRow("opens at its initial size") << draggable << 100 << 736;
    }
    void sizes()
    {
        QFETCH(BottomSheetOptions, options);
        QFETCH(int, contentHeight);
        QFETCH(int, expected);
        BottomSheet *sheet = BottomSheet::open(window_.get(), tallContent(contentHeight), options);
        QCOMPARE(sheet->panel()->height(), expected);
        QCOMPARE(sheet->panel()->geometry().bottom() + 1, 800);
        // The window is 900 wide, so this shows the panel's width being capped rather than
        // following the window.
        QVERIFY(sheet->panel()->width() <= 640);
        sheet->closeWith();
    }

    // Sizes are fractions of the window's 800 pixels, so the sheet opens at 0.5, or 400 pixels,
    // and each drag starts from where the last one ended.
    void dragMovesBetweenSizes()
    {
        BottomSheetOptions options;
        options.initialSize = 0.5;
        options.minSize = 0.3;
        options.maxSize = 0.85;
        // Not dismissible, so the long drag down has to end at the smallest size instead of
        // closing the sheet.
        options.dismissible = false;
        BottomSheet *sheet = BottomSheet::open(window_.get(), tallContent(50), options);
        // 400 + 160 = 560 pixels, and 560 / 800 = 0.7.
        dragHandle(sheet, -160); // up by a fifth of the window
        QCOMPARE(sheet->sizeFraction(), 0.7);
        // 560 + 400 = 960 pixels would be 1.2 of the window, so the size is held at maxSize.
        dragHandle(sheet, -400);
        QCOMPARE(sheet->sizeFraction(), 0.85);
        // From 680 pixels, 700 down would pass zero; the size is held at minSize, 0.3 * 800 = 240
        // pixels.
        dragHandle(sheet, 700);
        QCOMPARE(sheet->sizeFraction(), 0.3);
        QVERIFY(!sheet->isFinished());
        QCOMPARE(sheet->panel()->height(), 240);
        sheet->closeWith();
    }

    void focusStaysInsideTheSheet()
    {
        auto *content = new QWidget;
        auto *field = new QLineEdit(content);
        field->setObjectName(QStringLiteral("inside"));
        BottomSheet *sheet = BottomSheet::open(window_.get(), content);
        // Waits, since the focus may reach the field only after some turns of the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Tries to take the focus out from under the open sheet; the next check needs it back on
        // the sheet or on something inside it.
        window_->findChild<QLineEdit *>(QStringLiteral("below"))->setFocus();
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet);
        sheet->closeWith();
    }

    // A sheet deleted while its field holds the focus: its focus watch ends with it (the sanitizer
    // build reports the watch running on the half-destroyed sheet otherwise), and the window
    // below takes the focus again.
    void sheetDeletedWhileHoldingTheFocus()
    {
        auto *content = new QWidget;
        auto *field = new QLineEdit(content);
        QPointer<BottomSheet> sheet = BottomSheet::open(window_.get(), content);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // Deletes directly instead of closing, so the destructor runs while the field still has
        // the focus.
        delete sheet.data();
        QVERIFY(!sheet);
        auto *below = window_->findChild<QLineEdit *>(QStringLiteral("below"));
        // A focus watch that outlived the sheet would interfere here; the field must simply get
        // the focus and keep it.
        below->setFocus();
        QCOMPARE(QApplication::focusWidget(), below);
    }

    void awaitedSheetGivesItsValue()
    {
        auto *content = new QWidget;
        // Queued before the sheet exists, so the sheet is looked up when the timer fires, by which
        // time the content is inside it. With the content as context, the call is dropped if the
        // content is destroyed first.
        QTimer::singleShot(0, content, [content] { BottomSheet::of(content)->closeWith(QStringLiteral("picked")); });
        const QVariant value = test::runTask(showBottomSheet(window_.get(), content, {}));
        QCOMPARE(value.toString(), QStringLiteral("picked"));
    }

    // The wait ends with the sheet's value, also when the sheet had ended before it began, and
    // right in the destructor of a sheet whose window goes away, with no turn of the event loop.
    void waitUntilTheSheetEnds()
    {
        BottomSheet *closed = BottomSheet::open(window_.get(), new QWidget);
        // The task starts running when it is created and suspends until the sheet ends, so it is
        // already listening when closeWith() is called.
        QCoro::Task<QVariant> waiting = untilSheetEnds(closed);
        QVERIFY(!waiting.isReady());
        closed->closeWith(5);
        // Ready without any event processing in between: the wait is resumed from within
        // closeWith().
        QVERIFY(waiting.isReady());
        QCOMPARE(test::runTask(std::move(waiting)), QVariant(5));

        BottomSheet *early = BottomSheet::open(window_.get(), new QWidget);
        // The finished sheet is deleted later, not here, so the pointer is still valid for the
        // wait that starts on the next line.
        early->closeWith(6);
        QCOMPARE(test::runTask(untilSheetEnds(early)), QVariant(6));

        BottomSheet *orphan = BottomSheet::open(window_.get(), new QWidget);
        QCoro::Task<QVariant> gone = untilSheetEnds(orphan);
        // Destroys the sheet along with its parent window. The wait has to finish during that,
        // with an invalid QVariant because no value was given.
        window_.reset();
        QVERIFY(gone.isReady());
        QCOMPARE(test::runTask(std::move(gone)), QVariant());
    }

    // A dialog's wait ends with its result, or as rejected when its window goes with the dialog
    // still open, right then: a wait on finished() alone stayed suspended for good.
    void waitUntilTheDialogEnds()
    {
        auto *accepted = new QDialog(window_.get());
        accepted->open();
        QCoro::Task<int> waiting = untilDialogEnds(accepted);
        QVERIFY(!waiting.isReady());
        accepted->accept();
        // A task can be moved but not copied, so it is handed over to the runner, which returns
        // its result.
        QCOMPARE(test::runTask(std::move(waiting)), int(QDialog::Accepted));

        auto *orphan = new QDialog(window_.get());
        orphan->open();
        QCoro::Task<int> gone = untilDialogEnds(orphan);
        // No accept() or reject() is called here; the dialog just dies with its parent, and the
        // wait must report that as rejected.
        window_.reset();
        QVERIFY(gone.isReady());
        QCOMPARE(test::runTask(std::move(gone)), int(QDialog::Rejected));
    }

    // A sheet or dialog with typed text asks before a close drops it, once however often it is
    // asked to close meanwhile; "Keep Editing" leaves it as it was (in place after a drag, the
    // focus back in the field, also after a tap outside took it), "Discard" closes it. With
    // nothing typed every close is at once; so is a dialog's own "Cancel", which says to drop it.
    void typedTextAsksBeforeClosing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("typed");
        // Seven ways to close, each with and without typing, make 14 rows. The first word picks
        // sheet or dialog and the ending picks the gesture.
        for (const char *how : {"sheet escape", "sheet outside", "sheet drag", "sheet close mark", "dialog escape",
                                "dialog close", "dialog cancel"}) {
            QTest::addRow("%s, typed", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s, nothing typed", how) << QString::fromLatin1(how) << false;
        }
    }
    void typedTextAsksBeforeClosing()
    {
        QFETCH(QString, how);
        QFETCH(bool, typed);
        const bool inDialog = how.startsWith(u"dialog");
        // The holder is the dialog itself, or a plain widget that becomes the sheet's content. The
        // cast gives both branches of the conditional one type.
        QWidget *holder = inDialog ? static_cast<QWidget *>(new GuardedDialog(window_.get())) : new QWidget;
        auto *layout = new QVBoxLayout(holder);
        auto *field = new QLineEdit(QStringLiteral("as opened"), holder);
        auto *cancel = new QPushButton(QStringLiteral("×"), holder);
        layout->addWidget(field);
        layout->addWidget(cancel);
        layout->addSpacing(200);
        // Called when the field already has its opening text, so that text doesn't count as typed.
        // The name passed here turns up in the question as "The note has not been saved".
        guardTypedText(holder, QStringLiteral("the note"));
        // Closing may delete the sheet or the dialog, so both are watched through guarded
        // pointers; the one not used in a row stays null.
        QPointer<BottomSheet> sheet;
        QPointer<QDialog> dialog = qobject_cast<QDialog *>(holder);
        if (inDialog) {
            // cancel() drops the text without asking, while the sheet's button below goes through
            // requestClose(), which asks first when something was typed.
            connect(cancel, &QPushButton::clicked, static_cast<GuardedDialog *>(holder), &GuardedDialog::cancel);
            dialog->open();
        } else {
            sheet = BottomSheet::open(window_.get(), holder);
            connect(cancel, &QPushButton::clicked, sheet, &BottomSheet::requestClose);
        }
        field->setFocus();
        if (typed)
            QTest::keyClicks(field, QStringLiteral(", then typed"));

        // Repeats the row's gesture; it is called up to three times. "dialog close" matches none
        // of the endings tested and falls through to the last branch.
        const auto close = [&] {
            if (how.endsWith(u"escape"))
                QTest::keyClick(field, Qt::Key_Escape);
            else if (how.endsWith(u"cancel") || how.endsWith(u"mark"))
                cancel->click();
            else if (how == u"sheet outside")
                QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
            else if (how == u"sheet drag")
                dragHandle(sheet, 180);
            else
                dialog->close();
        };
        // A null pointer counts as closed as well, since the object may already be gone when this
        // is asked.
        const auto closed = [&] { return inDialog ? !dialog || !dialog->isVisible() : !sheet || sheet->isFinished(); };
        close();
        // Checked without waiting: these rows must close at once and put up no question.
        if (!typed || how == u"dialog cancel") {
            QVERIFY(closed());
            QVERIFY(questions().isEmpty());
            return;
        }
        QVERIFY(!closed());
        QTRY_COMPARE(questions().size(), 1);
        ConfirmDialog *question = questions().first();
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Discard changes?"));
        // Reads the text through the property system, so the test needs no knowledge of the
        // label's class.
        QCOMPARE(question->findChild<QWidget *>(QStringLiteral("confirmMessage"))->property("text").toString(),
                 QStringLiteral("The note has not been saved and will be lost."));
        close(); // again while it asks: still the one question
        QCOMPARE(questions().size(), 1);

        QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmCancel")), Qt::LeftButton);
        QTRY_VERIFY(questions().isEmpty());
        QVERIFY(!closed());
        QCOMPARE(field->text(), QStringLiteral("as opened, then typed"));
        // Asks the window for its own focus widget, which holds even when that window is not the
        // active one.
        QTRY_COMPARE(field->window()->focusWidget(), field);
        if (sheet)
            QCOMPARE(sheet->panel()->geometry().bottom() + 1, sheet->height());

        // Keeping the text must not use up the guard: the next close has to ask again, and this
        // time the answer lets it go.
        close();
        QTRY_COMPARE(questions().size(), 1);
        QTest::mouseClick(questions().first()->findChild<QPushButton *>(QStringLiteral("confirmAccept")),
                          Qt::LeftButton);
        QTRY_VERIFY(closed());
    }

    void confirmSheetAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        // Apart from "outside" and "destroy", the first column is the object name of the button to
        // press.
        QTest::newRow("confirm") << "confirmAccept" << true;
        QTest::newRow("cancel") << "confirmCancel" << false;
        QTest::newRow("outside tap") << "outside" << false;
        QTest::newRow("window closes") << "destroy" << false;
    }
    void confirmSheetAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        ConfirmOptions options;
        options.title = QStringLiteral("Leave Team?");
        options.message = QStringLiteral("You will lose access to team data until you rejoin.");
        options.confirmLabel = QStringLiteral("Leave");
        options.destructive = true;
        options.iconName = QStringLiteral("group_remove");
        // A plain pointer, because the "destroy" row empties window_ while the call is still
        // waiting.
        QWidget *window = window_.get();
        // Queued first, because confirmSheet() gives its answer only after something has acted on
        // the sheet. The sheet is found by type, as the call doesn't hand it out.
        QTimer::singleShot(0, window, [this, window, how] {
            auto *sheet = window->findChild<BottomSheet *>();
            if (how == u"outside")
                QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
            else if (how == u"destroy")
                window_.reset();
            else
                QTest::mouseClick(sheet->findChild<QPushButton *>(how), Qt::LeftButton);
        });
        // Being dismissed and losing the window both count as "no", so a caller can't mistake
        // either for consent.
        QCOMPARE(test::runTask(confirmSheet(window, options)), expected);
    }

    void confirmDialogAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << "confirmAccept" << true;
        QTest::newRow("cancel") << "confirmCancel" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void confirmDialogAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        QWidget *window = window_.get();
        // Acts while confirmDialog() waits below, and uses that moment to check the open dialog's
        // label and its destructive mark.
        QTimer::singleShot(0, window, [window, how] {
            auto *dialog = window->findChild<ConfirmDialog *>();
            QVERIFY(dialog);
            QVERIFY(dialog->findChild<ElidedLabel *>(QStringLiteral("confirmMessage"))); // drawn as plain text
            auto *accept = dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"));
            QCOMPARE(accept->text(), QStringLiteral("Sign Out"));
            QVERIFY(accept->property("destructive").toBool());
            if (how == u"escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->findChild<QPushButton *>(how), Qt::LeftButton);
        });
        const bool answer =
            test::runTask(confirmDialog(window, QStringLiteral("Sign Out"), QStringLiteral("You will be signed out."),
                                        QStringLiteral("Sign Out"), QStringLiteral("Cancel"), true));
        QCOMPARE(answer, expected);
        // The answered dialog is removed by a deferred delete, so it has to be flushed before
        // checking that none is left on the window.
        flushDeletes();
        QVERIFY(!window->findChild<ConfirmDialog *>());
    }

    // Text shown read-only (a selectable detail) is nothing typed: its change asks nothing; a
    // field's does.
    void readOnlyTextHoldsNothingTyped()
    {
        QWidget part;
        auto *detail = new QTextEdit(QStringLiteral("shown"), &part);
        detail->setReadOnly(true);
        auto *field = new QLineEdit(&part);
        // Takes the present texts as the starting point; the returned function tells whether an
        // editable one has changed since. It must be made before the changes below.
        const std::function<bool()> changed = textChangedIn(&part);
        detail->setPlainText(QStringLiteral("updated by the page"));
        QVERIFY(!changed());
        // Set by code rather than by key presses, and it still counts: what matters is the text
        // differing in an editable field.
        field->setText(QStringLiteral("typed"));
        QVERIFY(changed());
    }

    // A long question (the sign-out's, with its count of unsent reports) opens as a readable
    // column, not as wide as its whole text on one line.
    void aLongQuestionOpensAsAColumn()
    {
        ConfirmOptions options;
        options.title = QStringLiteral("Sign Out");
        // 39 characters repeated 12 times give 468, several times the 80 character column checked
        // below.
        options.message = QStringLiteral("Everything stored here will be erased. ").repeated(12);
        options.confirmLabel = QStringLiteral("Sign Out");
        options.cancelLabel = QStringLiteral("Cancel");
        ConfirmDialog *dialog = ConfirmDialog::ask(window_.get(), options);
        auto *message = dialog->findChild<QWidget *>(QStringLiteral("confirmMessage"));
        // Measured in average character widths of the message's own font, so the limit follows the
        // font in use.
        const int column = 80 * message->fontMetrics().averageCharWidth();
        QVERIFY2(message->sizeHint().width() <= column, qPrintable(QString::number(message->sizeHint().width())));
        // Leaves 120 pixels for what the dialog puts around the message.
        QVERIFY2(dialog->sizeHint().width() < column + 120, qPrintable(QString::number(dialog->sizeHint().width())));
        dialog->reject();
        flushDeletes();
    }

    // A sheet whose controls scroll (a form, a list of rows) opened by a key, even after the
    // member last used the mouse: the focus and its ring start on its first control, not on the
    // scrolling part around them, where typed keys would go nowhere. Opened by a click: the same
    // control, no ring.
    void aSheetOpenedByKeyStartsOnItsFirstControl_data()
    {
        QTest::addColumn<int>("key"); // 0: a click
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("click") << 0;
    }
    void aSheetOpenedByKeyStartsOnItsFirstControl()
    {
        QFETCH(int, key);
        // Installed before the clicks and keys below, as the ring depends on which of the two was
        // used last.
        installKeyboardFocus(*qApp);
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        auto *opener = new QPushButton(QStringLiteral("Open"), window_.get());
        window_->layout()->addWidget(opener);
        opener->show();
        // Both are filled in by the click handler, so they start null and the test can wait for
        // the sheet to appear.
        QPointer<BottomSheet> sheet;
        QPointer<QPushButton> first;
        // Opens the sheet from inside the opener's click, so the key or mouse event that caused it
        // is the latest input when the sheet picks its focus.
        QObject::connect(opener, &QPushButton::clicked, window_.get(), [&] {
            auto *content = new QWidget;
            auto *scroll = new QScrollArea(content);
            (new QVBoxLayout(content))->addWidget(scroll);
            auto *rows = new QWidget;
            auto *column = new QVBoxLayout(rows);
            first = new QPushButton(QStringLiteral("First"), rows);
            column->addWidget(first);
            column->addWidget(new QPushButton(QStringLiteral("Second"), rows));
            scroll->setWidget(rows);
            scroll->setWidgetResizable(true);
            sheet = BottomSheet::open(window_.get(), content);
        });
        // The last thing the member did was a click.
        QTest::mouseClick(window_->findChild<QLineEdit *>(QStringLiteral("below")), Qt::LeftButton);
        QVERIFY(!focusRingTarget());
        if (key) {
            // Focus given with a mouse reason, so it is the key press that follows, and not this
            // call, that brings the ring.
            opener->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(opener, Qt::Key(key));
        } else {
            QTest::mouseClick(opener, Qt::LeftButton);
        }
        QTRY_VERIFY(sheet);
        QTRY_COMPARE(QApplication::focusWidget(), first.data());
        // The focus lands on the same button in all three rows; the ring is there for the two keys
        // and absent for the click.
        QCOMPARE(focusRingTarget(), key ? first.data() : nullptr);
        sheet->closeWith();
        flushDeletes();
    }
};

// Creates the QApplication and runs the slots. The moc output is included after it because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TstKitSheets)
#include "tst_kit_sheets.moc"
