/*
 * Builds and runs one message row: a placeholder for a deleted message, or a column of author
 * line, bubble and footer, placed by who sent it. The constructor splits the content into link
 * addresses and remaining text and makes the widgets from that. Each resize limits the column's
 * width anew. The menu opens by secondary click, key or long press, each through showContextMenu,
 * and the choice comes back to triggerMenuAction. Reply, edit, delete and retry leave as signals
 * carrying the message; copying is done here.
 */
#include "widgets/chat/message_bubble.h"

#include "logic/chat_embeds.h"
#include "logic/chat_format.h"
#include "logic/embed_card_text.h"
#include "platform/clock.h"
#include "theme/app_theme.h"
#include "widgets/chat/bubble_parts.h"
#include "widgets/chat/embed_card.h"
#include "widgets/chat/mention_text.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/progress_indicators.h"
#include "widgets/kit/snack_bar.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Pixels left free on the side the bubble does not sit against.
constexpr int kFarSide = 48;
constexpr double kColumnShare = 0.78;

// Sizes in pixels, as the chat's other cards.
QFont sizedFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

// The format is fixed as plain text, because a label left to itself guesses from the content
// whether to read it as rich text.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// A null context is replaced by an empty one, so the methods below read context_ without testing
// it.
MessageBubble::MessageBubble(ChatMessage message, MessageBubbleOptions options,
                             std::shared_ptr<const ChatCardContext> context, QWidget *parent)
    : QWidget(parent)
    , message_(std::move(message))
    , options_(std::move(options))
    , context_(context ? std::move(context) : std::make_shared<const ChatCardContext>())
{
    setObjectName(QStringLiteral("MessageBubble"));
    // After this return column_ and body_ stay unset. Methods that also run for a deleted message
    // test for that or for message_.deleted.
    if (message_.deleted) {
        buildDeleted();
        return;
    }
    addresses_ = extractUrls(message_.content);
    // The links get cards of their own, so they are cut from the text. A message made of links
    // alone may leave nothing, and then no text widget is made.
    shownText_ = addresses_.isEmpty() ? message_.content.value_or(QString()) : stripUrlsFromText(message_.content);
    buildMessage();
}

QString MessageBubble::authorName() const { return quotedAuthorName(message_.authorId, options_.roster); }
QString MessageBubble::authorInitials() const { return nameInitials(authorName()); }
QString MessageBubble::shownText() const { return shownText_; }
QStringList MessageBubble::previewAddresses() const { return addresses_; }

QString MessageBubble::footerText() const
{
    if (message_.deleted)
        return QString();
    QString text = formatMessageTime(message_.createdAt, Clock::instance().now());
    if (message_.editedAt)
        text += QStringLiteral(" (edited)");
    return text;
}

QString MessageBubble::failureText() const
{
    if (message_.deleted || message_.sendState != MessageSendState::failed)
        return QString();
    return sendFailureText(message_);
}

// Marks a ping from someone else. A failed message is left out, so the error colours are not mixed
// with the highlight.
bool MessageBubble::isHighlighted() const
{
    return options_.isPing && !options_.isOwn && message_.sendState != MessageSendState::failed;
}

// A message still pending can be neither edited nor deleted, whatever the options allow.
// menuActions relies on both methods, so the menu follows.
bool MessageBubble::mayEdit() const { return options_.canEdit && !message_.isPending(); }
bool MessageBubble::mayDelete() const { return options_.canDelete && !message_.isPending(); }

void MessageBubble::buildDeleted()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    // Half opacity through the colour rather than an effect: a panel may hold many of these.
    QColor muted = AppTheme::current().scheme.onSurface;
    muted.setAlphaF(0.5);
    QLabel *label = plainLabel(QStringLiteral("[message deleted]"), sizedFont(font(), 14, QFont::Normal, true),
                               muted, this);
    label->setObjectName(QStringLiteral("deletedText"));
    row->addWidget(label, 0, options_.isOwn ? Qt::AlignRight : Qt::AlignLeft);
}

void MessageBubble::buildMessage()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *row = new QHBoxLayout(this);
    // An own message keeps 48 pixels free on the left, another member's on the right. A row with a
    // header gets 8 pixels above it and one without gets 2, which draws follow-up messages
    // together.
    row->setContentsMargins(options_.isOwn ? kFarSide : 0, options_.showHeader ? 8 : 2, options_.isOwn ? 0 : kFarSide, 2);
    row->setSpacing(0);

    // Must exist before the body and the footer are built, since both take it as their parent.
    column_ = new QWidget(this);
    auto *column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const Qt::Alignment side = options_.isOwn ? Qt::AlignRight : Qt::AlignLeft;
    if (!options_.isOwn && options_.showHeader) {
        // A member's chosen name: cut to the bubble's room, never widening the conversation.
        auto *author = new ElidedLabel(authorName(), 1, column_);
        author->setFont(sizedFont(font(), 12, QFont::DemiBold));
        author->setColor(scheme.primary);
        author->setFullTextTip(true);
        author->setObjectName(QStringLiteral("authorLine"));
        author->setContentsMargins(4, 0, 0, 2);
        column->addWidget(author, 0, side);
    }
    body_ = buildBubbleBody();
    column->addWidget(body_, 0, side);
    column->addWidget(buildFooter(), 0, side);

    // The stretch comes before an own column and after another member's, which pushes the two to
    // opposite sides.
    if (options_.isOwn) {
        row->addStretch(1);
        row->addWidget(column_, 0, Qt::AlignBottom);
    } else {
        // Without a header the avatar is still added, with empty initials, so follow-up messages
        // keep this place in the row.
        auto *avatar = new BubbleAvatar(options_.showHeader ? authorInitials() : QString(), this);
        row->addWidget(avatar, 0, Qt::AlignBottom);
        row->addSpacing(8);
        row->addWidget(column_, 0, Qt::AlignBottom);
        row->addStretch(1);
    }
}

// Chooses the colours from the message's state, then stacks the embed cards, the link previews and
// the remaining text in that order. Each of the three may be absent.
QWidget *MessageBubble::buildBubbleBody()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    const bool failed = message_.sendState == MessageSendState::failed;
    const bool highlighted = isHighlighted();
    BubbleLook look;
    // The first match wins: failed, then own, then highlighted. A failed own message is thus
    // filled with the error colour and not with its usual one.
    look.fill = failed ? scheme.errorContainer
                       : options_.isOwn ? scheme.primaryContainer
                       : highlighted    ? scheme.secondaryContainer
                                        : scheme.surfaceContainerHighest;
    const QColor textColor = options_.isOwn ? scheme.onPrimaryContainer
                             : highlighted  ? scheme.onSecondaryContainer
                                            : scheme.onSurface;
    const QColor mentionColor = highlighted ? scheme.secondary : scheme.primary;
    if (highlighted) {
        look.border = scheme.secondary;
        look.border.setAlphaF(0.7);
        look.borderWidth = 1.0;
        look.shadow = scheme.secondary;
        look.shadow.setAlphaF(0.14);
    } else {
        look.border = scheme.outlineVariant;
        look.border.setAlphaF(0.4);
        look.borderWidth = 0.5;
    }
    auto *frame = new BubbleFrame(look, column_);
    frame->setObjectName(QStringLiteral("bubbleBody"));
    // The keyboard's way to the message and its menu (Enter, Space, the Menu key or Shift+F10); a
    // click does not take the focus, the menu opens by a secondary click or a long press.
    frame->setFocusPolicy(Qt::TabFocus);
    auto *content = new QVBoxLayout(frame);
    content->setContentsMargins(frame->contentMargins());
    content->setSpacing(0);

    // The cards keep this callback. The guarded pointer turns it into a no-op once the bubble is
    // gone.
    const auto openReply = [self = QPointer<MessageBubble>(this)](const QString &id) {
        if (self)
            Q_EMIT self->openReplyRequested(id);
    };
    for (const ChatEmbed &embed : message_.embeds)
        content->addWidget(new EmbedCard(embed, context_, openReply, frame));
    for (const QString &address : addresses_)
        content->addWidget(buildLinkPreview(address, frame));
    if (!shownText_.isEmpty()) {
        auto *text = new MentionText(shownText_, textColor, mentionColor, frame);
        text->setFont(sizedFont(font(), 14));
        text->setObjectName(QStringLiteral("messageText"));
        content->addWidget(text);
    }
    return frame;
}

QWidget *MessageBubble::buildLinkPreview(const QString &address, QWidget *parent)
{
    // An address that can be turned into an embed gets the same card as an attached one, but with
    // an empty reply callback. Any other address gets a web preview.
    if (const auto local = localLinkEmbed(address))
        return new EmbedCard(*local, context_, {}, parent);
    // The preview card draws its frame to its edges; the gap below it, as below every card, is
    // the holder's.
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(new UrlPreviewCard(context_->previews, context_->images, address, context_->links, holder));
    return holder;
}

// Shows the time, then a spinner while sending, or the failure text after a failed send, with a
// retry button in front of it if a retry is allowed. In any other state the time stands alone.
QWidget *MessageBubble::buildFooter()
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    auto *footer = new QWidget(column_);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(4, 2, 4, 0);
    row->setSpacing(0);
    const QFont small = sizedFont(font(), 11);
    QLabel *time = plainLabel(footerText(), small, scheme.onSurfaceVariant, footer);
    time->setObjectName(QStringLiteral("footerTime"));
    row->addWidget(time);
    if (message_.sendState == MessageSendState::sending) {
        row->addSpacing(4);
        auto *spinner = new ProgressSpinner(10, footer);
        spinner->setObjectName(QStringLiteral("sendingSpinner"));
        row->addWidget(spinner);
    } else if (message_.sendState == MessageSendState::failed) {
        row->addSpacing(4);
        if (options_.canRetry) {
            auto *retry = new QToolButton(footer);
            retry->setObjectName(QStringLiteral("retryButton"));
            retry->setAutoRaise(true);
            retry->setIcon(Icons::icon(QStringLiteral("refresh"), scheme.error));
            retry->setIconSize(QSize(14, 14));
            retry->setToolTip(QStringLiteral("Retry"));
            retry->setCursor(Qt::PointingHandCursor);
            retry->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
            // The failure text beside it is the keyboard's stop for the same retry.
            retry->setFocusPolicy(Qt::NoFocus);
            connect(retry, &QToolButton::clicked, this, [this] { Q_EMIT retryRequested(message_); });
            row->addWidget(retry);
            row->addSpacing(2);
        }
        auto *failure = new FailureText(failureText(), options_.canRetry, footer);
        failure->setObjectName(QStringLiteral("failureText"));
        failure->setFont(small);
        failure->setColor(scheme.error);
        connect(failure, &FailureText::clicked, this, [this] { Q_EMIT retryRequested(message_); });
        if (options_.canRetry) {
            // A retry rebuilds this row at once: it runs after the key's delivery to the text ends.
            pressableByKeys(failure,
                            [this] { QTimer::singleShot(0, this, [this] { Q_EMIT retryRequested(message_); }); });
        }
        row->addWidget(failure, 1);
    }
    return footer;
}

void MessageBubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateColumnWidth();
}

// Limits the column to 78% of the row or of the window, whichever is narrower, but never below 120
// pixels. A row of 700 in a window of 600 gives 468; a window of 100 would give 78 and so gets
// 120. Without the window's width, a row laid out wider than the window could push its bubble out
// of sight.
void MessageBubble::updateColumnWidth()
{
    if (!column_)
        return;
    const QWidget *win = window();
    const int reference = win && win != this ? std::min(win->width(), width()) : width();
    const int cap = std::max(120, int(reference * kColumnShare));
    // Setting the limit only when it changes avoids needless layout work during a resize.
    if (column_->maximumWidth() != cap)
        column_->setMaximumWidth(cap);
}

// ---- Menu ----

QStringList MessageBubble::menuActions() const
{
    // The empty list also tells showContextMenu to open nothing.
    if (message_.deleted)
        return {};
    // These labels are also the keys triggerMenuAction compares with, so a changed wording must be
    // changed there too.
    QStringList actions{QStringLiteral("Reply")};
    if (mayEdit())
        actions << QStringLiteral("Edit");
    if (mayDelete())
        actions << QStringLiteral("Delete");
    actions << QStringLiteral("Copy Text");
    return actions;
}

void MessageBubble::triggerMenuAction(const QString &label)
{
    // The label is checked against what is allowed at this moment, not when the menu opened:
    // "Edit" does nothing if the message is pending by now.
    if (!menuActions().contains(label))
        return;
    if (label == QLatin1String("Reply"))
        Q_EMIT replyRequested(message_);
    else if (label == QLatin1String("Edit"))
        Q_EMIT editRequested(message_);
    else if (label == QLatin1String("Delete"))
        Q_EMIT deleteRequested(message_);
    else if (label == QLatin1String("Copy Text"))
        copyText();
}

void MessageBubble::copyText()
{
    // A message without content ends here with no notice. Otherwise the full content is copied,
    // including the links that were cut from the shown text.
    if (!message_.content)
        return;
    if (context_->links.copy)
        context_->links.copy(*message_.content);
    SnackBarHost::ensure(this)->show(QStringLiteral("Copied to clipboard"));
}

void MessageBubble::showContextMenu()
{
    const QStringList actions = menuActions();
    if (actions.isEmpty())
        return;
    // The choice arrives by callback, when the bubble may already be gone; the guarded pointer
    // then drops it.
    openBubbleMenu(this, actions, [self = QPointer<MessageBubble>(this)](const QString &label) {
        if (self)
            self->triggerMenuAction(label);
    });
}

void MessageBubble::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even for a deleted message, which has no menu, so the event does not travel on to
    // the parent.
    event->accept();
    showContextMenu();
}

void MessageBubble::keyPressEvent(QKeyEvent *event)
{
    // From the focused body: the keyboard's secondary click. Enter and Space too, as on every
    // other stop: the menu is all a message offers. Not from a card inside, whose keys are its own.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // The keypad flag was masked out above, so Enter on the number pad counts as a plain Enter.
    const bool press = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier
        && body_ && body_->hasFocus();
    const bool menuKey =
        (key == Qt::Key_Menu && mods == Qt::NoModifier) || (key == Qt::Key_F10 && mods == Qt::ShiftModifier);
    // On a deleted message these keys fall through to the base class, as any other key does.
    if ((menuKey || press) && !message_.deleted) {
        // Repeats of a held key are accepted as well, though they open nothing, so they do not
        // reach the parent.
        event->accept();
        // A key held down opens it once.
        if (!event->isAutoRepeat())
            showContextMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Starts the long press: unless the pointer moves away or the button is released within 500 ms,
// the timer opens the menu. Other buttons and deleted messages start nothing.
void MessageBubble::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || message_.deleted)
        return;
    // Made at the first press and then reused, so a row that is never pressed carries no timer.
    if (!longPress_) {
        longPress_ = new QTimer(this);
        longPress_->setSingleShot(true);
        longPress_->setInterval(500);
        // A child (a card) may take the release, so the button's state decides, not our release.
        connect(longPress_, &QTimer::timeout, this, [this] {
            if (QGuiApplication::mouseButtons() & Qt::LeftButton)
                showContextMenu();
        });
    }
    pressPos_ = event->position().toPoint();
    // Starting a timer that already runs restarts it, so each press gets its full 500 ms.
    longPress_->start();
}

void MessageBubble::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // Small tremors are allowed: 4 pixels across and 4 down add up to 8 and keep the press alive,
    // while 5 and 4 make 9 and cancel it.
    if (longPress_ && (event->position().toPoint() - pressPos_).manhattanLength() > 8)
        longPress_->stop();
}

void MessageBubble::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The timer exists only after a first left press, so a release may arrive without one.
    if (longPress_)
        longPress_->stop();
}

} // namespace quorvel
