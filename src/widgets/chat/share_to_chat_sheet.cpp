/*
 * Lets the member pick a conversation from a bottom sheet and sends one embed there. The coroutine
 * takes a copy of the service's conversations, loading them first if there are none, and builds
 * one row for each. A picked row closes the sheet with its index, which the coroutine looks up in
 * that same copy before sending and showing a short message. Every wait can outlast the card, the
 * service or the session, so these are checked again before they are used further.
 */
#include "widgets/chat/share_to_chat_sheet.h"

#include "widgets/kit/elided_label.h"
#include "services/chat_service.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/capped_scroll_area.h"
#include "widgets/kit/card.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/row_arrows.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace quorvel {

namespace {

// The list never takes more than this share of the window's height.
constexpr double kListHeightShare = 0.55;

QString kindIconName(const QString &kind)
{
    if (kind == QLatin1String("team_chat"))
        return QStringLiteral("chat_bubble");
    if (kind == QLatin1String("direct_message"))
        return QStringLiteral("person");
    if (kind == QLatin1String("group_chat"))
        return QStringLiteral("groups");
    // Any other kind still gets an icon, so a row never lacks its avatar.
    return QStringLiteral("attachment");
}

// One conversation to pick: avatar by kind, title and the last message's text. A stop with its
// ring, also reached by Up and Down; a click, Enter or Space picks it.
class ConversationRow : public QFrame {
public:
    ConversationRow(const ChatConversation &conversation, std::function<void()> onPick, QWidget *parent)
        : QFrame(parent)
        , onPick_(std::move(onPick))
    {
        const ColorScheme &scheme = AppTheme::current().scheme;
        // The style sheet below selects by this name, so the two must change together.
        setObjectName(QStringLiteral("shareConversationRow"));
        setProperty("conversationId", conversation.id);
        setProperty("listTile", true);
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // Keys and mouse both end in pick(), so a row acts the same whichever way it is chosen.
        pressableByKeys(this, [this] { pick(); });
        rowsWalkedByArrows(this);
        // Focus gets the same background as hover, so a row reached by keyboard stands out like
        // one under the pointer.
        setStyleSheet(QStringLiteral("#shareConversationRow:hover, #shareConversationRow:focus { background: %1; }")
                          .arg(cssColor(blendedHover(scheme))));

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(16);
        auto *avatar = new QLabel(this);
        avatar->setObjectName(QStringLiteral("shareConversationAvatar"));
        avatar->setProperty("iconName", kindIconName(conversation.kind));
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setPixmap(Icons::pixmap(kindIconName(conversation.kind), 22, scheme.onPrimaryContainer));
        avatar->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 20px;").arg(cssColor(scheme.primaryContainer)));
        row->addWidget(avatar);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        ElidedLabel *title = cutLabel(conversation.displayTitle(), TextStyle::body, QFont::Medium, QColor(), this);
        title->setObjectName(QStringLiteral("shareConversationTitle"));
        texts->addWidget(title);
        const std::optional<QString> last =
            conversation.lastMessage ? conversation.lastMessage->content : std::optional<QString>();
        // There may be no last message, or one without content or with empty content; the row then
        // shows its title alone.
        if (last && !last->isEmpty()) {
            auto *subtitle = new ElidedLabel(*last, 1, this);
            subtitle->setObjectName(QStringLiteral("shareConversationSubtitle"));
            subtitle->setFont(textFont(TextStyle::bodySmall, QFont::Normal, subtitle->font()));
            subtitle->setColor(scheme.onSurfaceVariant);
            // The width hint is ignored, so a long message is cut to the row's width and does not
            // widen the row.
            subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            subtitle->setFullTextTip(true);
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from passing on to the parent and makes this row the
        // receiver of the matching release.
        if (event->button() == Qt::LeftButton) {
            pressed_ = true;
            event->accept();
            return;
        }
        QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (pressed_ && event->button() == Qt::LeftButton) {
            // Cleared before pick(), because picking closes the sheet that holds this row; nothing
            // here touches the row after the pick.
            pressed_ = false;
            event->accept();
            // A press dragged off the row and released outside picks nothing, which lets the
            // member back out of a click.
            if (rect().contains(event->position().toPoint()))
                pick();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    static QColor blendedHover(const ColorScheme &scheme)
    {
        // The text colour at 8 percent opacity, so the tint follows the theme's light or dark
        // surface.
        QColor hover = scheme.onSurface;
        hover.setAlphaF(0.08f);
        return hover;
    }
    void pick()
    {
        if (onPick_)
            onPick_();
    }

    std::function<void()> onPick_;
    bool pressed_ = false;
};

// Builds the sheet's body without a parent, for the caller to hand to showBottomSheet(). Row i
// closes the sheet with the number i, so the rows must keep the order of `conversations`; sorting
// or filtering only here would send the embed to the wrong conversation. `window` is what the
// list's height is measured against.
QWidget *shareSheetContent(const QList<ChatConversation> &conversations, QWidget *window)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("shareToChatSheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 12);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 8, 20, 12);
    header->setSpacing(12);
    auto *icon = new QLabel(content);
    icon->setPixmap(Icons::pixmap(QStringLiteral("send"), 22, scheme.primary));
    header->addWidget(icon);
    QLabel *title =
        styledLabel(QStringLiteral("Share to Chat"), TextStyle::titleMedium, QFont::DemiBold, QColor(), content);
    title->setObjectName(QStringLiteral("shareSheetTitle"));
    header->addWidget(title, 1);
    layout->addLayout(header);
    layout->addWidget(new Divider(content));

    // In a window 800 pixels high the list may take 440 (800 * 0.55); beyond that it scrolls.
    auto *list = new CappedScrollArea(window, kListHeightShare, content);
    list->setObjectName(QStringLiteral("shareConversationList"));
    auto *rows = new QWidget(list);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(8, 4, 8, 4);
    rowsLayout->setSpacing(0);
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        // The sheet holds the rows by the time one can be picked.
        auto pick = [rows, index = int(i)] {
            if (BottomSheet *sheet = BottomSheet::of(rows))
                sheet->closeWith(index);
        };
        rowsLayout->addWidget(new ConversationRow(conversations.at(i), pick, rows));
    }
    list->setWidget(rows);
    // The rows sit on the sheet's own surface.
    list->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    layout->addWidget(list);
    return content;
}

} // namespace

QCoro::Task<void> showShareToChatSheet(QWidget *context, QPointer<ChatService> chat, SessionWork session,
                                       ChatEmbed embed)
{
    QPointer<QWidget> card(context);
    if (!card || !chat)
        co_return;
    // Taken once: later messages go to this window's host even if the card moved on.
    QPointer<SnackBarHost> snacks(SnackBarHost::ensure(context));

    // A local copy that is not refreshed while the sheet is open, so a picked index still means
    // the row the member saw even if the service's own list changes meanwhile.
    QList<ChatConversation> conversations = chat->conversations();
    // Only an empty list costs a trip to the server; otherwise the sheet opens at once with what
    // the service already holds.
    if (conversations.isEmpty()) {
        co_await chat->connectSocket(session);
        // The service can go away during each wait, so the pointer is tested before every further
        // call on it.
        if (chat)
            co_await chat->loadConversations(session);
        if (chat)
            co_await chat->loadUnread(session);
        // Checked before the empty-list message too, so a session that ended during the loading
        // shows neither a message nor a sheet.
        if (!card || !chat || !session.live())
            co_return;
        conversations = chat->conversations();
        if (conversations.isEmpty()) {
            if (snacks)
                snacks->show(QStringLiteral("No conversations available to share yet."));
            co_return;
        }
    }
    if (!card)
        co_return;

    BottomSheetOptions options;
    options.scrollControlled = true;
    options.showDragHandle = false;
    const QVariant picked = co_await showBottomSheet(card, shareSheetContent(conversations, card->window()), options);
    // An invalid value means the sheet closed without a pick. The service and session are checked
    // again because the sheet can stay open for any length of time.
    if (!picked.isValid() || !chat || !session.live())
        co_return;
    // Copied out of the list, so the id and title stay usable across the send.
    const ChatConversation target = conversations.at(picked.toInt());
    const QString title = target.displayTitle();
    QList<ChatEmbed> embeds;
    embeds.append(embed); // no braced list here: g++ 12 cannot keep one across a co_await
    co_await chat->sendMessage(session, target.id, embeds);
    // The send has been waited for by now, and the card may have gone meanwhile; then no message
    // is shown.
    if (card && snacks)
        snacks->show(QStringLiteral("Shared to ") + title);
}

} // namespace quorvel
