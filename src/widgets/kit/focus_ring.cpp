#include "widgets/kit/focus_ring.h"

#include "theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr int kLarge = 64; // taller than this, a widget (a list, a scrolling card) is ringed inside
constexpr int kLargeRadius = 8;

// The children of a scroll area's viewport (its scrolled content, or a list's rows): a ring must
// not sit above them, or it would stay put while they scroll.
bool scrollsInside(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

} // namespace

int focusRingGap() { return int(std::ceil(AppTheme::current().lines.focusRingWidth)) + 1; }

FocusRing::FocusRing(QWidget *target)
    : QWidget(target->parentWidget())
    , target_(target)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    place();
}

FocusRing::~FocusRing() { unwatch(); }

bool FocusRing::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange: place(); break;
    default: break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &scheme = AppTheme::current().scheme;
    const ThemeLines &lines = AppTheme::current().lines;
    p.setBrush(Qt::NoBrush);
    const qreal half = lines.focusRingWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    const qreal radius = large_ ? kLargeRadius : std::min(box.height(), box.width()) / 2;
    p.setPen(QPen(lines.focusRing, lines.focusRingWidth));
    p.drawRoundedRect(box, radius, radius);
    // A line of the surface between the ring and its control: on a part filled with the
    // accent (a red banner under a red accent) the ring stands out by it.
    const QRectF inner = box.adjusted(half + 0.5, half + 0.5, -half - 0.5, -half - 0.5);
    p.setPen(QPen(scheme.surface, 1));
    p.drawRoundedRect(inner, std::max<qreal>(0, radius - 1.5), std::max<qreal>(0, radius - 1.5));
}

void FocusRing::place()
{
    // Showing the ring lets its host lay out what was pending, which may move or resize the
    // control under it (a neighbour went away, a side menu closed): then it is placed again
    // where the control now stands.
    if (placing_) {
        again_ = true;
        return;
    }
    const QScopedValueRollback<bool> placing(placing_, true);
    for (int round = 0; round < 3; ++round) {
        again_ = false;
        if (placeOnce() && !again_)
            break;
    }
}

// True when the control stood still while its ring was shown (or there is nothing to ring).
bool FocusRing::placeOnce()
{
    if (!target_ || !target_->parentWidget() || !target_->isVisible()) {
        hide();
        return true;
    }
    // A large widget fills its parent more often than not: its ring goes inside its edge.
    large_ = target_->height() > kLarge;
    const int gap = focusRingGap();
    const QRect ring = large_ ? target_->rect() : target_->rect().adjusted(-gap, -gap, gap, gap);
    QWidget *host = target_->parentWidget();
    while (!host->isWindow() && !scrollsInside(host) && host->parentWidget()
           && !host->rect().contains(ring.translated(target_->mapTo(host, QPoint()))))
        host = host->parentWidget();
    if (host != parentWidget())
        setParent(host);
    watch(host);
    const QPoint at = target_->mapTo(host, QPoint());
    QRect placed = ring.translated(at);
    // A control against the edge of what scrolls it (the first card of a list) has no room
    // beyond that edge: its ring keeps inside it there rather than lose its side.
    const QRect room = host->rect();
    if (!room.contains(placed) && room.contains(QRect(at, target_->size())))
        placed = placed.intersected(room);
    setGeometry(placed);
    show();
    // Above the control, whatever it raised since.
    raise();
    return !target_ || target_->mapTo(host, QPoint()) == at;
}

// The control and its ancestors below the host: when any of them moves, so does the ring.
void FocusRing::watch(QWidget *host)
{
    unwatch();
    for (QWidget *w = target_; w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
    }
}

void FocusRing::unwatch()
{
    for (const QPointer<QWidget> &w : std::as_const(watched_))
        if (w)
            w->removeEventFilter(this);
    watched_.clear();
}

} // namespace quorvel
