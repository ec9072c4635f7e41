#pragma once

#include "models/chat_models.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;
class QToolButton;

namespace quorvel {

class ConversationListView;
class ThinProgressBar;

// The chat page's list of conversations: the "Chats" header with Refresh and the New chat
// menu, then one row per conversation in the order given, or the empty view. It decides
// nothing about selection; the page hands it the conversations, the highlighted id and its
// actions. Both the rows and the empty view can be pulled down to refresh; the indicator shows
// until the refresh action ends.
class ConversationListPanel : public QWidget {
    Q_OBJECT
public:
    using RefreshAction = std::function<QCoro::Task<void>()>;

    explicit ConversationListPanel(QWidget *parent = nullptr);

    void setConversations(const QList<ChatConversation> &conversations, const std::optional<QString> &selectedId);
    // With no conversation to show, the empty view says the server could not be reached rather
    // than that there are none.
    void setServerUnreachable(bool unreachable);
    void setRefreshAction(RefreshAction action) { onRefresh_ = std::move(action); }

    // Runs the refresh action with the indicator shown; a second call while one runs does nothing.
    void refresh();
    bool isRefreshing() const { return refreshing_; }
    bool showsEmptyView() const;

    ConversationListView *listView() const { return list_; }
    QToolButton *refreshButton() const { return refreshButton_; }
    QToolButton *newChatButton() const { return newChatButton_; }

Q_SIGNALS:
    void conversationSelected(const QString &conversationId);
    void newDirectMessageRequested();
    void newGroupChatRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildEmptyView();
    void showEmptyState();
    bool atTop() const;
    QCoro::Task<void> runRefresh();

    RefreshAction onRefresh_;
    bool refreshing_ = false;
    int wheelPull_ = 0;
    std::optional<int> dragStartY_;

    QToolButton *refreshButton_ = nullptr;
    QToolButton *newChatButton_ = nullptr;
    ThinProgressBar *indicator_ = nullptr;
    QStackedLayout *body_ = nullptr;
    ConversationListView *list_ = nullptr;
    QWidget *empty_ = nullptr;
    class QLabel *emptyIcon_ = nullptr;
    class QLabel *emptyText_ = nullptr;
    class QLabel *emptyHint_ = nullptr;
    bool unreachable_ = false;
};

} // namespace quorvel
