#include "widgets/kit/keyboard_focus.h"

#include "theme/app_theme.h"
#include "widgets/kit/focus_ring.h"
#include "widgets/kit/tab_order.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>

namespace quorvel {

namespace {

// A scrolling page whose controls take the focus: no stop of its own, Tab passes on to them.
bool holdsStops(const QScrollArea *area)
{
    if (!area->widget())
        return false;
    const auto inside = area->widget()->findChildren<QWidget *>();
    return std::any_of(inside.cbegin(), inside.cend(),
                       [](const QWidget *w) { return takesTabFocus(w) && w->isVisible() && w->isEnabled(); });
}

// Text fields and drop-downs, which show their focus by a heavier border.
bool bordersShowFocus(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    return false;
}

// The controls the theme leaves without a focused look; any widget may ask for the ring, or
// refuse it, with the "focusRing" property. Text fields and drop-downs show a focused border,
// but high contrast outlines every one of them as heavily: there they take the ring too.
bool wantsRing(const QWidget *w)
{
    if (const QVariant asked = w->property("focusRing"); asked.isValid())
        return asked.toBool();
    if (bordersShowFocus(w))
        return AppTheme::current().highContrast;
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QTabBar *>(w))
        return true;
    if (qobject_cast<const QAbstractSlider *>(w))
        return !qobject_cast<const QScrollBar *>(w);
    // A page that holds the focus only because it was given it (a tab or sub-tab shown, Escape):
    // a ring round the whole page would mark no control.
    if (auto *page = qobject_cast<const QScrollArea *>(w); page && holdsStops(page))
        return false;
    // Text only read (a document) shows no caret and, framed as a page, no focused border.
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return edit->isReadOnly();
    // Scrolling lists and cards take the focus too (the arrow keys scroll them).
    return qobject_cast<const QAbstractScrollArea *>(w) != nullptr;
}

// Buttons a press of Enter presses: the ones that act, not check boxes or radio buttons, whose key
// stays Space.
bool pressedByEnter(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QCheckBox *>(w)
        && !qobject_cast<const QRadioButton *>(w);
}

class KeyboardFocus final : public QObject {
public:
    explicit KeyboardFocus(QApplication &app)
        : QObject(&app)
    {
        app.installEventFilter(this);
        connect(&app, &QApplication::focusChanged, this,
                [this](QWidget *old, QWidget *now) { follow(keepOffDestructive(old, now)); });
    }

    QWidget *target() const { return ring_ && ring_->isVisible() ? ring_->target() : nullptr; }
    bool byKeyboard() const { return byKeyboard_; }

    void startAt(QWidget *control)
    {
        byKeyboard_ = true;
        control->setFocus(Qt::OtherFocusReason);
        // Already focused, or in a window not yet active: the ring follows now or on activation.
        if (control->hasFocus())
            follow(control);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || opensByKey(watched, key)) {
                // Set before the focus moves, so the control it reaches gets the ring: also where
                // a key opens a sheet or a page (Escape back to the first tab, Enter on a button).
                byKeyboard_ = true;
                if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                    return false;
            }
            return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && pressButton(watched, key);
        }
        case QEvent::FocusIn: {
            // Focus moved by the arrow keys of a list of rows counts as the keyboard's too.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A scrolling page handed the focus as it came in place of another (a tab shown, a
            // sheet gone with its page) gives it to its first control, where the member starts.
            if (reason == Qt::OtherFocusReason)
                if (auto *area = qobject_cast<QScrollArea *>(watched); area && holdsStops(area))
                    if (QWidget *first = firstStop(area))
                        first->setFocus(Qt::OtherFocusReason);
            if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
                return false;
            byKeyboard_ = true;
            // A scrolling page or list whose controls take the focus is no stop of its own: Tab
            // goes on to them (each scrolls into view), Backtab to what comes before it.
            if (auto *area = qobject_cast<QScrollArea *>(watched); area && holdsStops(area)) {
                QKeyEvent onward(QEvent::KeyPress, reason == Qt::TabFocusReason ? Qt::Key_Tab : Qt::Key_Backtab,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(area, &onward);
            }
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (byKeyboard_) {
                byKeyboard_ = false;
                follow(nullptr);
            }
            return false;
        default: return false;
        }
    }

private:
    // Keys that open or leave something where the member goes on by keyboard; not those typed
    // into a text.
    static bool opensByKey(QObject *watched, const QKeyEvent *key)
    {
        switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: break;
        default: return false;
        }
        return qobject_cast<QAbstractButton *>(watched)
            || (key->key() == Qt::Key_Escape && qobject_cast<QWidget *>(watched));
    }

    // Qt hands the focus of a control disabled under it to the next stop. A destructive one there
    // ("destructive" property: Nuke after a reset row) would act on the member's next key, so
    // the focus goes back to the stop before, else on to the next one that is safe.
    QWidget *keepOffDestructive(QWidget *old, QWidget *now) const
    {
        if (!old || !now || old->isEnabled() || !old->isVisible() || !destructive(now) || !now->hasFocus()
            || old->window() != now->window())
            return now;
        for (const bool forward : {false, true}) {
            for (QWidget *w = forward ? now->nextInFocusChain() : old->previousInFocusChain();
                 w && w != old && w != now; w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
                auto *area = qobject_cast<QScrollArea *>(w);
                if (w->window() == now->window() && takesTabFocus(w) && w->isVisible() && w->isEnabled()
                    && !destructive(w) && !(area && holdsStops(area))) {
                    w->setFocus(byKeyboard_ ? Qt::TabFocusReason : Qt::OtherFocusReason);
                    return w;
                }
            }
        }
        return now;
    }
    static bool destructive(const QWidget *w) { return w->property("destructive").toBool(); }

    static QWidget *firstStop(QScrollArea *area)
    {
        for (QWidget *w : tabStopsInLayoutOrder(area->widget()))
            if (w->isVisible() && w->isEnabled())
                return w;
        return nullptr;
    }

    // A control reached by the keyboard scrolls into view, with its ring, in every scroll area
    // around it, however the focus came in (Qt does so only for Tab from inside the same area).
    static void bringIntoView(QWidget *now)
    {
        for (QWidget *w = now->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(w);
            if (area && area->widget() && area->widget()->isAncestorOf(now))
                area->ensureWidgetVisible(now, focusRingGap() + 8, focusRingGap() + 8);
        }
    }

    static bool pressButton(QObject *watched, const QKeyEvent *key)
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (!button || !pressedByEnter(button) || !button->hasFocus() || !button->isEnabled() || mods != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }

    void follow(QWidget *now)
    {
        // Passed on while it came in (a scroll area's stop), the focus is elsewhere by now.
        if (now && !now->hasFocus())
            now = QApplication::focusWidget();
        if (byKeyboard_ && now)
            bringIntoView(now);
        QWidget *target = byKeyboard_ && now && now->parentWidget() && wantsRing(now) ? now : nullptr;
        if (ring_ && ring_->target() == target && target) {
            ring_->update();
            return;
        }
        delete ring_.data();
        if (target)
            ring_ = new FocusRing(target);
    }

    bool byKeyboard_ = false;
    QPointer<FocusRing> ring_;
};

// Enter, Return or Space on a widget runs its action; the action says whether it took the key.
class KeyPresser final : public QObject {
public:
    KeyPresser(QWidget *widget, std::function<bool()> action)
        : QObject(widget)
        , action_(std::move(action))
    {
        setObjectName(QString::fromLatin1(kName));
        widget->installEventFilter(this);
    }

    static constexpr const char *kName = "keyPresser";

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (!press || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A key held down presses once.
        return key->isAutoRepeat() || action_();
    }

private:
    std::function<bool()> action_;
};

QPointer<KeyboardFocus> &installed()
{
    static QPointer<KeyboardFocus> one;
    return one;
}

} // namespace

void installKeyboardFocus(QApplication &app)
{
    if (!installed())
        installed() = new KeyboardFocus(app);
}

QWidget *focusRingTarget() { return installed() ? installed()->target() : nullptr; }

bool focusFollowsKeyboard() { return installed() && installed()->byKeyboard(); }

void focusWhereMemberStarts(QWidget *control)
{
    if (installed())
        installed()->startAt(control);
    else
        control->setFocus(Qt::OtherFocusReason);
}

void rowsChosenByKeys(QListWidget *list)
{
    new KeyPresser(list, [list] {
        QListWidgetItem *item = list->currentItem();
        if (item)
            Q_EMIT list->itemClicked(item);
        return item != nullptr;
    });
}

void pressableByKeys(QWidget *widget, std::function<void()> action)
{
    setPressableByKeys(widget, true, std::move(action));
}

void setPressableByKeys(QWidget *widget, bool on, std::function<void()> action)
{
    widget->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    widget->setProperty("focusRing", on);
    if (!on || widget->findChild<QObject *>(QString::fromLatin1(KeyPresser::kName), Qt::FindDirectChildrenOnly))
        return;
    new KeyPresser(widget, [action = std::move(action)] {
        if (action)
            action();
        return true;
    });
}

} // namespace quorvel
