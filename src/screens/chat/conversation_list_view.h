#pragma once

#include "models/chat_models.h"

#include <QAbstractScrollArea>
#include <QList>
#include <optional>

namespace quorvel {

class ConversationTile;

// The rows of the conversation list, made only for the rows on screen: a small set of tiles is
// moved and refilled as the list scrolls, so a long list costs what a screenful costs. Rows are
// separated by a thin divider starting at the texts' edge, with 8 pixels above the first row and
// below the last.
//
// By keyboard the rows are the stops, not the list: Tab comes in at the first row in view (Shift+
// Tab at the last), goes row by row in the order shown, scrolling each into view, and on out of
// the list; Up and Down go to the row above or below. The focus stays with its conversation when
// the rows are refilled (a scroll, a new message moving it up).
class ConversationListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kPadding = 8;
    static constexpr int kDivider = 1;

    explicit ConversationListView(QWidget *parent = nullptr);

    void setConversations(const QList<ChatConversation> &conversations, const std::optional<QString> &selectedId);
    const QList<ChatConversation> &conversations() const { return conversations_; }

    // The tiles on screen, top first; and how many tiles exist at all.
    QList<ConversationTile *> shownTiles() const;
    int tilesMade() const { return int(pool_.size()); }
    // The tile of a conversation when it is on screen.
    ConversationTile *tileFor(const QString &conversationId) const;
    // Watches the viewport and every row's events too (for pulling the list down).
    void setRowEventFilter(QObject *filter);
    // Scrolls so the row is on screen.
    void ensureRowVisible(int row);
    // Puts the focus on a conversation's row, scrolled into view; false when it is not listed.
    bool focusConversation(const QString &conversationId, Qt::FocusReason reason = Qt::OtherFocusReason);

    QSize sizeHint() const override;

Q_SIGNALS:
    void conversationTapped(const QString &conversationId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // ---- Keys (conversation_list_keys.cpp) ----
    ConversationTile *focusedTile() const;
    int rowOf(const QString &conversationId) const;
    // The first or last row wholly in view (else partly), or -1.
    int rowInView(bool first) const;
    // Out of the list to the stop before or after it.
    bool leave(bool next);
    // After the tiles were refilled: the focus to the tile of the conversation that held it, or to
    // the list while that row is out of view.
    void followFocus(const QString &conversationId, ConversationTile *heldBy);

    int rowTop(int row) const { return kPadding + row * (rowHeight() + kDivider); }
    static int rowHeight();
    int contentHeight() const;
    void updateScrollRange();
    void placeRows();

    QList<ChatConversation> conversations_;
    std::optional<QString> selectedId_;
    QList<ConversationTile *> pool_;
    QObject *rowFilter_ = nullptr;
    int firstShown_ = 0;
    int shownCount_ = 0;
    // The conversation whose row held the focus when it scrolled out of view: the list holds the
    // focus meanwhile, and gives it back when the row shows again.
    QString parkedId_;
};

} // namespace quorvel
