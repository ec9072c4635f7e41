#include "widgets/chat/compose_bar.h"

#include "logic/chat_panel.h"
#include "theme/app_theme.h"
#include "widgets/chat/compose_field.h"
#include "widgets/chat/mention_picker.h"
#include "widgets/kit/chip.h"
#include "widgets/kit/discard.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tab_order.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/scouting/flow_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QToolButton *iconButton(const QString &icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(Icons::icon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// In the platform's own key names ("Ctrl+Return"; the Command key on a Mac).
QString keysHint(bool editing)
{
    const QString send = QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText);
    const QString line = QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
    return (editing ? QStringLiteral("%1 saves · %2 adds a line") : QStringLiteral("%1 sends · %2 adds a line"))
        .arg(send, line);
}

} // namespace

ComposeBar::ComposeBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("composeBar"));
    const ColorScheme &s = AppTheme::current().scheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("editBanner"));
    QColor bannerColor = s.primaryContainer;
    bannerColor.setAlphaF(0.3);
    banner_->setAttribute(Qt::WA_StyledBackground);
    banner_->setStyleSheet(
        QStringLiteral("#editBanner { background: %1; border-radius: 8px; }").arg(bannerColor.name(QColor::HexArgb)));
    auto *bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(10, 4, 4, 4);
    auto *editIcon = new QLabel(banner_);
    editIcon->setPixmap(Icons::pixmap(QStringLiteral("edit"), 16, s.primary));
    bannerRow->addWidget(editIcon);
    auto *editing =
        styledLabel(QStringLiteral("Editing message"), TextStyle::bodySmall, QFont::Normal, QColor(), banner_);
    QFont bf = editing->font();
    bf.setPixelSize(13);
    editing->setFont(bf);
    bannerRow->addWidget(editing, 1);
    auto *cancel =
        iconButton(QStringLiteral("close"), QStringLiteral("Cancel edit"), QStringLiteral("cancelEdit"), banner_);
    cancel->setIconSize(QSize(16, 16));
    connect(cancel, &QToolButton::clicked, this, [this] { cancelEdit(this); });
    bannerRow->addWidget(cancel);
    column->addWidget(banner_);

    chipBox_ = new QWidget(this);
    chipLayout_ = new FlowLayout(chipBox_, 6, 4);
    chipLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chipBox_);

    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    attach_ = iconButton(QStringLiteral("add_circle_outline"), QStringLiteral("Attach"), QStringLiteral("attachButton"),
                         this);
    connect(attach_, &QToolButton::clicked, this, &ComposeBar::attachRequested);
    row->addWidget(attach_, 0, Qt::AlignBottom);
    ping_ = iconButton(QStringLiteral("alternate_email"), QStringLiteral("Ping teammate"), QStringLiteral("pingButton"),
                       this);
    connect(ping_, &QToolButton::clicked, this, &ComposeBar::showMentionPicker);
    row->addWidget(ping_, 0, Qt::AlignBottom);

    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(0);
    field_ = new ComposeField(composeMaxChars, this);
    field_->setPlaceholderText(QStringLiteral("Type a message..."));
    // One line is 36 px tall with this padding: the corners of radius 18 round it into a pill (a
    // radius past half the height is not drawn at all).
    field_->setStyleSheet(QStringLiteral("#composeField { background: %1; border: none; border-radius: 18px;"
                                         " padding: 7px 10px; }")
                              .arg(s.surfaceContainerHighest.name()));
    fieldColumn->addWidget(field_);
    counter_ = styledLabel(QString(), TextStyle::labelSmall, QFont::Normal, s.onSurfaceVariant, this);
    counter_->setObjectName(QStringLiteral("composeCounter"));
    counter_->setAlignment(Qt::AlignRight);
    fieldColumn->addWidget(counter_);
    row->addLayout(fieldColumn, 1);
    row->addSpacing(4);
    send_ = iconButton(QStringLiteral("send"), QStringLiteral("Send"), QStringLiteral("sendButton"), this);
    connect(send_, &QToolButton::clicked, this, [this] { send(); });
    row->addWidget(send_, 0, Qt::AlignBottom);
    column->addLayout(row);
    // Return starts a line here, unlike in most fields: the bar says which keys send.
    hint_ = cutLabel(QString(), TextStyle::labelSmall, QFont::Normal, s.onSurfaceVariant, this);
    hint_->setObjectName(QStringLiteral("composeHint"));
    hint_->setContentsMargins(8, 0, 8, 0);
    column->addWidget(hint_);

    connect(field_, &ComposeField::edited, this, [this] {
        Q_EMIT typing();
        refresh();
    });
    connect(field_, &ComposeField::submitRequested, this, [this] { send(); });
    new TypedChanges(this, QStringLiteral("the edited message"),
                     [this] { return isEditing() && text() != editStart_; });
    refresh();
}

void ComposeBar::setPendingEmbeds(const QList<ChatEmbed> &embeds)
{
    if (embeds == embeds_)
        return;
    embeds_ = embeds;
    rebuildChips();
    refresh();
}

void ComposeBar::rebuildChips()
{
    // Later, not now: the rebuild may come from a key or a click on one of the old chips.
    for (Chip *chip : std::as_const(chips_)) {
        chipLayout_->removeWidget(chip);
        discard(chip);
    }
    chips_.clear();
    for (int i = 0; i < embeds_.size(); ++i) {
        auto *chip = new Chip(embeds_.at(i).displayTitle(), QString(), chipBox_);
        chip->setSelectable(false);
        chip->setCloseable(true);
        QFont f = chip->font();
        f.setPixelSize(12);
        chip->setFont(f);
        connect(chip, &Chip::closeClicked, this, [this, i] { Q_EMIT removeEmbedRequested(i); });
        chipLayout_->addWidget(chip);
        chips_.append(chip);
    }
    chipBox_->setVisible(!chips_.isEmpty());
    // Made after the bar, the chips would come last in the window's Tab order.
    keepTabOrder(chipBox_);
}

void ComposeBar::setEditing(const std::optional<QString> &messageId, const QString &text)
{
    if (messageId == editingId_)
        return;
    editingId_ = messageId;
    editStart_ = messageId ? text : QString();
    // Starting an edit replaces the unsent text; ending one leaves the field empty.
    field_->setTextQuietly(editStart_);
    field_->setPlaceholderText(messageId ? QStringLiteral("Edit message...") : QStringLiteral("Type a message..."));
    refresh();
    // The member chose Edit to type: the caret waits at the end of the message's text.
    if (messageId)
        field_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> ComposeBar::cancelEdit(QPointer<ComposeBar> self)
{
    QPointer<QWidget> guarded = self.data();
    QPointer<QWidget> field = self->field_;
    const bool discard = co_await mayDiscard(guarded, field);
    if (discard && self && self->isEditing())
        Q_EMIT self->cancelEditRequested();
}

void ComposeBar::setCanAttach(bool canAttach)
{
    canAttach_ = canAttach;
    refresh();
}

void ComposeBar::setRoster(const QList<RosterMember> &roster)
{
    roster_ = roster;
    refresh();
}

QString ComposeBar::text() const { return field_->toPlainText(); }

bool ComposeBar::canSend() const { return composeCanSend(text(), int(embeds_.size()), sending_); }

QString ComposeBar::counterText() const
{
    const std::optional<int> left = composeCharactersLeft(field_->length());
    return left ? QString::number(*left) : QString();
}

void ComposeBar::refresh()
{
    const bool editing = isEditing();
    banner_->setVisible(editing);
    attach_->setVisible(canAttach_ && !editing);
    ping_->setVisible(!editing && !roster_.isEmpty());
    const QString hint = keysHint(editing);
    hint_->setText(hint);
    field_->setAccessibleDescription(hint);
    const QString counter = counterText();
    counter_->setText(counter);
    counter_->setVisible(!counter.isEmpty());
    const bool can = canSend();
    const ColorScheme &s = AppTheme::current().scheme;
    const QString icon = editing ? QStringLiteral("check") : QStringLiteral("send");
    send_->setIcon(Icons::icon(icon, can ? s.primary : s.outline));
    send_->setToolTip(editing ? QStringLiteral("Save Edit") : QStringLiteral("Send"));
    send_->setEnabled(can);
}

QCoro::Task<void> ComposeBar::send()
{
    if (!canSend() || !onSend)
        co_return;
    const QString text = field_->toPlainText().trimmed();
    const bool editing = isEditing();
    sending_ = true;
    // A new message leaves the field at once; an edit keeps its text until it is saved.
    if (!editing)
        field_->setTextQuietly(QString());
    // Sent by keyboard from the button, which now has nothing to send: the member types on.
    if (send_->hasFocus())
        field_->setFocus(Qt::OtherFocusReason);
    refresh();
    QPointer<ComposeBar> self(this);
    std::function<QCoro::Task<void>(QString)> action = onSend;
    try {
        co_await action(text);
    } catch (const std::exception &e) {
        qWarning() << "ComposeBar: the send failed:" << e.what();
    }
    if (!self)
        co_return;
    sending_ = false;
    refresh();
}

void ComposeBar::insertMentionToken(const QString &token)
{
    QTextCursor c = field_->textCursor();
    const MentionInsertion result = insertMention(field_->toPlainText(), c.selectionStart(), c.selectionEnd(), token);
    if (result.text == field_->toPlainText())
        return;
    field_->setTextQuietly(result.text, result.caret);
    field_->setFocus();
    refresh();
}

void ComposeBar::showMentionPicker()
{
    if (roster_.isEmpty())
        return;
    openMentionPicker(this, roster_, [self = QPointer<ComposeBar>(this)](const QString &token) {
        if (self)
            self->insertMentionToken(token);
    });
}

void ComposeBar::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = AppTheme::current().scheme;
    QPainter p(this);
    p.fillRect(rect(), s.surface);
    QPen pen(s.outlineVariant);
    pen.setWidthF(0.5);
    p.setPen(pen);
    p.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
}

} // namespace quorvel
