/*
 * Shows one team of an event twice over: as a card in the list and as a sheet with its details.
 * The card holds a copy of the team, which the tab hands to showTeamDetail on a click. The sheet
 * leaves out what is not known about the team, and each of its two buttons closes it before
 * handing the team on, to the scouting form or to the share sheet. Those handlers run long after
 * showTeamDetail has returned, so they hold copies and guarded pointers instead of its reference
 * parameters.
 */
#include "screens/event/event_teams_detail.h"

#include "app/navigator.h"
#include "logic/event_team_list.h"
#include "logic/chat_embeds.h"
#include "screens/event/event_page_parts.h"
#include "widgets/kit/elided_label.h"
#include "widgets/chat/share_to_chat_sheet.h"
#include "services/chat_service.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The team number on the primary-container colour: a rounded square on cards, a circle in the
// sheet's header.
QLabel *numberBadge(qint64 teamNumber, TextStyle style, int size, int radius, QWidget *parent)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    QLabel *badge = styledLabel(QString::number(teamNumber), style, QFont::Bold, QColor(), parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(size, size);
    // A radius of half the size gives a circle, as 28 does for 56; 8 on 44 only rounds the
    // corners. The two colours fill %1 and %2 in a single call, and the radius then takes %3.
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                             .arg(cssColor(scheme.primaryContainer), cssColor(scheme.onPrimaryContainer))
                             .arg(radius));
    return badge;
}

} // namespace

// The team is copied, so the card can still answer for it after the list it came from has been
// replaced.
EventTeamCard::EventTeamCard(const EventTeam &team, QWidget *parent)
    : Card(parent)
    , team_(team)
{
    setObjectName(QStringLiteral("eventTeamCard"));
    setClickable(true);
    setProperty("teamNumber", team.teamNumber);
    body()->setContentsMargins(12, 10, 12, 10);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(numberBadge(team.teamNumber, TextStyle::labelSmall, 44, 8, this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Names from the event's records: cut to the card, never widening the list.
    ElidedLabel *title = cutLabel(team.nickname, TextStyle::titleMedium, QFont::Bold, QColor(), this);
    title->setObjectName(QStringLiteral("teamCardTitle"));
    texts->addWidget(title);
    const QString location = eventteams::locationText(team);
    // Without a location no second label is made, rather than an empty one that would still take
    // up a line.
    if (!location.isEmpty()) {
        ElidedLabel *subtitle = cutLabel(location, TextStyle::bodySmall, QFont::Normal,
                                         AppTheme::current().scheme.onSurfaceVariant, this);
        subtitle->setObjectName(QStringLiteral("teamCardSubtitle"));
        texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);

    auto *chevron = new QLabel(this);
    chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, AppTheme::current().scheme.onSurfaceVariant));
    row->addWidget(chevron);
    body()->addLayout(row);
}

// `context` is both the widget the sheet opens over and the one the share sheet is attached to
// later. A caller that passes a short-lived widget, such as a card, may lose it while the sheet is
// open, which is why the Mention handler guards it.
BottomSheet *showTeamDetail(QWidget *context, const EventTeam &team, Navigator &navigator, ChatService &chat)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    const QString location = eventteams::locationText(team);

    // Made without a parent and filled completely before BottomSheet::open is given it further
    // down.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("teamDetailSheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 20);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    QLabel *avatar = numberBadge(team.teamNumber, TextStyle::body, 56, 28, content);
    avatar->setObjectName(QStringLiteral("teamDetailAvatar"));
    header->addWidget(avatar, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    ElidedLabel *nickname = cutLabel(team.nickname, TextStyle::titleLarge, QFont::Bold, QColor(), content, 2);
    nickname->setObjectName(QStringLiteral("teamDetailNickname"));
    names->addWidget(nickname);
    // The full name is shown only when it adds something: a team whose full name equals its
    // nickname gets one line, not the same text twice.
    if (!team.nameFull.isEmpty() && team.nameFull != team.nickname) {
        auto *fullName = new ElidedLabel(team.nameFull, 2, content);
        fullName->setObjectName(QStringLiteral("teamDetailNameFull"));
        fullName->setFont(textFont(TextStyle::bodySmall, QFont::Normal, fullName->font()));
        fullName->setColor(scheme.onSurfaceVariant);
        names->addWidget(fullName);
    }
    // Takes up the spare height below the names, so that they stay level with the top of the
    // avatar when they are shorter than it.
    names->addStretch(1);
    header->addLayout(names, 1);
    layout->addLayout(header);
    layout->addSpacing(8);

    // Each row is added only when its value is known, so a team with nothing but a location gets a
    // single row. The rookie year is an optional and must be tested before it is read.
    if (!location.isEmpty())
        layout->addWidget(new DetailRow(QStringLiteral("location_on"), QStringLiteral("Location"), location, content));
    if (team.rookieYear)
        layout->addWidget(new DetailRow(QStringLiteral("calendar_today"), QStringLiteral("Rookie Yr"),
                                        QString::number(*team.rookieYear), content));
    if (!team.robotName.isEmpty())
        layout->addWidget(new DetailRow(QStringLiteral("smart_toy"), QStringLiteral("Robot"), team.robotName, content));
    if (!team.website.isEmpty())
        layout->addWidget(new DetailRow(QStringLiteral("language"), QStringLiteral("Website"), team.website, content));
    layout->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton *pit = makeButton(QStringLiteral("Pit Report"), ButtonVariant::filled, content);
    pit->setObjectName(QStringLiteral("teamPitReportButton"));
    pit->setIcon(Icons::icon(QStringLiteral("build"), scheme.onPrimary));
    QPushButton *mention = makeButton(QStringLiteral("Mention"), ButtonVariant::outlined, content);
    mention->setObjectName(QStringLiteral("teamMentionButton"));
    mention->setIcon(Icons::icon(QStringLiteral("chat_bubble_outline"), scheme.primary));
    buttons->addWidget(pit, 1);
    buttons->addWidget(mention, 1);
    layout->addLayout(buttons);

    BottomSheetOptions options;
    options.scrollControlled = true;
    BottomSheet *sheet = BottomSheet::open(context, content, options);

    // The navigator comes in as a reference but is used on a later click, so it is guarded in case
    // it is gone by then.
    QPointer<Navigator> target(&navigator);
    // The sheet is the connection's context, which ends the connection along with the sheet. The
    // team is captured by value because the caller's reference may belong to a card that a rebuild
    // has since deleted.
    QObject::connect(pit, &QPushButton::clicked, sheet, [sheet, team, target] {
        sheet->closeWith();
        if (target)
            addToPitReports(team, *target);
    });
    // The share sheet attaches to the card that opened this one; it does nothing once that is gone.
    QPointer<QWidget> card(context);
    QPointer<ChatService> chatGuard(&chat);
    QObject::connect(mention, &QPushButton::clicked, sheet, [sheet, team, card, chatGuard] {
        sheet->closeWith();
        // The session is asked for at the click and not when the sheet opens, so a change made in
        // between is taken into account.
        if (chatGuard)
            showShareToChatSheet(card.data(), chatGuard, chatGuard->sessionNow(), teamShareEmbed(team));
    });
    return sheet;
}

void addToPitReports(const EventTeam &team, Navigator &navigator)
{
    // Only the team's number travels, as text. The optional second argument stays empty, and the
    // last one picks the pit form.
    navigator.navigateToScoutingForm(QString::number(team.teamNumber), std::nullopt, true);
}

} // namespace quorvel
