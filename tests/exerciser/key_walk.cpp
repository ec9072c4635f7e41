/*
 * Each step runs from a single-shot timer, books the next one, looks at the session and then does
 * one thing: the oldest closure in planned_, or a fresh random draw when that queue is empty.
 * Anything longer than one key (a held key, a drawer jump, a sign-in) is queued as closures, so
 * the program's own events run between its keys. Keys enter through Qt's window-system path and go
 * to whichever window would have them at that moment. Steps can nest, since a key may open a
 * dialog with its own event loop, so nothing here may count on a key press returning soon.
 */
#include "key_walk.h"

#include "crash_trail.h"

#include "backend_sim/demo_team.h"
#include "services/auth_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QTimer>
#include <QTest> // declares qt_handleKeyEvent, the window system's path for keys, shortcuts included
#include <QWindow>
#include <array>

namespace quorvel::test {

namespace {

// Where the next key goes: an open menu, then a modal dialog, then the active window.
QWindow *keyTarget(QWidget &fallback)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::activeModalWidget();
    if (!target)
        target = QApplication::activeWindow();
    // With no active window the main one is asked to come forward and takes the key at once,
    // without waiting for the activation.
    if (!target) {
        fallback.activateWindow();
        target = &fallback;
    }
    // Only the top-level widget is sure to own a native window, hence window() first. The handle
    // can still be null, which press() checks.
    return target->window()->windowHandle();
}

QString focusText()
{
    const QWidget *w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("<no focus>");
    // Gives for instance "QLineEdit#loginIdentifier"; the part after # stays empty for a widget
    // without an object name.
    QString text = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        text += QStringLiteral(" '") + button->text().left(40) + QLatin1Char('\'');
    return text;
}

// The text a key types, as the window system gives it.
QString keyText(int key, Qt::KeyboardModifiers modifiers)
{
    // With Ctrl or Alt held there is no text, so that Ctrl+A selects and does not type an "a".
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return QString();
    // Qt's letter codes are the capitals' character codes. Without Shift, Key_C gives 67 - 65 + 97
    // = 99, which is "c".
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(modifiers & Qt::ShiftModifier ? key : key - Qt::Key_A + 'a'));
    // In this range the key code is the character code. Letters were dealt with above and never
    // get here.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key));
    switch (key) {
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Delete:
        return QStringLiteral("\x7f");
    default:
        return QString();
    }
}

// Weights are shares of the total, not percentages. The table adds up to 80 and the five weights
// below it to 16, so Tab comes 22 times in 96.
struct Weighted {
    int weight;
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// How often each plain key comes; letters, digits, held keys, drawer jumps and new sizes are
// drawn apart below.
constexpr std::array plainKeys{
    Weighted{22, Qt::Key_Tab},     Weighted{10, Qt::Key_Backtab, Qt::ShiftModifier},
    Weighted{9, Qt::Key_Return},   Weighted{9, Qt::Key_Space},
    Weighted{3, Qt::Key_Escape},   Weighted{4, Qt::Key_Up},
    Weighted{5, Qt::Key_Down},     Weighted{3, Qt::Key_Left},
    Weighted{3, Qt::Key_Right},    Weighted{2, Qt::Key_Menu},
    Weighted{4, Qt::Key_Backspace}, Weighted{2, Qt::Key_Delete},
    Weighted{1, Qt::Key_PageDown}, Weighted{1, Qt::Key_PageUp},
    Weighted{1, Qt::Key_Home},     Weighted{1, Qt::Key_End},
};
constexpr int letterWeight = 7;
constexpr int digitWeight = 5;
constexpr int heldWeight = 2;
constexpr int drawerWeight = 1;
constexpr int resizeWeight = 1;

// Summed from the table, so a changed weight or a new key needs no second edit.
constexpr int plainWeight()
{
    int sum = 0;
    for (const Weighted &w : plainKeys)
        sum += w.weight;
    return sum;
}

constexpr std::array<QSize, 7> windowSizes{QSize(480, 320),  QSize(480, 820),  QSize(800, 600), QSize(1100, 720),
                                           QSize(1400, 900), QSize(600, 400), QSize(1024, 768)};

// The seed is handed over as two 32-bit words, so that seeds differing only in their upper half
// still give different walks.
QRandomGenerator seedOf(quint64 seed)
{
    const std::array<quint32, 2> words{quint32(seed), quint32(seed >> 32)};
    return QRandomGenerator(words.data(), qsizetype(words.size()));
}

// Steps without a session before the walk signs in again.
constexpr qint64 signedOutPatience = 100;

} // namespace

KeyWalk::KeyWalk(QWidget &window, AuthService &auth, Options options, QObject *parent)
    : QObject(parent)
    , window_(window)
    , auth_(auth)
    , options_(options)
    , rng_(seedOf(options.seed))
{
}

void KeyWalk::start()
{
    clock_.start();
    // The first step waits for the event loop, so start() may be called before exec().
    QTimer::singleShot(0, this, &KeyWalk::step);
}

void KeyWalk::note(const QString &what) { trail::note(QStringLiteral("[%1 s] ").arg(clock_.elapsed() / 1000) + what); }

void KeyWalk::step()
{
    if (done_)
        return;
    // Both limits are tested between steps, and a step presses at most one key, so the walk does
    // not overshoot maxKeys. Whatever is still planned is dropped.
    if (clock_.elapsed() >= options_.seconds * 1000 || (options_.maxKeys > 0 && keys_ >= options_.maxKeys)) {
        done_ = true;
        Q_EMIT finished();
        return;
    }
    ++steps_;
    trail::alive();
    // The next step is due before this one acts: a key may open a dialog whose own event loop
    // runs until a later key closes it.
    const quint32 roll = rng_.bounded(100);
    // Of 100 rolls, 90 wait 1 to 8 ms, 9 wait 20 to 99 ms and one waits 300 to 999 ms, long enough
    // for timers and replies to land between two keys.
    const int pause = roll < 90 ? 1 + int(rng_.bounded(8)) : roll < 99 ? 20 + int(rng_.bounded(80)) : 300 + int(rng_.bounded(700));
    QTimer::singleShot(pause, this, &KeyWalk::step);

    if (!auth_.refreshToken()) {
        // The first step without a session only marks the time. A sign-in is planned once more
        // than 100 steps have passed and the queue is empty, so its keys do not mix with another
        // plan's.
        if (signedOutSince_ < 0)
            signedOutSince_ = steps_;
        else if (steps_ - signedOutSince_ > signedOutPatience && planned_.isEmpty()) {
            // Counting starts again here, so a sign-in that fails is tried anew after the same
            // patience.
            signedOutSince_ = steps_;
            planSignIn();
        }
    } else {
        signedOutSince_ = -1;
    }
    if (!planned_.isEmpty()) {
        // The closure leaves the queue before it runs: it may open a nested event loop whose steps
        // take from the same queue.
        const Step next = planned_.takeFirst();
        next();
        return;
    }
    randomKey();
}

void KeyWalk::randomKey()
{
    const int total = plainWeight() + letterWeight + digitWeight + heldWeight + drawerWeight + resizeWeight;
    // pick is 0 to 95 and each weight is taken off in turn. With 25, Tab's 22 leaves 3, which is
    // below Backtab's 10, so Backtab is pressed.
    int pick = int(rng_.bounded(total));
    for (const Weighted &w : plainKeys) {
        if (pick < w.weight) {
            key(w.key, w.modifiers);
            return;
        }
        pick -= w.weight;
    }
    // Each condition also lowers pick, so the order of the branches is part of the draw. A pick of
    // 88 arrives here as 8, becomes 1 after the letters and -4 after the digits: a digit.
    if ((pick -= letterWeight) < 0) {
        key(Qt::Key_A + int(rng_.bounded(26)));
    } else if ((pick -= digitWeight) < 0) {
        key(Qt::Key_0 + int(rng_.bounded(10)));
    } else if ((pick -= heldWeight) < 0) {
        // A key held down past whatever limit it has.
        static constexpr std::array held{Qt::Key_Space, Qt::Key_Return, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right,
                                         Qt::Key_Left, Qt::Key_Plus, Qt::Key_Tab};
        const int k = held[rng_.bounded(int(held.size()))];
        // 5 to 30 repeats, each a full press and release in a step of its own.
        for (int i = 5 + int(rng_.bounded(26)); i > 0; --i)
            planned_.append([this, k] { key(k); });
    } else if ((pick -= drawerWeight) < 0) {
        planDrawerJump();
    } else {
        resize();
    }
}

void KeyWalk::key(int key, Qt::KeyboardModifiers modifiers)
{
    // Noted before the press, so that the trail ends with the key that brought the program down.
    trail::note(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString() + QStringLiteral(" on ")
                + focusText());
    press(key, modifiers, keyText(key, modifiers));
}

void KeyWalk::press(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // As the window system delivers a key: press and release, nothing else in between (QTest's
    // own clicks run the event loop after the press, where the window may go).
    const QPointer<QWindow> target = keyTarget(window_);
    // Without a window the key is lost and not counted.
    if (!target)
        return;
    // Counted before delivery, because the press may run further steps before it returns.
    ++keys_;
    // The press may destroy its window, as when Return closes a dialog; the QPointer then turns
    // null and the release is left out.
    qt_handleKeyEvent(target, QEvent::KeyPress, key, modifiers, text);
    if (target)
        qt_handleKeyEvent(target, QEvent::KeyRelease, key, modifiers, text);
}

void KeyWalk::typeText(const QString &text)
{
    for (const QChar c : text)
        planned_.append([this, c] {
            trail::note(QStringLiteral("'%1' on ").arg(c) + focusText());
            // Other characters use their capital's code, so "d" becomes 68, Key_D. The text
            // argument carries the character itself, and so its case.
            const int code = c == QLatin1Char('.') ? Qt::Key_Period
                : c == QLatin1Char('-')            ? Qt::Key_Minus
                                                   : c.toUpper().unicode();
            press(code, Qt::NoModifier, QString(c));
        });
}

QWidget *KeyWalk::shown(const QString &name) const
{
    // Hidden windows are passed over, as are hidden or disabled children, so a control that could
    // not take the focus is not found.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (top->objectName() == name)
            return top;
        for (QWidget *w : top->findChildren<QWidget *>(name))
            if (w->isVisible() && w->isEnabled())
                return w;
    }
    return nullptr;
}

bool KeyWalk::focusShown(const QString &name)
{
    QWidget *w = shown(name);
    if (!w)
        return false;
    // Focus takes effect only in an active window, so the window is activated first.
    w->activateWindow();
    w->setFocus(Qt::TabFocusReason);
    trail::note(QStringLiteral("focus on ") + focusText());
    return true;
}

// Controls are looked up when each step runs, not while planning, since the drawer is not open
// yet. If the menu button is missing, the later keys still go out, to whatever has the focus.
void KeyWalk::planDrawerJump()
{
    planned_.append([this] {
        if (focusShown(QStringLiteral("shellMenuButton")))
            key(Qt::Key_Return);
    });
    planned_.append([] {}); // the drawer opens
    if (rng_.bounded(10) == 0) {
        // Down the list, wherever that ends (Sign Out is the last entry).
        for (int i = int(rng_.bounded(12)); i > 0; --i)
            planned_.append([this] { key(Qt::Key_Down); });
    } else {
        // Straight to one of the tabs, as the member who knows where to go.
        planned_.append([this] {
            QList<QWidget *> tabs;
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QWidget *w : top->findChildren<QWidget *>())
                    if (w->objectName().startsWith(QLatin1String("drawerTab_")) && w->isVisible()
                        && (options_.tabs.isEmpty() || options_.tabs.contains(w->objectName().mid(10))))
                        tabs.append(w);
            if (tabs.isEmpty())
                return;
            QWidget *tab = tabs.at(rng_.bounded(int(tabs.size())));
            tab->setFocus(Qt::TabFocusReason);
            trail::note(QStringLiteral("focus on ") + focusText());
        });
    }
    planned_.append([this] { key(Qt::Key_Return); });
}

// Plans one stage for the screen that shows now: the form itself, a button that leads to it, or
// the menu button. Getting from a later screen to the form takes further rounds.
void KeyWalk::planSignIn()
{
    if (shown(QStringLiteral("loginIdentifier"))) {
        note(QStringLiteral("signing in again"));
        planned_.append([this] {
            if (focusShown(QStringLiteral("loginSignInTab")))
                key(Qt::Key_Space);
        });
        // Ctrl+A selects what random keys left in the field, so that the first typed character
        // replaces it.
        planned_.append([this] {
            if (focusShown(QStringLiteral("loginIdentifier")))
                key(Qt::Key_A, Qt::ControlModifier);
        });
        typeText(sim::DemoTeam::ownerLogin);
        planned_.append([this] {
            if (focusShown(QStringLiteral("loginPassword")))
                key(Qt::Key_A, Qt::ControlModifier);
        });
        typeText(sim::DemoTeam::ownerPassword);
        planned_.append([this] {
            if (focusShown(QStringLiteral("loginSignIn")))
                key(Qt::Key_Return);
        });
        return;
    }
    for (const QString &name : {QStringLiteral("onboardingNext"), QStringLiteral("drawerSignIn")}) {
        if (shown(name)) {
            planned_.append([this, name] {
                if (focusShown(name))
                    key(Qt::Key_Return);
            });
            return;
        }
    }
    // The drawer offers the sign-in; the next round finds it open.
    planned_.append([this] {
        if (focusShown(QStringLiteral("shellMenuButton")))
            key(Qt::Key_Return);
    });
    // step() has just set signedOutSince_ to the current step. Taking off 80 makes the next round
    // due after 21 steps: from step 500 it becomes 420, and at 521 the difference of 101 passes
    // the patience of 100.
    signedOutSince_ -= signedOutPatience - 20;
}

void KeyWalk::resize()
{
    const QSize size = windowSizes[rng_.bounded(int(windowSizes.size()))];
    trail::note(QStringLiteral("window %1x%2").arg(size.width()).arg(size.height()));
    window_.resize(size);
}

} // namespace quorvel::test
