/*
 * Lays out an open conversation and keeps it in step with the chat service and the app controller.
 * A service change runs redraw, which refreshes the header and the typing line, then rebuildRows,
 * which makes row models, compares them with the last ones and hands the list an order of keys
 * plus the changed ones; the list gets its widgets through makeRow, which looks the key up in
 * rows_. Scrolling takes the other path: onScroll reports whether the newest messages show, marks
 * them read and starts loadOlder near the far end. Scroll offset 0 is the newest end throughout.
 */
#include "screens/chat/message_view_panel.h"

#include "app/app_scope.h"
#include "app/chat_card_scope.h"
#include "core/app_controller.h"
#include "logic/chat_mentions.h"
#include "logic/chat_embeds.h"
#include "logic/chat_page.h"
#include "app/navigator.h"
#include "screens/chat/message_row.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "theme/app_theme.h"
#include "widgets/chat/chat_app_bar.h"
#include "widgets/chat/compose_bar.h"
#include "widgets/chat/message_list_view.h"
#include "widgets/chat/message_view_panel_factory.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTimer>

namespace quorvel {

namespace {

// Stands among the message ids in the list's row order, so makeRow has to test for it before it
// searches rows_.
const QString kLoadingKey = QStringLiteral("\x01loading-older");
// An offset of up to 48 still counts as showing the latest messages; at 49 the jump button
// appears.
constexpr double kLatestSlack = 48;
// Distance from the oldest end at which paging starts: with a maxOffset of 1000, an offset of 900
// or more asks for older messages.
constexpr double kLoadOlderWithin = 100;

// The text style gives the label its font first and pixelSize then replaces just the size, so the
// two callers can differ (13 for the banner, 12 for the upload line).
QWidget *spinnerLine(const QString &text, QWidget *parent, const QColor &color, int pixelSize)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);
    row->addWidget(new ProgressSpinner(14, line));
    auto *label = styledLabel(text, TextStyle::bodySmall, QFont::Normal, color, line);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    row->addWidget(label, 1);
    return line;
}

} // namespace

// Returns the panel as a plain QWidget, so a caller can open one without including the class.
QWidget *makeMessageViewPanel(AppScope &scope, const QString &conversationId, std::function<void()> onBack,
                              QWidget *parent)
{
    return new MessageViewPanel(scope, conversationId, std::move(onBack), parent);
}

MessageViewPanel::MessageViewPanel(AppScope &scope, QString conversationId, std::function<void()> onBack,
                                   QWidget *parent)
    : QWidget(parent), scope_(&scope), controller_(scope.controller()), chat_(scope.services().chat),
      conversationId_(std::move(conversationId))
{
    setObjectName(QStringLiteral("messageViewPanel"));
    // The page finds which conversation a panel shows without knowing the panel's type.
    setProperty("conversationId", conversationId_);
    // The layout comes first: the connections below need list_, and takePendingEmbed and redraw
    // write to the compose bar, the banner and the typing line at once.
    buildLayout(std::move(onBack));
    connect(&chat_, &ChatService::changed, this, &MessageViewPanel::redraw);
    connect(&controller_, &AppController::changed, this, [this] {
        takePendingEmbed();
        refreshCompose();
        dayMemo_.clear(); // the time zone may have changed
        rebuildRows();    // permissions and names may have changed
    });
    connect(&scope.navigator(), &Navigator::chatEmbedRequested, this, &MessageViewPanel::takePendingEmbed);
    connect(list_, &MessageListView::scrolled, this, &MessageViewPanel::onScroll);
    takePendingEmbed();
    redraw();
}

MessageViewPanel::~MessageViewPanel()
{
    // The service ignores this when another conversation is active already.
    chat_.setActiveConversationShowsLatest(conversationId_, false);
}

void MessageViewPanel::buildLayout(std::function<void()> onBack)
{
    const ColorScheme &s = AppTheme::current().scheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    appBar_ = new ChatAppBar(std::move(onBack), this);
    column->addWidget(appBar_);

    banner_ = spinnerLine(QStringLiteral("Reconnecting..."), this, s.onErrorContainer, 13);
    banner_->setObjectName(QStringLiteral("reconnectingBanner"));
    banner_->setAttribute(Qt::WA_StyledBackground);
    // The selector is the object name set above, which keeps the background off the spinner and
    // label inside. Renaming the widget means changing both.
    banner_->setStyleSheet(QStringLiteral("#reconnectingBanner { background: %1; }").arg(s.errorContainer.name()));
    column->addWidget(banner_);

    auto *areaHost = new QWidget(this);
    // The message area and the jump button share the grid's single cell, so the button floats over
    // the list's lower right corner instead of taking space from it.
    auto *areaGrid = new QGridLayout(areaHost);
    areaGrid->setContentsMargins(0, 0, 0, 0);
    area_ = new QStackedWidget(areaHost);
    empty_ = new QWidget(area_);
    empty_->setObjectName(QStringLiteral("chatEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    auto *icon = new QLabel(empty_);
    icon->setPixmap(Icons::pixmap(QStringLiteral("chat_bubble_outline"), 48, s.outline));
    emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(styledLabel(QStringLiteral("No messages yet"), TextStyle::titleMedium), 0, Qt::AlignHCenter);
    auto *hint = styledLabel(QStringLiteral("Send a message to get started!"), TextStyle::bodySmall, QFont::Normal,
                             s.onSurfaceVariant);
    emptyColumn->addWidget(hint, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    area_->addWidget(empty_);
    // The list knows just keys and asks for a widget when it needs one; makeRow answers from rows_
    // as it stands at that moment.
    list_ = new MessageListView([this](const QString &key, QWidget *parent) { return makeRow(key, parent); }, area_);
    area_->addWidget(list_);
    areaGrid->addWidget(area_, 0, 0);
    jump_ = new QToolButton(areaHost);
    jump_->setObjectName(QStringLiteral("jumpToLatest"));
    jump_->setIcon(Icons::icon(QStringLiteral("expand_more"), s.onPrimaryContainer));
    jump_->setIconSize(QSize(24, 24));
    jump_->setFixedSize(40, 40);
    jump_->setToolTip(QStringLiteral("Jump to latest"));
    // The 20px radius is half the fixed size of 40, which makes the button a circle.
    jump_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 20px; border: none; }")
                             .arg(s.primaryContainer.name()));
    connect(jump_, &QToolButton::clicked, this, &MessageViewPanel::scrollToBottom);
    auto *jumpBox = new QHBoxLayout;
    jumpBox->setContentsMargins(0, 0, 16, 8);
    jumpBox->addStretch(1);
    jumpBox->addWidget(jump_, 0, Qt::AlignBottom);
    areaGrid->addLayout(jumpBox, 0, 0, Qt::AlignBottom | Qt::AlignRight);
    // Matches the initial false of showJumpToLatest_. reportViewportState touches the button just
    // when that flag changes, so the two must start out equal.
    jump_->hide();
    column->addWidget(areaHost, 1);

    // Members' names: cut to the panel, never widening it.
    typing_ = cutLabel(QString(), TextStyle::labelSmall, QFont::Normal, s.onSurfaceVariant, this);
    typing_->setObjectName(QStringLiteral("typingLine"));
    QFont tf = typing_->font();
    tf.setItalic(true);
    tf.setPixelSize(12);
    typing_->setFont(tf);
    typing_->setContentsMargins(16, 2, 16, 2);
    column->addWidget(typing_);

    uploadLine_ = spinnerLine(QStringLiteral("Uploading attachment to CDN..."), this, s.onSurfaceVariant, 12);
    uploadLine_->setObjectName(QStringLiteral("uploadLine"));
    uploadLine_->hide();
    column->addWidget(uploadLine_);

    compose_ = new ComposeBar(this);
    // A callback and not a signal, because the result of handleSend goes back to the compose bar.
    compose_->onSend = [this](QString text) { return handleSend(std::move(text)); };
    connect(compose_, &ComposeBar::cancelEditRequested, this, &MessageViewPanel::cancelEdit);
    connect(compose_, &ComposeBar::removeEmbedRequested, this, &MessageViewPanel::removeEmbed);
    connect(compose_, &ComposeBar::attachRequested, this, &MessageViewPanel::showAttachSheet);
    connect(compose_, &ComposeBar::typing, this, [this] { chat_.startTyping(conversationId_); });
    column->addWidget(compose_);
    // In the compose bar's place for a member who may not send: why there is none.
    readOnly_ = styledLabel(QStringLiteral("Your role can read this chat but not send messages."), TextStyle::bodySmall,
                            QFont::Normal, s.onSurfaceVariant, this);
    readOnly_->setObjectName(QStringLiteral("chatReadOnlyNote"));
    readOnly_->setWordWrap(true);
    readOnly_->setAlignment(Qt::AlignCenter);
    readOnly_->setContentsMargins(16, 12, 16, 12);
    readOnly_->hide();
    column->addWidget(readOnly_);
}

// ---- Redraw ----

void MessageViewPanel::redraw()
{
    // Stays as the title when the service's list does not hold this conversation.
    QString title = QStringLiteral("Chat");
    for (const ChatConversation &c : chat_.conversations())
        if (c.id == conversationId_) {
            title = c.displayTitle();
            break;
        }
    appBar_->setTitle(title);
    appBar_->setConnection(chat_.isConnected(), chat_.isReconnecting());
    banner_->setVisible(chat_.isReconnecting());

    QStringList names;
    const QHash<QString, DateTime> typing = chat_.getTypingUsers(conversationId_);
    for (auto it = typing.cbegin(); it != typing.cend(); ++it)
        names << resolveAuthorName(it.key());
    // Qualified because the member typingLine(), which returns the label, would otherwise hide the
    // free function. An empty line hides the label, so it takes no height while nobody types.
    const QString line = quorvel::typingLine(names);
    typing_->setText(line);
    typing_->setVisible(!line.isEmpty());

    rebuildRows();
    refreshCompose();
    // The report is put off until the event loop runs again, while redrawn() goes out now. A
    // listener therefore sees the new rows, but perhaps not yet the new state of the jump button.
    queueViewportReport();
    Q_EMIT redrawn();
}

MessagePermissions MessageViewPanel::permissions() const
{
    // The braces fill MessagePermissions by position, so these three must follow the order of its
    // members.
    return {controller_.hasPermission(QStringLiteral("edit_own_messages")),
            controller_.hasPermission(QStringLiteral("delete_own_messages")),
            controller_.hasPermission(QStringLiteral("delete_others_messages"))};
}

// An empty string stands for no known member, either because the scope is gone or because there is
// no user id. Callers test for it before comparing authors.
QString MessageViewPanel::memberId() const { return scope_ ? scope_->services().auth.userId().value_or(QString()) : QString(); }

bool MessageViewPanel::isPing(const ChatMessage &message) const
{
    const QString me = memberId();
    // Own messages do not ping. The empty test keeps a message without an author id from passing
    // as one's own when the member is unknown.
    if (!me.isEmpty() && message.authorId == me)
        return false;
    const QStringList keys = chat_.mentionKeys();
    return messageHasMention(message.content, QSet<QString>(keys.cbegin(), keys.cend()))
           || messageRepliesToUser(message.embeds, me);
}

void MessageViewPanel::rebuildRows()
{
    const QList<ChatMessage> messages = chat_.getMessages(conversationId_);
    const QStringList keyList = chat_.mentionKeys();
    // A stored ping mark depends on the mention keys and on the member, and PingMemo holds
    // neither, so a change in either empties the whole memo.
    if (keyList != pingKeys_) {
        pingKeys_ = keyList;
        pingMemo_.clear();
    }
    const QSet<QString> keys(keyList.cbegin(), keyList.cend());
    const QString me = memberId();
    if (me != pingMember_) {
        pingMember_ = me;
        pingMemo_.clear();
    }
    // A message's ping mark and local day are worked out once; the rows are made on every change.
    const auto isPing = [&](const ChatMessage &m) {
        // Built just for the comparison, with ping left false. A stored mark is used again while
        // the text and the number of embeds are the same: an edit from "hi" to "hi all" misses, is
        // worked out anew and overwrites the entry under the same message id.
        const PingMemo memo{m.content, m.embeds.size(), false};
        const auto it = pingMemo_.constFind(m.id);
        if (it != pingMemo_.cend() && it->content == memo.content && it->embedCount == memo.embedCount)
            return it->ping;
        const bool ping = !(!me.isEmpty() && m.authorId == me)
                          && (messageHasMention(m.content, keys) || messageRepliesToUser(m.embeds, me));
        pingMemo_.insert(m.id, PingMemo{m.content, m.embeds.size(), ping});
        return ping;
    };
    const auto dayOf = [this](const ChatMessage &m) {
        const qint64 at = m.createdAt.microsSinceEpoch();
        const auto it = dayMemo_.constFind(at);
        if (it != dayMemo_.cend())
            return *it;
        // Bounds the memo. It can reach 4097 entries; the next unseen creation time then empties
        // it before being added, at the cost of working the days out again.
        if (dayMemo_.size() > 4096)
            dayMemo_.clear();
        return *dayMemo_.insert(at, localDayNumber(m.createdAt));
    };
    QList<MessageRowModel> rows = buildMessageRows(messages, me, permissions(), isPing, dayOf);
    // A name the roster gives or changes (a member who joined since it was read) shows on that
    // author's rows.
    const QHash<QString, QString> names = chatpage::knownUserLabels(controller_.roster());
    QSet<QString> renamed;
    // value() gives an empty string for an unknown author, so one missing from both maps is not
    // renamed, while one the roster has just gained differs from empty and is. authorNames_ is
    // replaced after the comparison, as it holds the old side of it.
    if (names != authorNames_) {
        for (const MessageRowModel &row : std::as_const(rows))
            if (names.value(row.message.authorId) != authorNames_.value(row.message.authorId))
                renamed.insert(row.message.authorId);
        authorNames_ = names;
    }
    // Only rows whose content or author's name changed are built again.
    QHash<QString, qsizetype> previous;
    // Maps each id to its index in the old rows_, so the comparison below needs one lookup per
    // row. The indexes are valid only until rows_ is replaced.
    previous.reserve(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        previous.insert(rows_.at(i).message.id, i);
    QSet<QString> changed;
    QStringList order;
    order.reserve(rows.size() + 1);
    for (const MessageRowModel &row : rows) {
        order << row.message.id;
        const auto it = previous.constFind(row.message.id);
        // The end test has to come first, since the second test dereferences the iterator. A new
        // id, a differing model or a renamed author each suffice to have the row built again.
        if (it == previous.cend() || !(rows_.at(*it) == row) || renamed.contains(row.message.authorId))
            changed.insert(row.message.id);
    }
    if (loadingOlder_)
        order << kLoadingKey;
    // Replaced before setRows, because makeRow finds its model in rows_ and would otherwise build
    // from the old ones. Nothing above may run after this point, as it compares against the old
    // list.
    rows_ = std::move(rows);
    area_->setCurrentWidget(rows_.isEmpty() ? empty_ : static_cast<QWidget *>(list_));
    list_->setRows(order, changed);
}

// Pushes the whole compose state from the panel's own fields, so whoever changes pendingEmbeds_ or
// the edit fields calls this afterwards. The compose bar and the read-only note are shown in turn,
// according to the send permission.
void MessageViewPanel::refreshCompose()
{
    const bool canSend = controller_.hasPermission(QStringLiteral("send_messages"));
    compose_->setVisible(canSend);
    readOnly_->setVisible(!canSend);
    compose_->setCanAttach(controller_.hasPermission(QStringLiteral("send_attachments")));
    compose_->setRoster(controller_.roster());
    compose_->setPendingEmbeds(pendingEmbeds_);
    compose_->setEditing(editingMessageId_, editText_);
    uploadLine_->setVisible(uploading_);
}

QWidget *MessageViewPanel::makeRow(const QString &key, QWidget *parent)
{
    if (key == kLoadingKey) {
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("loadingOlderRow"));
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(16, 16, 16, 16);
        row->addWidget(new ProgressSpinner(20, w), 0, Qt::AlignCenter);
        return w;
    }
    const auto it = std::find_if(rows_.cbegin(), rows_.cend(), [&](const MessageRowModel &r) { return r.message.id == key; });
    // A key without a model still gets a widget, an empty one, so the list never receives null.
    if (it == rows_.cend())
        return new QWidget(parent);
    MessageRowActions actions;
    // The callbacks live in the row's connections and may start flows on the panel, so they hold
    // it weakly and do nothing once it is gone.
    QPointer<MessageViewPanel> self(this);
    actions.reply = [self](const ChatMessage &m) { if (self) self->replyTo(m); };
    if (it->canEdit)
        actions.edit = [self](const ChatMessage &m) { if (self) self->startEdit(m); };
    if (it->canDelete)
        actions.remove = [self](const ChatMessage &m) { if (self) self->confirmDelete(m); };
    if (it->message.sendState == MessageSendState::failed)
        actions.retry = [self](const ChatMessage &m) { if (self) self->retry(m); };
    actions.openReply = [self](const QString &id) { if (self) self->jumpToReplyMessage(id); };
    // Made with the first message row and then handed to all later ones, which share ownership of
    // it.
    if (!cardContext_)
        cardContext_ = makeChatCardContext(*scope_);
    return buildMessageRow(*it, controller_.roster(), actions, cardContext_, parent);
}

// ---- Viewport ----

bool MessageViewPanel::isShowingLatestMessages() const
{
    // With no messages or no visible list there is nothing newer to jump to, so this counts as
    // showing the latest.
    if (rows_.isEmpty() || !list_->isVisible())
        return true;
    return list_->offset() <= kLatestSlack;
}

void MessageViewPanel::queueViewportReport()
{
    // Several redraws in one turn of the event loop lead to a single report. The flag is cleared
    // before reporting, so a redraw caused by the report itself can queue the next one. The timer
    // is bound to the panel and does not fire after its destruction.
    if (viewportReportQueued_)
        return;
    viewportReportQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        viewportReportQueued_ = false;
        reportViewportState();
    });
}

void MessageViewPanel::reportViewportState()
{
    const bool latest = isShowingLatestMessages();
    // The button is touched only on a change, but the service is told every time.
    if (showJumpToLatest_ != !latest) {
        showJumpToLatest_ = !latest;
        jump_->setVisible(showJumpToLatest_);
        jump_->raise();
    }
    chat_.setActiveConversationShowsLatest(conversationId_, latest);
    if (latest)
        handleMarkRead();
}

void MessageViewPanel::handleMarkRead()
{
    const std::optional<QString> newest = newestConfirmedId(chat_.getMessages(conversationId_));
    // The id comes from the newest confirmed message; if there is none, as in an empty
    // conversation, nothing is marked.
    if (newest)
        chat_.markRead(controller_.sessionWork(), conversationId_, *newest);
}

void MessageViewPanel::onScroll()
{
    reportViewportState();
    if (!rows_.isEmpty() && list_->offset() >= list_->maxOffset() - kLoadOlderWithin && !loadingOlder_)
        loadOlder();
}

QCoro::Task<void> MessageViewPanel::loadOlder()
{
    // Once a page came back short, the oldest message is here: nothing more to ask for.
    if (chat_.reachedHistoryStart(conversationId_))
        co_return;
    const std::optional<QString> oldest = oldestConfirmedId(chat_.getMessages(conversationId_));
    if (!oldest)
        co_return;
    // Does two jobs until the page arrives: onScroll starts no second load, and rebuildRows adds
    // the spinner row after the last message. It has to be set before the rebuild and cleared
    // before the next one, or the spinner would come late or stay.
    loadingOlder_ = true;
    rebuildRows();
    QPointer<MessageViewPanel> self(this);
    QPointer<ChatService> chat(&chat_);
    // Copied into the coroutine's frame, because the panel and its member may be gone while the
    // request runs. The check of self after the wait is there for the same reason.
    const QString conversation = conversationId_;
    co_await chat->loadMessages(controller_.sessionWork(), conversation, *oldest);
    if (!self)
        co_return;
    loadingOlder_ = false;
    rebuildRows();
}

void MessageViewPanel::scrollToBottom()
{
    if (!rows_.isEmpty())
        list_->animateOffset(0, 300, QEasingCurve::OutQuad);
    // Reported at once, without waiting for the 300 ms animation to reach offset 0.
    chat_.setActiveConversationShowsLatest(conversationId_, true);
}

QString MessageViewPanel::resolveAuthorName(const QString &userId) const
{
    return quotedAuthorName(userId, controller_.roster());
}

void MessageViewPanel::mousePressEvent(QMouseEvent *event)
{
    // A tap nothing else takes puts the keyboard away.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void MessageViewPanel::showSnack(const QString &text, int seconds)
{
    SnackBarOptions options;
    // Zero, the default argument, keeps the duration SnackBarOptions starts with.
    if (seconds > 0)
        options.duration = std::chrono::seconds(seconds);
    SnackBarHost::ensure(this)->show(text, options);
}

} // namespace quorvel
