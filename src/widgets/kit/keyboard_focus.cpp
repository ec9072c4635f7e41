#include "widgets/kit/keyboard_focus.h"

#include "theme/app_theme.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>

namespace quorvel {

namespace {

constexpr int kGap = 3; // between the control and the ring

// The controls the theme leaves without a focused look; any widget may ask for the ring, or
// refuse it, with the "focusRing" property.
bool wantsRing(const QWidget *w)
{
    if (const QVariant asked = w->property("focusRing"); asked.isValid())
        return asked.toBool();
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QTabBar *>(w))
        return true;
    return qobject_cast<const QAbstractSlider *>(w) && !qobject_cast<const QScrollBar *>(w);
}

// Buttons a press of Enter presses: the ones that act, not check boxes or radio buttons, whose key
// stays Space.
bool pressedByEnter(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QCheckBox *>(w)
        && !qobject_cast<const QRadioButton *>(w);
}

// Drawn beside its control in the control's parent, just above it, so the parent's clipping
// (a scrolled list) applies to both alike. It never takes a click.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget *target)
        : QWidget(target->parentWidget())
        , target_(target)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        place();
    }
    ~FocusRing() override
    {
        if (target_)
            target_->removeEventFilter(this);
    }

    QWidget *target() const { return target_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == target_) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange: place(); break;
            default: break;
            }
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::current().scheme.primary, 2));
        p.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = std::min(box.height(), box.width()) / 2;
        p.drawRoundedRect(box, radius, radius);
    }

private:
    void place()
    {
        if (!target_ || target_->parentWidget() != parentWidget() || !target_->isVisible()) {
            hide();
            return;
        }
        setGeometry(target_->geometry().adjusted(-kGap, -kGap, kGap, kGap));
        show();
        // Above the control, whatever it raised since.
        raise();
    }

    QPointer<QWidget> target_;
};

class KeyboardFocus final : public QObject {
public:
    explicit KeyboardFocus(QApplication &app)
        : QObject(&app)
    {
        app.installEventFilter(this);
        connect(&app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

    QWidget *target() const { return ring_ && ring_->isVisible() ? ring_->target() : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Set before the focus moves, so the control it reaches gets the ring.
                byKeyboard_ = true;
                return false;
            }
            return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && pressButton(watched, key);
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

} // namespace quorvel
