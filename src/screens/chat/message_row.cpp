#include "screens/chat/message_row.h"

#include "logic/chat_embeds.h"
#include "logic/chat_format.h"
#include "platform/clock.h"
#include "theme/app_theme.h"
#include "widgets/chat/chat_date_separator.h"
#include "widgets/kit/text_style.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A plain bubble: author, text, the titles of its attachments, time and state; its menu holds the
// actions the panel allows.
class PlainBubble : public QWidget {
public:
    PlainBubble(const MessageRowModel &row, const QList<RosterMember> &roster, const MessageRowActions &actions,
                QWidget *parent)
        : QWidget(parent), message_(row.message), actions_(actions)
    {
        const ColorScheme &s = AppTheme::current().scheme;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, row.showAuthor ? 6 : 1, 0, 1);
        column->setSpacing(2);
        if (row.showAuthor && !message_.deleted)
            column->addWidget(styledLabel(quotedAuthorName(message_.authorId, roster), TextStyle::labelSmall,
                                          QFont::DemiBold, s.primary, this),
                              0, row.own ? Qt::AlignRight : Qt::AlignLeft);
        QStringList lines;
        if (message_.deleted) {
            lines << QStringLiteral("[message deleted]");
        } else {
            for (const ChatEmbed &e : message_.embeds)
                lines << QStringLiteral("[") + e.displayTitle() + QStringLiteral("]");
            if (message_.content && !message_.content->isEmpty())
                lines << *message_.content;
        }
        auto *body = styledLabel(lines.join(QLatin1Char('\n')), TextStyle::body, QFont::Normal, QColor(), this);
        body->setObjectName(QStringLiteral("bubbleText"));
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->setAttribute(Qt::WA_StyledBackground);
        const QColor bg = row.own ? s.primaryContainer : (row.ping ? s.tertiaryContainer : s.surfaceContainerHigh);
        body->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px; padding: 8px 12px;").arg(bg.name()));
        column->addWidget(body, 0, row.own ? Qt::AlignRight : Qt::AlignLeft);
        QString footer = formatMessageTime(message_.createdAt, Clock::instance().now());
        if (message_.editedAt)
            footer += QStringLiteral(" (edited)");
        if (message_.sendState == MessageSendState::sending)
            footer += QStringLiteral(" · Sending...");
        auto *foot = new QHBoxLayout;
        foot->setSpacing(6);
        if (row.own)
            foot->addStretch(1);
        if (message_.sendState == MessageSendState::failed)
            footer = QStringLiteral("Failed to send");
        foot->addWidget(styledLabel(footer, TextStyle::labelSmall, QFont::Normal,
                                    message_.sendState == MessageSendState::failed ? s.error : s.onSurfaceVariant, this));
        if (message_.sendState == MessageSendState::failed && actions_.retry) {
            auto *retry = new QPushButton(QStringLiteral("Retry"), this);
            retry->setObjectName(QStringLiteral("retryButton"));
            connect(retry, &QPushButton::clicked, this, [this] { actions_.retry(message_); });
            foot->addWidget(retry);
        }
        if (!row.own)
            foot->addStretch(1);
        column->addLayout(foot);
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (message_.deleted)
            return;
        QMenu menu(this);
        if (actions_.reply)
            menu.addAction(QStringLiteral("Reply"), this, [this] { actions_.reply(message_); });
        if (actions_.edit)
            menu.addAction(QStringLiteral("Edit"), this, [this] { actions_.edit(message_); });
        if (actions_.remove)
            menu.addAction(QStringLiteral("Delete"), this, [this] { actions_.remove(message_); });
        menu.exec(event->globalPos());
    }

private:
    ChatMessage message_;
    MessageRowActions actions_;
};

} // namespace

QWidget *buildMessageRow(const MessageRowModel &row, const QList<RosterMember> &roster,
                         const MessageRowActions &actions, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("messageRow"));
    w->setProperty("messageId", row.message.id);
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (row.daySeparator)
        column->addWidget(new ChatDateSeparator(row.message.createdAt, Clock::instance().now(), w));
    column->addWidget(new PlainBubble(row, roster, actions, w));
    return w;
}

} // namespace quorvel
