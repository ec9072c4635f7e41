#include "screens/options/hold_to_unlock_tile.h"

#include "platform/timings.h"
#include "screens/options/settings_parts.h"
#include "theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

namespace {

constexpr int kBarHeight = 3;
// A held key repeats as a release and a press at the same moment, which the system does not always
// mark as a repeat (the press may come a little after the release): a key's release waits this long
// for such a press before it counts.
constexpr std::chrono::milliseconds kRepeatGrace{50};

bool isPressKey(const QKeyEvent *event)
{
    const int key = event->key();
    const bool pressKey = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    return pressKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

HoldToUnlockTile::HoldToUnlockTile(std::function<void()> onTap, std::function<void()> onUnlock, QWidget *parent)
    : QFrame(parent)
    , onTap_(std::move(onTap))
    , onUnlock_(std::move(onUnlock))
{
    setObjectName(QStringLiteral("factoryResetTile"));
    setCursor(Qt::PointingHandCursor);
    // A Tab stop with the focus ring, held by Space or Enter as by the mouse.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("focusRing", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kBarHeight);
    row_ = new SettingsRow(QStringLiteral("delete_forever"), QStringLiteral("Factory Reset"),
                           QStringLiteral("Delete all local data and reset the app"));
    row_->setDanger(true);
    row_->setChevron(true);
    // The tile takes the row's mouse events.
    row_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(row_);

    longPress_.setSingleShot(true);
    connect(&longPress_, &QTimer::timeout, this, &HoldToUnlockTile::startHolding);
    fill_.setSingleShot(true);
    fill_.setTimerType(Qt::PreciseTimer);
    connect(&fill_, &QTimer::timeout, this, &HoldToUnlockTile::complete);
    keyReleased_.setSingleShot(true);
    keyReleased_.setInterval(kRepeatGrace);
    connect(&keyReleased_, &QTimer::timeout, this, [this] {
        if (!pressed_ || pressKey_ == 0)
            return;
        // Let go before the press was long: a click, also when the long press began while the
        // release waited.
        if (releasedShort_) {
            longPressed_ = false;
            reset();
        }
        release(true);
    });
    tick_.setInterval(16);
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double HoldToUnlockTile::progress() const
{
    if (!holding_)
        return 0;
    const double total = double(Timings::current().unlockHold.count());
    return total <= 0 ? 1.0 : std::clamp(double(held_.elapsed()) / total, 0.0, 1.0);
}

void HoldToUnlockTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || pressed_)
        return QFrame::mousePressEvent(event);
    event->accept();
    pressKey_ = 0;
    press();
}

void HoldToUnlockTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_ || pressKey_ != 0)
        return QFrame::mouseReleaseEvent(event);
    event->accept();
    release(rect().contains(event->position().toPoint()));
}

void HoldToUnlockTile::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event))
        return QFrame::keyPressEvent(event);
    event->accept();
    // The key's own repeat: its release just before did not end the press.
    if (keyReleased_.isActive() && event->key() == pressKey_) {
        keyReleased_.stop();
        return;
    }
    if (event->isAutoRepeat() || pressed_)
        return;
    pressKey_ = event->key();
    press();
}

void HoldToUnlockTile::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != pressKey_ || !pressed_)
        return QFrame::keyReleaseEvent(event);
    event->accept();
    if (event->isAutoRepeat())
        return;
    releasedShort_ = !longPressed_;
    keyReleased_.start();
}

void HoldToUnlockTile::focusOutEvent(QFocusEvent *event)
{
    // The key's release goes elsewhere now: the press ends here, as a gesture cancelled.
    keyReleased_.stop();
    if (pressed_ && pressKey_ != 0)
        release(false);
    QFrame::focusOutEvent(event);
}

void HoldToUnlockTile::press()
{
    pressed_ = true;
    longPressed_ = false;
    longPress_.start(Timings::current().longPress);
}

void HoldToUnlockTile::release(bool tap)
{
    keyReleased_.stop();
    pressed_ = false;
    pressKey_ = 0;
    longPress_.stop();
    if (longPressed_) {
        // Released before the bar was full (or after the unlock): nothing happens.
        reset();
        return;
    }
    if (tap && onTap_)
        onTap_();
}

void HoldToUnlockTile::startHolding()
{
    if (!pressed_)
        return;
    longPressed_ = true;
    holding_ = true;
    held_.start();
    fill_.start(Timings::current().unlockHold);
    tick_.start();
    update();
}

void HoldToUnlockTile::complete()
{
    reset();
    if (onUnlock_)
        onUnlock_();
}

void HoldToUnlockTile::reset()
{
    holding_ = false;
    fill_.stop();
    tick_.stop();
    update();
}

void HoldToUnlockTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!holding_)
        return;
    const ColorScheme &s = AppTheme::current().scheme;
    QPainter p(this);
    const QRectF bar(16, height() - kBarHeight, width() - 32, kBarHeight);
    QColor track = s.error;
    track.setAlphaF(0.15);
    p.fillRect(bar, track);
    p.fillRect(QRectF(bar.left(), bar.top(), bar.width() * progress(), bar.height()), s.error);
}

} // namespace quorvel
