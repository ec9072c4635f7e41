#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <bitset>
#include <chrono>
#include <functional>
#include <optional>

class QPushButton;
class QToolButton;

namespace quorvel {

class ElidedLabel;

struct SnackBarOptions {
    // How long the message shows; unset: the application's snack bar timing (4 seconds).
    std::optional<std::chrono::milliseconds> duration;
    // Stays until the member closes it or uses its action.
    bool persistent = false;
    QString actionLabel;
    std::function<void()> onAction;
    // Failure messages show in the theme's error colours.
    bool error = false;
    // A background of the caller's choosing (e.g. green for a success); the text colour follows.
    QColor background;
    bool showCloseIcon = false;
};

// One short message at the bottom of a window. Its text is shown as plain text.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    enum class ClosedReason { timeout, action, dismiss, removed };
    Q_ENUM(ClosedReason)

    QString text() const;
    const SnackBarOptions &options() const { return options_; }
    bool isError() const { return options_.error; }

Q_SIGNALS:
    void closed(quorvel::SnackBar::ClosedReason reason);

private:
    friend class SnackBarHost;
    SnackBar(const QString &text, SnackBarOptions options, QWidget *parent);
    void finish(ClosedReason reason);
    // Whether a message with `options` would look the same, only its text differing.
    bool looksLike(const SnackBarOptions &options) const;
    // Ends the message shown and shows `text` in its place; with `keepSize` the label keeps its
    // size (see takesOneLine) instead of being laid out again.
    void restart(const QString &text, SnackBarOptions options, bool keepSize);
    // Whether the text shown and `text` each take one line of the label's own font at the label's
    // present width: both then need the same box.
    bool takesOneLine(const QString &text);
    // A pinned label keeps its size when its text changes, so nothing is laid out again.
    void pinLabel(bool on);

    SnackBarOptions options_;
    ElidedLabel *label_ = nullptr;
    QTimer timer_;
    bool closed_ = false;
    bool pinned_ = false;
    // The last text found to take one line, and the room and font it was found for.
    struct OneLine {
        QString text;
        int room = -1;
        QFont font;
    } oneLine_;
    // Which ASCII characters the label's font has.
    struct AsciiGlyphs {
        std::optional<QFont> font;
        std::bitset<128> inFont;
    } ascii_;
};

// The message host of a window: it shows one message at a time, a new one replacing the one
// shown, above the bottom edge and above sheets. While a message shows it keeps a strip at the
// window's bottom for itself: the window's content and its sheets end above the strip, so a
// message never covers a button or a field. The strip stays while the pointer is over the
// window after the message has gone, however it came there, so that what the member aims at
// does not move; it goes once the pointer has left, or when the window shows another page or
// opens its drawer (giveBackRoom). Where the pointer is decides, asked of the
// system when the message goes and while the strip waits, not the window's enter and leave
// events. A new message that looks like the one shown takes over its widget (the old message
// still ends, as removed). A lasting notice shows whenever no other message does, until it is
// cleared: another message may take its place for a while, and it comes back after it.
class SnackBarHost : public QWidget {
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *anyWidget);

    // The host of a widget's window, or nullptr when the window has none.
    static SnackBarHost *of(QWidget *anyWidget);
    // The host of a widget's window, made on first use.
    static SnackBarHost *ensure(QWidget *anyWidget);

    using QWidget::show;
    SnackBar *show(const QString &text, SnackBarOptions options = {});
    SnackBar *current() const { return current_; }
    // Removes every message shown (a lasting notice comes back after the next message, or at once).
    void removeAll();

    // The notice shown whenever no other message is (always persistent); setting the same text
    // again changes nothing.
    void setLasting(const QString &text, SnackBarOptions options);
    void clearLasting();
    // Shows the lasting notice now in place of any other message.
    void bringBackLasting();
    bool hasLasting() const { return lasting_.has_value(); }

    // The height of the strip kept at the window's bottom now (0 while no message shows).
    int keptRoom() const { return room_; }
    // The window shows something else (another page, the drawer): nothing under the pointer
    // stands where it stood, so the strip of a message that has gone is given back now, the
    // pointer over the window or not. A message still shown keeps its strip.
    void giveBackRoom();

    // Where the pointer is, in global coordinates: QCursor::pos() unless a test gives its own.
    void setPointerQuery(std::function<QPoint()> query) { pointerQuery_ = std::move(query); }

public Q_SLOTS:
    // Measures the message again and places it in its strip.
    void reposition();

Q_SIGNALS:
    void shown(quorvel::SnackBar *snackBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The box the current message needs, measured from its layout.
    QSize measure() const;
    // Puts a box of `size` above the bottom edge, in a strip kept for it.
    void place(QSize size);
    // Keeps `height` pixels at the window's bottom out of its content's and its sheets' way.
    void keepRoom(int height);
    // Whether the box shown is the one `text` needs too, without measuring it.
    bool keepsBox(SnackBar *snack, const QString &text);
    // The message shown has gone: the lasting notice comes back, or the strip is given back
    // once the pointer is not over the window.
    void messageGone();
    void showLastingIfIdle();
    void releaseRoomUnlessPointed();
    bool pointerOverWindow() const;

    struct Lasting {
        QString text;
        SnackBarOptions options;
    };
    QPointer<SnackBar> current_;
    std::optional<Lasting> lasting_;
    QPointer<SnackBar> lastingShown_;
    bool replacing_ = false;
    int room_ = 0;
    std::function<QPoint()> pointerQuery_;
    // While the strip waits for the pointer to leave: a leave event may never come (it went with a
    // drop-down or a dialog that took the pointer), so the pointer is looked for now and then.
    QTimer pointerWatch_;
};

} // namespace quorvel
