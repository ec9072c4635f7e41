#pragma once

#include "logic/chat_panel.h"
#include "models/chat_models.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class AppController;
struct ChatCardContext;
class AppScope;
class ChatAppBar;
class ChatService;
class ComposeBar;
class ElidedLabel;
class MessageListView;

// One entry of the attach sheet's report, pit report and event pickers.
struct AttachPickerItem {
    QString objectId;
    QString label;
    ChatEmbed embed; // what a tap adds (display order set when added)
};

// One open conversation: header, reconnecting banner, the messages (newest at the bottom, with
// day separators and author groups), the jump-to-newest button, who is typing, the upload line and
// the compose bar. It tells the chat service whether the newest messages are on screen, marks
// them read while they are, loads older pages at the oldest end and runs the send, edit, delete,
// retry, reply and attach flows. Nothing it shows is kept apart from the service, except what is
// being written: the pending attachments and an edit in progress, lost with the panel.
class MessageViewPanel : public QWidget {
    Q_OBJECT
public:
    MessageViewPanel(AppScope &scope, QString conversationId, std::function<void()> onBack, QWidget *parent = nullptr);
    ~MessageViewPanel() override;

    const QString &conversationId() const { return conversationId_; }

    // ---- What it shows (tests read these) ----
    ChatAppBar *appBar() const { return appBar_; }
    ComposeBar *composeBar() const { return compose_; }
    MessageListView *messageList() const { return list_; }
    QWidget *reconnectingBanner() const { return banner_; }
    QWidget *emptyState() const { return empty_; }
    QToolButton *jumpButton() const { return jump_; }
    ElidedLabel *typingLine() const { return typing_; }
    QWidget *uploadLine() const { return uploadLine_; }
    const QList<MessageRowModel> &rows() const { return rows_; }
    const QList<ChatEmbed> &pendingEmbeds() const { return pendingEmbeds_; }
    std::optional<QString> editingMessageId() const { return editingMessageId_; }
    bool isUploading() const { return uploading_; }
    bool isLoadingOlder() const { return loadingOlder_; }
    bool showsJumpToLatest() const { return showJumpToLatest_; }

    // ---- Flows ----
    QCoro::Task<void> handleSend(QString text);
    // A message's Reply: the reply object, and the caret in the compose field to write it.
    void replyTo(const ChatMessage &message);
    QCoro::Task<void> startEdit(ChatMessage message);
    void cancelEdit();
    QCoro::Task<void> confirmDelete(ChatMessage message);
    void retry(const ChatMessage &message);
    QCoro::Task<void> jumpToReplyMessage(QString messageId);
    void scrollToBottom();
    bool isShowingLatestMessages() const;
    void reportViewportState();
    QString resolveAuthorName(const QString &userId) const;

    // ---- Attachments (message_view_panel_attach.cpp) ----
    void addReplyEmbed(const ChatMessage &message);
    void removeEmbed(int position);
    void showAttachSheet();
    void showReportPicker(const QString &title, const QList<AttachPickerItem> &items);
    QList<AttachPickerItem> matchReportItems() const;
    QList<AttachPickerItem> pitReportItems() const;
    QList<AttachPickerItem> eventItems() const;
    void showTeamNumberInput();
    void showManualPageInput();
    void addScoutingSummaryEmbed();
    QCoro::Task<void> pickAndUploadMedia();
    QCoro::Task<void> pickAndUploadVideo();

Q_SIGNALS:
    // The service's changes have been shown (after each redraw).
    void redrawn();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildLayout(std::function<void()> onBack);
    void redraw();
    void rebuildRows();
    void refreshCompose();
    void takePendingEmbed();
    void queueViewportReport();
    void onScroll();
    void handleMarkRead();
    QCoro::Task<void> loadOlder();
    QWidget *makeRow(const QString &key, QWidget *parent);
    MessagePermissions permissions() const;
    QString memberId() const;
    bool isPing(const ChatMessage &message) const;
    void addEmbed(ChatEmbed embed);
    void setUploading(bool uploading);
    void showSnack(const QString &text, int seconds = 0);
    void showUploadError(const QString &text);
    QCoro::Task<void> pickAndUpload(ChatMediaKind kind);
    void addTypedEmbed(const QString &title, const QString &hint, bool manual);

    QPointer<AppScope> scope_;
    std::shared_ptr<const ChatCardContext> cardContext_; // shared by every bubble
    AppController &controller_;
    ChatService &chat_;
    QString conversationId_;

    ChatAppBar *appBar_ = nullptr;
    QWidget *banner_ = nullptr;
    QStackedWidget *area_ = nullptr;
    QWidget *empty_ = nullptr;
    MessageListView *list_ = nullptr;
    QToolButton *jump_ = nullptr;
    ElidedLabel *typing_ = nullptr;
    QWidget *uploadLine_ = nullptr;
    ComposeBar *compose_ = nullptr;
    QLabel *readOnly_ = nullptr;

    QList<MessageRowModel> rows_;
    struct PingMemo {
        std::optional<QString> content;
        qsizetype embedCount = 0;
        bool ping = false;
    };
    QHash<QString, PingMemo> pingMemo_; // by message id
    QStringList pingKeys_;
    QString pingMember_;
    QHash<qint64, qint64> dayMemo_;       // creation time -> local day
    QHash<QString, QString> authorNames_; // the roster's names the rows were built with
    QList<ChatEmbed> pendingEmbeds_;
    std::optional<QString> editingMessageId_;
    QString editText_;
    bool pendingEmbedTaken_ = false;
    bool uploading_ = false;
    bool picking_ = false; // the file chooser is open
    bool loadingOlder_ = false;
    bool showJumpToLatest_ = false;
    bool viewportReportQueued_ = false;
};

} // namespace quorvel
