/*
 * Shows one teammate as a row and turns mouse, keyboard and check box input into the same tapped
 * signal with the member's id. The row does not decide whether it is chosen: whoever listens to
 * the signal does, and calls setChecked to show the outcome. Colours are read from the theme once,
 * when the row is made.
 */
#include "screens/chat/new_chat_sheet_rows.h"

#include "logic/new_chat.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/keyboard_focus.h"
#include "widgets/kit/row_arrows.h"
#include "widgets/kit/text_style.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kAvatar = 40;

} // namespace

MemberPickRow::MemberPickRow(const RosterMember &member, bool withCheckBox, QWidget *parent)
    : QFrame(parent)
    , userId_(member.id)
    , label_(newchat::memberLabel(member))
{
    const ColorScheme &s = AppTheme::current().scheme;
    setObjectName(QStringLiteral("memberPickRow"));
    setProperty("userId", userId_);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The row is the stop, with its ring: its box only shows the choice, so a key ticks it where
    // the ring is, and the ring stays there.
    pressableByKeys(this, [this] { Q_EMIT tapped(userId_); });
    rowsWalkedByArrows(this);
    QColor hover = s.onSurface;
    hover.setAlphaF(0.08f);
    // The selector names the row itself, so the labels inside it do not pick up the hover and
    // focus tint.
    setStyleSheet(QStringLiteral("#memberPickRow { border-radius: 12px; }"
                                 " #memberPickRow:hover, #memberPickRow:focus { background: %1; }")
                      .arg(cssColor(hover)));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(14);
    auto *avatar = new QLabel(newchat::avatarLetter(label_), this);
    avatar->setObjectName(QStringLiteral("memberPickAvatar"));
    // By default QLabel guesses whether its text is markup; names are shown as typed.
    avatar->setTextFormat(Qt::PlainText);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(kAvatar, kAvatar);
    // Half the side as radius, 40 / 2 = 20, makes the square label a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-weight: 600;")
                              .arg(cssColor(s.primaryContainer), cssColor(s.onPrimaryContainer))
                              .arg(kAvatar / 2));
    row->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Names are the members' own: cut to the row, never widening the sheet.
    ElidedLabel *name = cutLabel(label_, TextStyle::body, QFont::Medium, QColor(), this);
    name->setObjectName(QStringLiteral("memberPickLabel"));
    texts->addWidget(name);
    if (const auto subtitle = newchat::memberSubtitle(member)) {
        ElidedLabel *sub = cutLabel(*subtitle, TextStyle::bodySmall, QFont::Normal, s.onSurfaceVariant, this);
        sub->setObjectName(QStringLiteral("memberPickSubtitle"));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);

    if (withCheckBox) {
        check_ = new QCheckBox(this);
        check_->setObjectName(QStringLiteral("memberPickCheck"));
        check_->setFocusPolicy(Qt::NoFocus);
        check_->setAccessibleName(label_);
        // The box has already flipped itself when clicked arrives, so flipping it back restores
        // the old state before the tap is reported. An unticked box goes to ticked, back to
        // unticked, and is ticked again only if the listener calls setChecked(true).
        connect(check_, &QCheckBox::clicked, this, [this] {
            // The sheet decides; the box shows what it decided.
            check_->setChecked(!check_->isChecked());
            Q_EMIT tapped(userId_);
        });
        row->addWidget(check_);
    } else {
        auto *chevron = new QLabel(this);
        chevron->setObjectName(QStringLiteral("memberPickChevron"));
        chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 22, s.onSurfaceVariant));
        row->addWidget(chevron);
    }
}

// Does nothing in a row made without a check box.
void MemberPickRow::setChecked(bool checked)
{
    if (check_)
        check_->setChecked(checked);
}

// Accepting the left press makes this row the receiver of the matching release. Other buttons go
// to the base class.
void MemberPickRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

// A tap needs both the press and the release on the row; dragging off before letting go, say to x
// = -3, cancels it. pressed_ is cleared either way, and before the signal, because the listener
// may close the sheet; no member is touched after it.
void MemberPickRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            Q_EMIT tapped(userId_);
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace quorvel
