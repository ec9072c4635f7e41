#include "widgets/kit/bottom_sheet.h"

#include "widgets/kit/focus_spot.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/typed_changes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr double kFitContentCap = 9.0 / 16.0;
constexpr double kDismissVelocity = 700.0; // pixels per second downwards
constexpr double kDismissShare = 0.3;      // of the sheet's height dragged below its lowest size
const char *const kSheetClose = "sheetCloseControl";

QWidget *firstStopIn(QWidget *part)
{
    if (!part || !part->isVisible())
        return nullptr;
    const QList<QWidget *> stops = tabStopsInLayoutOrder(part);
    const auto shown =
        std::find_if(stops.cbegin(), stops.cend(), [](const QWidget *w) { return w->isVisible() && w->isEnabled(); });
    return shown != stops.cend() ? *shown : nullptr;
}

} // namespace

BottomSheet::BottomSheet(QWidget *anyWidget, QWidget *content, BottomSheetOptions options)
    : Overlay(anyWidget)
    , options_(std::move(options))
    , content_(content)
{
    setObjectName(QStringLiteral("bottomSheet"));
    previousFocus_ = QApplication::focusWidget();
    if (previousFocus_) {
        previousName_ = previousFocus_->objectName();
        previousKey_ = previousFocus_->property("focusKey");
    }
    promise_.start();
    future_ = promise_.future();

    if (options_.initialSize) {
        const double lo = options_.minSize.value_or(*options_.initialSize);
        const double hi = options_.maxSize.value_or(*options_.initialSize);
        fraction_ = std::clamp(*options_.initialSize, std::min(lo, hi), std::max(lo, hi));
    }

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("bottomSheetPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#bottomSheetPanel { border-top-left-radius: %1px; "
                                        "border-top-right-radius: %1px; }")
                             .arg(options_.cornerRadius));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    handleStrip_ = new QWidget(panel);
    handleStrip_->setObjectName(QStringLiteral("bottomSheetHandleArea"));
    handleStrip_->setFixedHeight(options_.showDragHandle ? 24 : 12);
    if (options_.showDragHandle) {
        auto *stripLayout = new QHBoxLayout(handleStrip_);
        stripLayout->setContentsMargins(0, 10, 0, 10);
        auto *handle = new QWidget(handleStrip_);
        handle->setObjectName(QStringLiteral("bottomSheetHandle"));
        handle->setAttribute(Qt::WA_StyledBackground);
        handle->setFixedSize(32, 4);
        stripLayout->addWidget(handle, 0, Qt::AlignCenter);
        handleStrip_->setCursor(Qt::SizeVerCursor);
    }
    layout->addWidget(handleStrip_);
    if (content_) {
        content_->setParent(panel);
        layout->addWidget(content_, 1);
    }
    setPanel(panel);

    handleStrip_->installEventFilter(this);
    panel->installEventFilter(this);
    connect(this, &Overlay::outsideClicked, this, &BottomSheet::dismiss);
    connect(this, &Overlay::escapePressed, this, &BottomSheet::escape);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && this->panel() && this->panel()->isAncestorOf(now))
            lastFocusInside_ = now;
    });
    owner_ = sheetOwnerOf(anyWidget);
    if (owner_)
        owner_->installEventFilter(this);
}

BottomSheet::~BottomSheet()
{
    // Children going may move the focus: the watch must not run on a half-destroyed sheet.
    disconnect(focusWatch_);
    if (!finished_) {
        finished_ = true;
        promise_.addResult(QVariant());
        promise_.finish();
        Q_EMIT finished(QVariant());
    }
}

BottomSheet *BottomSheet::open(QWidget *anyWidget, QWidget *content, BottomSheetOptions options)
{
    auto *sheet = new BottomSheet(anyWidget, content, std::move(options));
    sheet->present();
    return sheet;
}

BottomSheet *BottomSheet::of(QWidget *inside)
{
    for (QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<BottomSheet *>(w))
            return sheet;
    }
    return nullptr;
}

void BottomSheet::closeWith(const QVariant &value) { finish(value); }

void BottomSheet::dismiss()
{
    if (options_.dismissible)
        requestClose();
}

void BottomSheet::requestClose()
{
    if (finished_)
        return;
    if (TypedChanges::heldWithin(this).isEmpty()) {
        finish(QVariant());
        return;
    }
    askThenClose(this);
}

QCoro::Task<void> BottomSheet::askThenClose(QPointer<BottomSheet> self)
{
    QPointer<QWidget> back = self->lastFocusInside_;
    QPointer<QWidget> guarded = self.data();
    const bool discard = co_await mayDiscard(guarded, back);
    if (discard && self)
        self->finish(QVariant());
}

void BottomSheet::escape()
{
    if (options_.dismissible) {
        dismiss();
        return;
    }
    const auto buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->property(kSheetClose).toBool() && button->isVisible() && button->isEnabled()
            && BottomSheet::of(button) == this) {
            button->click();
            return;
        }
    }
}

void markSheetClose(QAbstractButton *button) { button->setProperty(kSheetClose, true); }

QWidget *BottomSheet::focusAfter() const
{
    QWidget *before = previousFocus_;
    if (before && before->isVisible())
        return before;
    // Made anew meanwhile (the row of the report the sheet saved): the one made in its place.
    if (QWidget *same = standInFor(window(), previousName_, previousKey_))
        return same;
    if (!before)
        return firstStopIn(owner_);
    // Gone from view meanwhile (a button the choice hid): the stop before it in the Tab order,
    // rather than the window's first control; on a page, one of that page, else its first one
    // (the part that held it was made anew).
    for (QWidget *w = before->previousInFocusChain(); w && w != before; w = w->previousInFocusChain()) {
        if (owner_ && w == window())
            break;
        if (owner_ && !owner_->isAncestorOf(w))
            continue;
        if (takesTabFocus(w) && w->isVisible() && w->isEnabled() && w != this && !isAncestorOf(w))
            return w;
    }
    return firstStopIn(owner_);
}

void BottomSheet::finish(const QVariant &value)
{
    if (finished_)
        return;
    finished_ = true;
    promise_.addResult(value);
    promise_.finish();
    hide();
    if (QWidget *back = focusAfter())
        back->setFocus(Qt::OtherFocusReason);
    Q_EMIT finished(value);
    deleteLater();
}

void BottomSheet::leaveWithOwner()
{
    if (finished_)
        return;
    const bool held = QApplication::focusWidget()
        && (QApplication::focusWidget() == this || isAncestorOf(QApplication::focusWidget()));
    finished_ = true;
    promise_.addResult(QVariant());
    promise_.finish();
    hide();
    // The focus goes with the page: to the first control of the one shown in its place, once
    // that one shows. Meanwhile it is held by what holds the pages, not by a hidden control.
    QWidget *host = owner_ ? owner_->parentWidget() : nullptr;
    if (held && host) {
        host->setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(0, host, [host] {
            if (QApplication::focusWidget() != host)
                return;
            if (QWidget *first = firstStopIn(host))
                first->setFocus(Qt::OtherFocusReason);
        });
    }
    Q_EMIT finished(QVariant());
    deleteLater();
}

int BottomSheet::naturalHeight(int width) const
{
    QLayout *layout = panel()->layout();
    if (layout->hasHeightForWidth())
        return layout->totalHeightForWidth(width);
    return layout->totalSizeHint().height();
}

void BottomSheet::layoutPanel()
{
    QWidget *p = panel();
    if (!p)
        return;
    // Measured before the first show, unpolished widgets would report sizes without the sheet's style.
    p->ensurePolished();
    const int fullH = height();
    const int w = std::min(width(), options_.maxWidth);
    int h = 0;
    if (options_.fullHeight)
        h = fullH;
    else if (isDraggable())
        h = static_cast<int>(std::lround(fraction_ * fullH));
    else
        h = std::min(naturalHeight(w), options_.scrollControlled ? fullH : static_cast<int>(fullH * kFitContentCap));
    p->setGeometry((width() - w) / 2, fullH - h + dragOffset_, w, h);
    notifyLayersChanged();
}

bool BottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden, not merely gone from view with its window: another page took its place.
    if (watched == owner_ && event->type() == QEvent::Hide && owner_->isHidden()) {
        leaveWithOwner();
        return false;
    }
    if (watched == panel() && event->type() == QEvent::LayoutRequest)
        layoutPanel();
    if ((watched == handleStrip_ || watched == panel()) && handleDrag(event))
        return true;
    return Overlay::eventFilter(watched, event);
}

bool BottomSheet::handleDrag(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const int y = qRound(mouse->globalPosition().y());
    const int fullH = std::max(1, height());

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        dragging_ = true;
        dragStartY_ = lastY_ = y;
        dragStartFraction_ = fraction_;
        velocity_ = 0;
        lastMove_.start();
        return true;
    }
    if (!dragging_)
        return false;

    if (type == QEvent::MouseMove) {
        const int dy = y - dragStartY_;
        if (isDraggable()) {
            const double lo = options_.minSize.value_or(*options_.initialSize);
            const double hi = options_.maxSize.value_or(*options_.initialSize);
            const double wanted = dragStartFraction_ - static_cast<double>(dy) / fullH;
            fraction_ = std::clamp(wanted, std::min(lo, hi), std::max(lo, hi));
            dragOffset_ =
                options_.dismissible && wanted < lo ? static_cast<int>(std::lround((lo - wanted) * fullH)) : 0;
        } else {
            dragOffset_ = options_.dismissible ? std::max(0, dy) : 0;
        }
        const qint64 ms = std::max<qint64>(1, lastMove_.restart());
        velocity_ = (y - lastY_) * 1000.0 / static_cast<double>(ms);
        lastY_ = y;
        layoutPanel();
        return true;
    }

    // Release: a sheet pulled well below its lowest size, or flung down, goes away.
    dragging_ = false;
    const int panelH = panel() ? panel()->height() : 0;
    const bool away = options_.dismissible && dragOffset_ > 0
        && (dragOffset_ > panelH * kDismissShare || velocity_ > kDismissVelocity);
    // Back in place first: a sheet that asks before it goes stays where it was while it asks.
    dragOffset_ = 0;
    layoutPanel();
    if (away)
        dismiss();
    return true;
}

namespace {

// Resumes its coroutine from the sheet's finished(), emitted directly by closeWith() and by the
// destructor of a sheet that never finished.
struct SheetEnd {
    QPointer<BottomSheet> sheet;
    QVariant value;
    QMetaObject::Connection connection;
    bool waited = false;

    bool await_ready() const { return !sheet || sheet->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        waited = true;
        connection = QObject::connect(
            sheet.data(), &BottomSheet::finished, sheet.data(),
            [this, waiting](const QVariant &ended) {
                QObject::disconnect(connection);
                value = ended;
                waiting.resume();
            },
            Qt::DirectConnection);
    }
    QVariant await_resume()
    {
        // Already ended before the wait: its value is in its result.
        if (!waited && sheet && sheet->result().resultCount() > 0)
            return sheet->result().result();
        return value;
    }
};

} // namespace

QCoro::Task<QVariant> untilSheetEnds(QPointer<BottomSheet> sheet)
{
    // Named: g++ 12 destroys an awaiter brace-initialised inside co_await twice.
    SheetEnd end{std::move(sheet), {}, {}};
    co_return co_await end;
}

QCoro::Task<QVariant> showBottomSheet(QWidget *anyWidget, QWidget *content, BottomSheetOptions options)
{
    BottomSheet *sheet = BottomSheet::open(anyWidget, content, std::move(options));
    const QFuture<QVariant> future = sheet->result();
    co_return co_await future;
}

} // namespace quorvel
