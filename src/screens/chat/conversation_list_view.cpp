#include "screens/chat/conversation_list_view.h"

#include "platform/clock.h"
#include "screens/chat/conversation_tile.h"
#include "theme/app_theme.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int kDividerInset = 72;
constexpr qreal kDividerOpacity = 0.35;

} // namespace

ConversationListView::ConversationListView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("conversationListView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // No stop of its own: the focus it takes passes on to a row (or waits for one, unringed).
    setProperty("focusRing", false);
}

int ConversationListView::rowHeight() { return ConversationTile::kHeight; }

int ConversationListView::contentHeight() const
{
    const int n = int(conversations_.size());
    if (n == 0)
        return 2 * kPadding;
    return 2 * kPadding + n * rowHeight() + (n - 1) * kDivider;
}

QSize ConversationListView::sizeHint() const { return QSize(300, 400); }

void ConversationListView::setConversations(const QList<ChatConversation> &conversations,
                                            const std::optional<QString> &selectedId)
{
    ConversationTile *focused = focusedTile();
    const QString kept = focused ? focused->conversationId() : QString();
    conversations_ = conversations;
    selectedId_ = selectedId;
    updateScrollRange();
    placeRows();
    viewport()->update();
    // Moved out of view (a new message put it on top): the list follows the focused row.
    if (!kept.isEmpty() && !tileFor(kept))
        focusConversation(kept);
}

void ConversationListView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, contentHeight() - page));
}

void ConversationListView::placeRows()
{
    const int offset = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int width = viewport()->width();
    const int n = int(conversations_.size());
    const int stride = rowHeight() + kDivider;
    int first = 0;
    int last = -1;
    if (n > 0 && height > 0) {
        first = std::clamp((offset - kPadding) / stride, 0, n - 1);
        last = std::clamp((offset + height - kPadding) / stride, 0, n - 1);
    }
    const int count = last - first + 1;
    while (pool_.size() < count) {
        auto *tile = new ConversationTile(viewport());
        // Walked by the list (conversation_list_keys.cpp): Qt's Tab order would follow the order
        // the tiles were made in, and never reach a row off screen.
        tile->setFocusPolicy(Qt::ClickFocus);
        connect(tile, &ConversationTile::tapped, this, &ConversationListView::conversationTapped);
        if (rowFilter_)
            tile->installEventFilter(rowFilter_);
        pool_.append(tile);
    }
    // A tile shows another conversation once refilled: the focus goes with its conversation.
    ConversationTile *focused = focusedTile();
    const QString focusedId = focused ? focused->conversationId()
        : window()->focusWidget() == this ? parkedId_
                                          : QString();
    const DateTime now = Clock::instance().now();
    for (int k = 0; k < pool_.size(); ++k) {
        ConversationTile *tile = pool_.at(k);
        if (k >= count) {
            // Hidden under the focus, it would hand it to the window's next control.
            if (tile == focused)
                setFocus(Qt::OtherFocusReason);
            tile->hide();
            continue;
        }
        const int row = first + k;
        const ChatConversation &c = conversations_.at(row);
        tile->setConversation(c, selectedId_ && *selectedId_ == c.id, now);
        tile->setGeometry(0, rowTop(row) - offset, width, rowHeight());
        tile->show();
    }
    firstShown_ = first;
    shownCount_ = std::max(0, count);
    if (!focusedId.isEmpty())
        followFocus(focusedId, focused);
}

void ConversationListView::setRowEventFilter(QObject *filter)
{
    rowFilter_ = filter;
    viewport()->installEventFilter(filter);
    for (ConversationTile *tile : std::as_const(pool_))
        tile->installEventFilter(filter);
}

QList<ConversationTile *> ConversationListView::shownTiles() const { return pool_.mid(0, shownCount_); }

ConversationTile *ConversationListView::tileFor(const QString &conversationId) const
{
    for (ConversationTile *tile : shownTiles())
        if (tile->conversationId() == conversationId)
            return tile;
    return nullptr;
}

void ConversationListView::ensureRowVisible(int row)
{
    if (row < 0 || row >= conversations_.size())
        return;
    QScrollBar *bar = verticalScrollBar();
    const int top = rowTop(row);
    const int bottom = top + rowHeight();
    if (top < bar->value())
        bar->setValue(top - kPadding);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom + kPadding - viewport()->height());
}

void ConversationListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    placeRows();
}

void ConversationListView::scrollContentsBy(int, int)
{
    placeRows();
    viewport()->update();
}

bool ConversationListView::viewportEvent(QEvent *event)
{
    // The rows are laid out by hand; the scroll area's own layout pass has nothing to add.
    if (event->type() == QEvent::LayoutRequest)
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}

void ConversationListView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    QColor line = AppTheme::current().scheme.outlineVariant;
    line.setAlphaF(float(kDividerOpacity));
    const int offset = verticalScrollBar()->value();
    const int width = viewport()->width();
    for (int k = 0; k < shownCount_; ++k) {
        const int row = firstShown_ + k;
        if (row + 1 >= conversations_.size())
            break; // no divider after the last row
        const int y = rowTop(row) + rowHeight() - offset;
        p.fillRect(QRect(kDividerInset, y, width - kDividerInset, kDivider), line);
    }
}

} // namespace quorvel
