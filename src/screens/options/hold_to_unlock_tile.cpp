#include "screens/options/hold_to_unlock_tile.h"

#include "platform/timings.h"
#include "screens/options/settings_parts.h"
#include "theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

namespace {

constexpr int kBarHeight = 3;

} // namespace

HoldToUnlockTile::HoldToUnlockTile(std::function<void()> onTap, std::function<void()> onUnlock, QWidget *parent)
    : QFrame(parent)
    , onTap_(std::move(onTap))
    , onUnlock_(std::move(onUnlock))
{
    setObjectName(QStringLiteral("factoryResetTile"));
    setCursor(Qt::PointingHandCursor);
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
    if (event->button() != Qt::LeftButton)
        return QFrame::mousePressEvent(event);
    pressed_ = true;
    longPressed_ = false;
    longPress_.start(Timings::current().longPress);
    event->accept();
}

void HoldToUnlockTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return QFrame::mouseReleaseEvent(event);
    pressed_ = false;
    longPress_.stop();
    event->accept();
    if (longPressed_) {
        // Released before the bar was full (or after the unlock): nothing happens.
        reset();
        return;
    }
    if (rect().contains(event->position().toPoint()) && onTap_)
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
