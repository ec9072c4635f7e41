#pragma once

#include "logic/new_chat.h"
#include "services/session_work.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QStackedLayout;

namespace quorvel {

class AppController;
class AppScope;
class ChatService;
class ConversationListPanel;

// The "chat" tab. Behind a joined team and the accepted terms of service it connects the chat,
// loads the conversations and the unread counts, and shows the conversation list and the open
// conversation: side by side from 600 pixels wide, else one at a time with a way back. It keeps
// the chat's mention keys and user labels in step with the account and the roster, and opens
// the new-conversation sheet. All chat data is the chat service's; the page only decides which
// conversation is open.
class ChatPage : public QWidget {
    Q_OBJECT
public:
    explicit ChatPage(AppScope &scope, QWidget *parent = nullptr);
    ~ChatPage() override;

    enum class View { noTeam, loading, terms, chat };
    Q_ENUM(View)
    View view() const;

    bool isInitialized() const { return initialized_; }
    bool termsAccepted() const { return termsAccepted_; }
    bool isWide() const { return wide_; }
    bool showingList() const { return showingList_; }
    std::optional<QString> selectedConversationId() const { return selectedId_; }
    // The panel of the open conversation, when one is shown.
    QWidget *messagePanel() const { return panel_; }
    ConversationListPanel *conversationList() const { return list_; }
    // True while the list pane shows (always with two panes; with one, while nothing is open).
    bool listShown() const;

    // The conversation last opened on any chat page of this run.
    static std::optional<QString> rememberedConversationId();
    static void forgetRememberedConversation();

    // What the list's actions do.
    void selectConversation(const QString &conversationId);
    QCoro::Task<void> refreshConversations();
    // The session held now, for what the member does now (taken before any wait of it).
    SessionWork sessionNow() const;
    QCoro::Task<void> showNewChatSheet(NewChatMode mode);
    QCoro::Task<void> reviewTerms();
    // The page is opened for the member to go on in it (chosen in the drawer): the focus goes
    // where the member starts, once the conversations are there. False where the page shows no
    // chat (its terms, no team): its first control is where the member starts.
    Q_INVOKABLE bool takeStartFocus();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildTermsNotice();
    QWidget *buildChatLayout();
    QCoro::Task<void> init();
    void onChatUpdate();
    void redraw();
    void applyChatLayout();
    void showPanel(const QString &conversationId, bool withBack);
    void dropPanel();
    void syncSelectionWithConversations();
    void scheduleSelectionSync();
    void openConversation(const QString &conversationId);
    void clearSelection();
    void goBack();
    // Whether the focus is the page's (or nobody's); if so it is taken off, for the part about
    // to be rebuilt to hand it on.
    bool takeFocusOff();
    // Opens a conversation and puts the focus where the member writes in it.
    void openToWrite(const QString &conversationId);
    // The focus to the open conversation's compose field (its first control without one).
    void focusPanel();
    // Just after the terms were accepted the chat is where the member goes on: the page holds the
    // focus while it loads, then hands it to the control used first (focusStart).
    void holdFocusForStart();
    void focusStart();
    void scheduleMentionKeys();
    void updateMentionKeys();

    QPointer<AppScope> scope_;
    QPointer<AppController> controller_;
    QPointer<ChatService> chat_;

    std::optional<QString> selectedId_;
    bool initialized_ = false;
    bool termsAccepted_ = false;
    bool wide_ = false;
    bool showingList_ = true;
    bool selectionSyncScheduled_ = false;
    bool mentionPassScheduled_ = false;
    QSet<QString> lastMentionKeys_;

    QStackedLayout *views_ = nullptr;
    QWidget *noTeam_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *terms_ = nullptr;
    QWidget *chatLayout_ = nullptr;
    ConversationListPanel *list_ = nullptr;
    QWidget *divider_ = nullptr;
    QWidget *detail_ = nullptr;      // the right-hand pane (or the whole page in one pane)
    QLabel *selectPrompt_ = nullptr; // "Select a conversation"
    QPointer<QWidget> panel_;
    QString panelId_;
    bool panelHasBack_ = false;
};

// The title of a conversation the chat service holds ("Conversation" for one it does not).
QString chatConversationTitle(AppScope &scope, const QString &conversationId);

} // namespace quorvel
