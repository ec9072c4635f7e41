// The conversation list by keyboard: its rows are the stops, walked in the order shown, and the
// focus follows its conversation while the few tiles are refilled.
#include "screens/chat/conversation_list_view.h"

#include "screens/chat/conversation_tile.h"
#include "widgets/kit/tab_order.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace quorvel {

ConversationTile *ConversationListView::focusedTile() const
{
    const QWidget *focus = window()->focusWidget();
    for (ConversationTile *tile : shownTiles())
        if (tile == focus)
            return tile;
    return nullptr;
}

int ConversationListView::rowOf(const QString &conversationId) const
{
    for (int row = 0; row < conversations_.size(); ++row)
        if (conversations_.at(row).id == conversationId)
            return row;
    return -1;
}

int ConversationListView::rowInView(bool first) const
{
    const int offset = verticalScrollBar()->value();
    int partly = -1;
    for (int k = 0; k < shownCount_; ++k) {
        const int row = first ? firstShown_ + k : firstShown_ + shownCount_ - 1 - k;
        const int top = rowTop(row) - offset;
        if (top >= 0 && top + rowHeight() <= viewport()->height())
            return row;
        if (partly < 0)
            partly = row;
    }
    return partly;
}

bool ConversationListView::focusConversation(const QString &conversationId, Qt::FocusReason reason)
{
    const int row = rowOf(conversationId);
    if (row < 0)
        return false;
    ensureRowVisible(row);
    ConversationTile *tile = tileFor(conversationId);
    if (!tile)
        return false;
    parkedId_.clear();
    tile->setFocus(reason);
    return true;
}

void ConversationListView::followFocus(const QString &conversationId, ConversationTile *heldBy)
{
    QWidget *holder = window()->focusWidget();
    if (ConversationTile *tile = tileFor(conversationId)) {
        parkedId_.clear();
        if (holder != tile)
            tile->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Scrolled away (the wheel) or no longer listed: the list waits with it, and Tab goes on from
    // the first row in view.
    if (holder == heldBy || holder == this) {
        parkedId_ = rowOf(conversationId) >= 0 ? conversationId : QString();
        if (holder != this)
            setFocus(Qt::OtherFocusReason);
    }
}

bool ConversationListView::leave(bool next)
{
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    for (QWidget *w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!isAncestorOf(w) && takesTabFocus(w) && w->isVisible() && w->isEnabled()) {
            parkedId_.clear();
            w->setFocus(reason);
            return true;
        }
    }
    return false;
}

void ConversationListView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
        if (reason != Qt::OtherFocusReason)
            parkedId_.clear();
        return;
    }
    // Reached by Tab from before the list or Shift+Tab from after it: on to a row.
    const bool down = reason == Qt::TabFocusReason;
    const int row = rowInView(down);
    if (row < 0 || !focusConversation(conversations_.at(row).id, reason))
        leave(down);
}

bool ConversationListView::focusNextPrevChild(bool next)
{
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    ConversationTile *tile = focusedTile();
    if (!tile && window()->focusWidget() != this)
        return QAbstractScrollArea::focusNextPrevChild(next);
    // From a row to the next one, made and scrolled into view; from the list itself (its row
    // scrolled away) to the first row in view.
    const int row = tile ? rowOf(tile->conversationId()) + (next ? 1 : -1) : next ? rowInView(true) : -1;
    if (row >= 0 && row < conversations_.size() && focusConversation(conversations_.at(row).id, reason))
        return true;
    return leave(next);
}

void ConversationListView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const bool down = key == Qt::Key_Down;
        ConversationTile *tile = focusedTile();
        const int row = tile ? rowOf(tile->conversationId()) + (down ? 1 : -1) : rowInView(down);
        if (row >= 0 && row < conversations_.size())
            focusConversation(conversations_.at(row).id, down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Taken at either end too: the focused row stays, and the list does not scroll from it.
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace quorvel
