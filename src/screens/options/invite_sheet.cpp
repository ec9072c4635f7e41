/*
 * Builds the content of a bottom sheet that shows a team's join code and join link and passes them
 * on. open() wraps a new InviteSheet in a BottomSheet; the constructor derives the link from the
 * code, lays out the widgets and connects the two buttons. The copy button works with the bare
 * link, while the share button offers a subject and a text made from the team name, code and link.
 * Both handlers test share_ before using it, because the sheet does not own the service and it may
 * be gone by the time of a click.
 */
#include "screens/options/invite_sheet.h"

#include "logic/team_invite.h"
#include "platform/share_service.h"
#include "services/deep_link_service.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

// link_ is computed from the member code_, not from the parameter, which has already been moved
// from at that point. This works because the class declares code_ before link_ and members are
// initialised in declaration order; declaring link_ first would read code_ before it is
// constructed.
InviteSheet::InviteSheet(QString code, QString teamName, ShareService *share, QWidget *parent)
    : QWidget(parent)
    , code_(std::move(code))
    , teamName_(std::move(teamName))
    , link_(joinLink(DeepLinkService::webHost(), code_))
    , share_(share)
{
    setObjectName(QStringLiteral("inviteSheet"));
    const ColorScheme &s = AppTheme::current().scheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 20);
    column->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(Icons::pixmap(QStringLiteral("person_add"), 44, s.primary));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel *heading = styledLabel(QStringLiteral("Invite Teammates"), TextStyle::titleLarge, QFont::Bold);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // It names the team: a long word of its name wraps inside the sheet.
    ElidedLabel *intro = cutLabel(QStringLiteral("Share the link or code below to invite people to ") + teamName_ +
                                      QStringLiteral("."),
                                  TextStyle::body, QFont::Normal, s.onSurfaceVariant, nullptr, ElidedLabel::kAllLines);
    intro->setObjectName(QStringLiteral("inviteIntro"));
    intro->setAlignment(Qt::AlignHCenter);
    column->addWidget(intro);

    QLabel *codeBox = styledLabel(code_, TextStyle::titleLarge, QFont::Bold, s.onPrimaryContainer);
    codeBox->setObjectName(QStringLiteral("inviteCode"));
    // The code is enlarged from the label's own font: 20 points would become 26, with 6 pixels of
    // extra spacing between characters. The Monospace hint lets Qt choose another fixed-width font
    // where the named family is not installed.
    QFont mono = codeBox->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(mono.pointSizeF() * 1.3);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    codeBox->setFont(mono);
    codeBox->setAlignment(Qt::AlignCenter);
    codeBox->setStyleSheet(
        QStringLiteral("QLabel{background:%1;border-radius:12px;padding:12px;}").arg(s.primaryContainer.name()));
    column->addWidget(codeBox);

    auto *linkBox = new QFrame;
    linkBox->setObjectName(QStringLiteral("inviteLinkBox"));
    // The selector uses the object name so that the border stays off the labels inside the box:
    // QLabel derives from QFrame, so a QFrame type selector would frame them too.
    linkBox->setStyleSheet(QStringLiteral("#inviteLinkBox{border:1px solid %1;border-radius:10px;}").arg(s.outlineVariant.name()));
    auto *linkRow = new QHBoxLayout(linkBox);
    linkRow->setContentsMargins(12, 8, 12, 8);
    auto *linkIcon = new QLabel;
    linkIcon->setPixmap(Icons::pixmap(QStringLiteral("link"), 18, s.onSurfaceVariant));
    linkRow->addWidget(linkIcon);
    auto *linkText = new ElidedLabel(link_, 1);
    linkText->setObjectName(QStringLiteral("inviteLink"));
    linkText->setFullTextTip(true);
    QFont small = textFont(TextStyle::bodySmall);
    small.setFamily(QStringLiteral("DejaVu Sans Mono"));
    small.setStyleHint(QFont::Monospace);
    linkText->setFont(small);
    linkRow->addWidget(linkText, 1);
    column->addWidget(linkBox);

    auto *buttons = new QHBoxLayout;
    copy_ = makeButton(QStringLiteral("Copy Link"), ButtonVariant::outlined);
    copy_->setObjectName(QStringLiteral("inviteCopyLink"));
    copy_->setIcon(Icons::icon(QStringLiteral("content_copy"), s.primary));
    shareButton_ = makeButton(QStringLiteral("Share"), ButtonVariant::filled);
    shareButton_->setObjectName(QStringLiteral("inviteShare"));
    shareButton_->setIcon(Icons::icon(QStringLiteral("share"), s.onPrimary));
    buttons->addWidget(copy_, 1);
    buttons->addWidget(shareButton_, 1);
    column->addLayout(buttons);
    QLabel *foot = styledLabel(QStringLiteral("Tapping the link auto-joins. Without the app it opens the web page."),
                               TextStyle::labelSmall, QFont::Normal, s.onSurfaceVariant);
    foot->setAlignment(Qt::AlignCenter);
    foot->setWordWrap(true);
    column->addWidget(foot);

    connect(copy_, &QPushButton::clicked, this, [this] {
        if (share_)
            share_->copyText(link_);
        SnackBarHost::ensure(this)->show(QStringLiteral("Link copied!"));
    });
    // A true result from share() ends the handler without a message. A false one copies the same
    // string that was offered to share(), so the fallback carries the whole invitation and not
    // just the link. Without a service the click does nothing.
    connect(shareButton_, &QPushButton::clicked, this, [this] {
        if (share_ && !share_->share(subject(), text())) {
            // Nothing took the hand-off: the link is on the clipboard instead.
            share_->copyText(text());
            SnackBarHost::ensure(this)->show(QStringLiteral("Invitation copied to the clipboard"));
        }
    });
}

// Both strings are taken by value and moved through to the members, so later changes to the
// caller's strings do not reach an open sheet.
BottomSheet *InviteSheet::open(QWidget *anyWidget, QString code, QString teamName, ShareService *share)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    return BottomSheet::open(anyWidget, new InviteSheet(std::move(code), std::move(teamName), share), options);
}

QString InviteSheet::subject() const { return inviteSubject(teamName_); }

QString InviteSheet::text() const { return inviteText(teamName_, code_, link_); }

} // namespace quorvel
