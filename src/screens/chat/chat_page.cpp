#include "screens/chat/chat_page.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "logic/chat_page.h"
#include "screens/chat/conversation_list_panel.h"
#include "screens/chat/new_chat_sheet.h"
#include "services/auth_service.h"
#include "services/chat_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/theme_follow.h"
#include "widgets/legal_web_view_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The conversation last opened on any chat page; the run forgets it on exit.
std::optional<QString> &remembered()
{
    static std::optional<QString> id;
    return id;
}

QLabel *centredText(const QString &text, const char *name, QWidget *parent)
{
    QLabel *label = styledLabel(text, TextStyle::body, QFont::Normal, QColor(), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString chatConversationTitle(AppScope &scope, const QString &conversationId)
{
    for (const ChatConversation &c : scope.services().chat.conversations())
        if (c.id == conversationId)
            return c.displayTitle();
    return QStringLiteral("Conversation");
}

std::optional<QString> ChatPage::rememberedConversationId() { return remembered(); }
void ChatPage::forgetRememberedConversation() { remembered().reset(); }

ChatPage::ChatPage(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , scope_(&scope)
    , controller_(&scope.controller())
    , chat_(&scope.services().chat)
{
    setObjectName(QStringLiteral("chatPage"));
    views_ = new QStackedLayout(this);
    views_->setContentsMargins(0, 0, 0, 0);

    noTeam_ = centredText(QStringLiteral("Join or create a team to use chat."), "chatNoTeam", this);
    views_->addWidget(noTeam_);

    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("chatLoading"));
    auto *loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new ProgressSpinner(36, loading_), 0, Qt::AlignCenter);
    views_->addWidget(loading_);

    terms_ = buildTermsNotice();
    views_->addWidget(terms_);
    chatLayout_ = buildChatLayout();
    views_->addWidget(chatLayout_);

    connect(chat_, &ChatService::changed, this, &ChatPage::onChatUpdate);
    connect(controller_, &AppController::changed, this, &ChatPage::redraw);
    redraw();
    // The opening sequence starts after the first frame, and only while the page exists.
    QTimer::singleShot(0, this, [this] { init(); });
}

ChatPage::~ChatPage()
{
    if (chat_)
        chat_->setActiveConversationId(std::nullopt);
}

QWidget *ChatPage::buildTermsNotice()
{
    auto *notice = new QWidget(this);
    notice->setObjectName(QStringLiteral("chatTermsNotice"));
    auto *column = new QVBoxLayout(notice);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);
    column->addStretch(1);
    auto *icon = new QLabel(notice);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel *title = styledLabel(QStringLiteral("Terms of Service Required"), TextStyle::titleLarge, QFont::Bold,
                                QColor(), notice);
    title->setObjectName(QStringLiteral("chatTermsTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *line = centredText(QStringLiteral("You must accept the Terms of Service to use chat."), "chatTermsLine",
                               notice);
    column->addWidget(line);
    QPushButton *review = makeButton(QStringLiteral("Review & Accept Terms"), ButtonVariant::filled, notice);
    review->setObjectName(QStringLiteral("chatReviewTerms"));
    connect(review, &QPushButton::clicked, this, [this] { reviewTerms(); });
    column->addSpacing(8);
    column->addWidget(review, 0, Qt::AlignHCenter);
    column->addStretch(1);
    followTheme(notice, [icon, line, review] {
        const ColorScheme &s = AppTheme::current().scheme;
        icon->setPixmap(Icons::pixmap(QStringLiteral("policy"), 56, s.primary));
        setTextColor(line, s.onSurfaceVariant);
        review->setIcon(Icons::icon(QStringLiteral("article"), s.onPrimary));
    });
    return notice;
}

QWidget *ChatPage::buildChatLayout()
{
    auto *layout = new QWidget(this);
    layout->setObjectName(QStringLiteral("chatLayout"));
    auto *row = new QHBoxLayout(layout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    list_ = new ConversationListPanel(layout);
    // The list lives inside the page, so the page is there whenever the list refreshes.
    list_->setRefreshAction([this] { return refreshConversations(); });
    connect(list_, &ConversationListPanel::conversationSelected, this, [this](const QString &conversationId) {
        // With two panes the row stays where it was, and so does the focus, but on the row of the
        // conversation already open the member goes on to write in it; with one the list makes
        // way for the conversation, where the member writes next.
        if (!wide_) {
            openToWrite(conversationId);
            return;
        }
        const bool open = selectedId_ == conversationId && panel_ && panelId_ == conversationId;
        selectConversation(conversationId);
        QWidget *focused = window()->focusWidget();
        if (open && focused && list_->isAncestorOf(focused))
            focusPanel();
    });
    connect(list_, &ConversationListPanel::newDirectMessageRequested, this,
            [this] { showNewChatSheet(NewChatMode::directMessage); });
    connect(list_, &ConversationListPanel::newGroupChatRequested, this,
            [this] { showNewChatSheet(NewChatMode::groupChat); });
    row->addWidget(list_);

    divider_ = new QWidget(layout);
    divider_->setObjectName(QStringLiteral("chatPaneDivider"));
    divider_->setFixedWidth(1);
    divider_->setAttribute(Qt::WA_StyledBackground);
    followTheme(divider_, [this] {
        divider_->setStyleSheet(
            QStringLiteral("background: %1;").arg(AppTheme::current().scheme.outlineVariant.name(QColor::HexArgb)));
    });
    row->addWidget(divider_);

    detail_ = new QWidget(layout);
    detail_->setObjectName(QStringLiteral("chatDetailPane"));
    auto *detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    selectPrompt_ = centredText(QStringLiteral("Select a conversation"), "chatSelectPrompt", detail_);
    detailLayout->addWidget(selectPrompt_, 1);
    row->addWidget(detail_, 1);
    return layout;
}

ChatPage::View ChatPage::view() const
{
    QWidget *current = views_->currentWidget();
    if (current == noTeam_)
        return View::noTeam;
    if (current == loading_)
        return View::loading;
    if (current == terms_)
        return View::terms;
    return View::chat;
}

bool ChatPage::listShown() const { return view() == View::chat && !list_->isHidden(); }

QCoro::Task<void> ChatPage::init()
{
    QPointer<ChatPage> self(this);
    QPointer<AppScope> scope = scope_;
    QPointer<ChatService> chat = chat_;
    if (!scope)
        co_return;
    // The chat opens under the session the page opened in, through the terms' question.
    const SessionWork session = scope->services().auth.sessionWork();
    termsAccepted_ = LegalWebViewModal::hasAccepted(scope->services().preferences);
    if (!termsAccepted_) {
        const bool accepted = co_await LegalWebViewModal::show(this);
        // Kept even when the page went meanwhile: the member did accept.
        if (accepted && scope && !LegalWebViewModal::setAccepted(scope->services().preferences))
            qWarning("[ChatPage] could not store the accepted terms");
        if (!self)
            co_return;
        termsAccepted_ = accepted;
        if (accepted)
            holdFocusForStart();
        redraw();
        if (!accepted) {
            initialized_ = true;
            redraw();
            co_return;
        }
    }
    if (chat)
        co_await chat->connectSocket(session);
    if (chat)
        co_await chat->loadConversations(session);
    if (chat)
        co_await chat->loadUnread(session);
    if (!self)
        co_return;
    syncSelectionWithConversations();
    initialized_ = true;
    redraw();
    // Held by the page itself meanwhile (the terms just accepted, or the page opened from the
    // drawer while it loaded): the member goes on where the page starts.
    if (window()->focusWidget() == this)
        focusStart();
}

QCoro::Task<void> ChatPage::reviewTerms()
{
    QPointer<ChatPage> self(this);
    QPointer<AppScope> scope = scope_;
    const bool accepted = co_await LegalWebViewModal::show(this);
    if (!accepted)
        co_return;
    if (scope && !LegalWebViewModal::setAccepted(scope->services().preferences))
        qWarning("[ChatPage] could not store the accepted terms");
    if (!self)
        co_return;
    termsAccepted_ = true;
    initialized_ = false;
    holdFocusForStart();
    redraw();
    init();
}

void ChatPage::onChatUpdate()
{
    syncSelectionWithConversations();
    redraw();
}

void ChatPage::redraw()
{
    if (!controller_)
        return;
    QWidget *target = !controller_->currentTeam() ? noTeam_
        : !initialized_                          ? loading_
        : termsAccepted_                         ? chatLayout_
                                                 : terms_;
    views_->setCurrentWidget(target);
    if (target == chatLayout_)
        applyChatLayout();
    else
        dropPanel();
    scheduleMentionKeys();
}

void ChatPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (view() == View::chat && chatpage::usesTwoPanes(width()) != wide_)
        applyChatLayout();
}

void ChatPage::applyChatLayout()
{
    wide_ = chatpage::usesTwoPanes(width());
    const QList<ChatConversation> conversations = chat_ ? chat_->conversations() : QList<ChatConversation>();
    if (wide_ && !selectedId_ && !conversations.isEmpty())
        scheduleSelectionSync();
    list_->setServerUnreachable(chat_ && chat_->conversationsUnreachable());
    list_->setConversations(conversations, selectedId_);
    // With two panes the conversation asks for no width of its own: a window made narrower turns
    // the page to one pane, so it goes to any width in one step rather than stopping at the list
    // and the conversation side by side.
    detail_->setSizePolicy(wide_ ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Narrowed to one pane with a conversation open, the list goes: a row holding the focus hands
    // it to the conversation.
    QWidget *focused = window()->focusWidget();
    const bool listLosesFocus = !wide_ && selectedId_ && focused && list_->isAncestorOf(focused);
    if (listLosesFocus)
        focused->clearFocus();
    if (wide_) {
        list_->setFixedWidth(chatpage::kListPaneWidth);
        list_->show();
        divider_->show();
        detail_->show();
    } else {
        list_->setMinimumWidth(0);
        list_->setMaximumWidth(QWIDGETSIZE_MAX);
        divider_->hide();
        list_->setVisible(!selectedId_);
        detail_->setVisible(selectedId_.has_value());
    }
    selectPrompt_->setVisible(!selectedId_);
    if (selectedId_)
        showPanel(*selectedId_, !wide_);
    else
        dropPanel();
    if (listLosesFocus)
        focusPanel();
}

void ChatPage::syncSelectionWithConversations()
{
    if (!chat_)
        return;
    using Kind = chatpage::SelectionChange::Kind;
    const chatpage::SelectionChange change = chatpage::syncSelection(
        chat_->conversations(), chatpage::SelectionState{selectedId_, showingList_, wide_, remembered()});
    switch (change.kind) {
    case Kind::open:
        showingList_ = false;
        openConversation(change.conversationId);
        break;
    case Kind::clear: clearSelection(); break;
    case Kind::keep:
    case Kind::nothing: break;
    }
}

void ChatPage::scheduleSelectionSync()
{
    if (selectionSyncScheduled_)
        return;
    selectionSyncScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        selectionSyncScheduled_ = false;
        const std::optional<QString> before = selectedId_;
        syncSelectionWithConversations();
        if (selectedId_ != before)
            redraw();
    });
}

void ChatPage::selectConversation(const QString &conversationId)
{
    showingList_ = false;
    selectedId_ = conversationId;
    remembered() = conversationId;
    redraw();
    if (chat_) {
        chat_->setActiveConversationId(conversationId);
        chat_->loadMessages(sessionNow(), conversationId);
    }
}

void ChatPage::openConversation(const QString &conversationId)
{
    selectedId_ = conversationId;
    remembered() = conversationId;
    chat_->setActiveConversationId(conversationId);
    chat_->loadMessages(sessionNow(), conversationId);
}

void ChatPage::clearSelection()
{
    selectedId_.reset();
    if (chat_)
        chat_->setActiveConversationId(std::nullopt);
}

QCoro::Task<void> ChatPage::refreshConversations()
{
    QPointer<ChatService> chat = chat_;
    const SessionWork session = sessionNow();
    if (chat)
        co_await chat->loadConversations(session);
    if (chat)
        co_await chat->loadUnread(session);
}

SessionWork ChatPage::sessionNow() const { return scope_ ? scope_->services().auth.sessionWork() : SessionWork(); }

QCoro::Task<void> ChatPage::showNewChatSheet(NewChatMode mode)
{
    QPointer<ChatPage> self(this);
    QPointer<ChatService> chat = chat_;
    if (!scope_ || !controller_ || !chat)
        co_return;
    const QList<RosterMember> candidates =
        chatpage::newChatCandidates(controller_->roster(), scope_->services().auth.userId());
    if (candidates.isEmpty()) {
        SnackBarHost::ensure(this)->show(QStringLiteral("No teammate usernames available yet."));
        co_return;
    }
    // The conversation is made under the session the member opened the sheet in.
    const SessionWork session = sessionNow();
    const std::optional<NewChatDraft> draft = co_await NewChatSheet::open(this, mode, candidates);
    if (!self || !draft || !chat || !session.live())
        co_return;
    ChatCreateResult created;
    if (draft->mode == NewChatMode::directMessage)
        created = co_await chat->createDirectMessage(session, draft->memberIds.value(0));
    else
        created = co_await chat->createGroupChat(session, draft->memberIds, draft->groupName);
    if (!self || created.sessionEnded)
        co_return;
    if (!created.ok()) {
        SnackBarOptions options;
        options.error = true;
        SnackBarHost::ensure(this)->show(chatpage::failureText(created.error), options);
        co_return;
    }
    openToWrite(created.conversation->id);
}

void ChatPage::scheduleMentionKeys()
{
    if (mentionPassScheduled_)
        return;
    mentionPassScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        mentionPassScheduled_ = false;
        updateMentionKeys();
    });
}

void ChatPage::updateMentionKeys()
{
    if (!controller_ || !scope_ || !chat_)
        return;
    const AuthService &auth = scope_->services().auth;
    const QList<RosterMember> roster = controller_->roster();
    const QSet<QString> keys = chatpage::mentionKeys(auth.email(), controller_->username(), auth.userId(), roster);
    chat_->setKnownUserLabels(chatpage::knownUserLabels(roster));
    if (keys != lastMentionKeys_) {
        lastMentionKeys_ = keys;
        chat_->setMentionKeys(QStringList(keys.begin(), keys.end()));
    }
}

} // namespace quorvel
