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

    QSize sizeHint() const override;

Q_SIGNALS:
    void conversationTapped(const QString &conversationId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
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
};

} // namespace quorvel
