#pragma once

#include "widgets/kit/overlay.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QVariant>

#include <optional>

class QAbstractButton;

namespace quorvel {

struct BottomSheetOptions {
    // A tap outside, dragging the sheet down and Escape close it (with no result), asking first
    // while something typed in it would be lost (TypedChanges). Otherwise Escape presses the
    // sheet's close control (markSheetClose), if it has one.
    bool dismissible = true;
    bool showDragHandle = true;
    // Fills the window's whole height.
    bool fullHeight = false;
    // May take the window's full height; otherwise a sheet sized to its content stops at 9/16.
    bool scrollControlled = false;
    // Draggable sizes as fractions of the window height: the sheet opens at initialSize and its
    // handle moves it between minSize and maxSize. Unset: the sheet is sized to its content.
    std::optional<double> initialSize = std::nullopt;
    std::optional<double> minSize = std::nullopt;
    std::optional<double> maxSize = std::nullopt;
    int cornerRadius = 20;
    // On wide windows the sheet keeps to a readable width, centred.
    int maxWidth = 640;
};

// A modal sheet rising from the bottom of a window. It ends exactly once, with the value given
// to closeWith() or with an invalid value when it was dismissed; then it deletes itself.
class BottomSheet : public Overlay {
    Q_OBJECT
public:
    ~BottomSheet() override;

    // Shows `content` (the sheet takes it over) in a sheet over `anyWidget`'s window.
    static BottomSheet *open(QWidget *anyWidget, QWidget *content, BottomSheetOptions options = {});
    // The sheet that holds a widget, or nullptr.
    static BottomSheet *of(QWidget *inside);

    QWidget *content() const { return content_; }
    const BottomSheetOptions &options() const { return options_; }
    bool isFinished() const { return finished_; }
    // The current height as a fraction of the window (for draggable sheets).
    double sizeFraction() const { return fraction_; }

    QFuture<QVariant> result() const { return future_; }

public Q_SLOTS:
    void closeWith(const QVariant &value = QVariant());
    // Closes without a result, unless the sheet was opened as not dismissible.
    void dismiss();
    // Whether a tap outside, a drag down and Escape may close it now: not while work it started
    // is on its way and cannot be called back (closing would not stop it).
    void setDismissible(bool dismissible) { options_.dismissible = dismissible; }
    // Closes without a result (a close mark): at once when nothing typed in the sheet would be
    // lost, else once "Discard changes?" is answered "Discard".
    void requestClose();

Q_SIGNALS:
    void finished(const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void layoutPanel() override;

private:
    BottomSheet(QWidget *anyWidget, QWidget *content, BottomSheetOptions options);
    bool isDraggable() const { return options_.initialSize.has_value(); }
    int naturalHeight(int width) const;
    void finish(const QVariant &value);
    // Its page went (markSheetOwner): it ends without a result, and the focus goes with the page.
    void leaveWithOwner();
    // Where the focus goes back to as the sheet ends.
    QWidget *focusAfter() const;
    bool handleDrag(QEvent *event);
    void escape();
    static QCoro::Task<void> askThenClose(QPointer<BottomSheet> self);

    BottomSheetOptions options_;
    QWidget *content_ = nullptr;
    QWidget *handleStrip_ = nullptr;
    QPromise<QVariant> promise_;
    QFuture<QVariant> future_;
    bool finished_ = false;
    double fraction_ = 0;
    int dragOffset_ = 0;
    bool dragging_ = false;
    int dragStartY_ = 0;
    double dragStartFraction_ = 0;
    int lastY_ = 0;
    QElapsedTimer lastMove_;
    QPointer<QWidget> previousFocus_;
    QPointer<QWidget> owner_;
    // What the control stood for, to find the one made in its place (focus_spot.h).
    QString previousName_;
    QVariant previousKey_;
    // The control inside that last had the focus: "Keep Editing" after a tap outside (which gave
    // the focus to the scrim) gives it back there.
    QPointer<QWidget> lastFocusInside_;
    QMetaObject::Connection focusWatch_;
    double velocity_ = 0; // pixels per second, positive downwards
};

// Marks the close control of a sheet opened as not dismissible (one that asks before it drops
// edits): Escape presses it, as a click would.
void markSheetClose(QAbstractButton *button);

// Opens a sheet and waits for its result (invalid when dismissed).
QCoro::Task<QVariant> showBottomSheet(QWidget *anyWidget, QWidget *content, BottomSheetOptions options);

// Waits for the sheet to end and gives its value (invalid when dismissed). A sheet destroyed
// unfinished (its window went away) ends the wait right there, in its destructor: an awaited
// signal or future would resume only on a later turn of the event loop, which may never come,
// and the waiting coroutines would never be freed.
QCoro::Task<QVariant> untilSheetEnds(QPointer<BottomSheet> sheet);

} // namespace quorvel
