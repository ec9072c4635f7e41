/*
 * Builds one clickable team card and later updates it in place. The constructor makes the labels,
 * and setTeam then touches only what differs from the values the card holds; both leave the role
 * and "You" pills to setPills, which creates, rewrites or deletes them. Fonts and the arrow
 * picture are shared by the cards, so building many of them stays cheap.
 */
#include "screens/analytics/teams_tab.h"

#include "logic/analytics_overview.h"
#include "screens/analytics/team_detail_sheet.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The fonts are worked out by the member initialisers, so making a new CardFonts is all it takes
// to derive the four of them again.
struct CardFonts {
    QFont badge = textFont(TextStyle::labelSmall, QFont::Bold);
    QFont title = textFont(TextStyle::titleMedium, QFont::Bold);
    QFont pill = textFont(TextStyle::labelSmall, QFont::DemiBold);
    QFont subtitle = textFont(TextStyle::bodySmall);
};

// Made once per application font.
const CardFonts &fonts()
{
    static QFont base;
    static CardFonts made;
    // A default QFont is the application's current font, so a change of it is noticed at the next
    // call and the set is made anew. Labels that already exist keep the font they were given.
    if (!(base == QFont())) {
        base = QFont();
        made = CardFonts();
    }
    return made;
}

QLabel *plainLabel(const QString &text, const QString &name, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Otherwise QLabel would guess the format, and a text that looks like markup would be rendered
    // as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// What reports say (a team number, a drivetrain typed in the pit) is cut to the card.
ElidedLabel *cutText(const QString &text, const QString &name, const QFont &font, QWidget *parent)
{
    auto *label = new ElidedLabel(text, 1, parent);
    label->setObjectName(name);
    label->setFont(font);
    label->setFullTextTip(true);
    return label;
}

QString rankText(qsizetype rank) { return QStringLiteral("#") + QString::number(rank); }
QString titleText(const TeamStats &stats) { return QStringLiteral("Team ") + stats.teamNumber; }

} // namespace

TeamListCard::TeamListCard(const TeamStats &stats, qsizetype rank, bool isMine, QWidget *parent)
    : Card(parent)
    , stats_(stats)
    , rank_(rank)
    , isMine_(isMine)
{
    // The looks come from the Teams tab's one style sheet (keyed on object names): sixty cards
    // with style sheets of their own cost several times as much to build.
    setObjectName(QStringLiteral("teamListCard"));
    setClickable(true);
    setProperty("mine", isMine);
    body()->setContentsMargins(12, 10, 12, 10);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    badge_ = plainLabel(rankText(rank), QStringLiteral("rankBadge"), fonts().badge, this);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(40, 40);
    row->addWidget(badge_);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Kept as a member because setPills inserts into it later. The title is item 0 and the stretch
    // stays last, with the pills between them.
    firstRow_ = new QHBoxLayout;
    firstRow_->setSpacing(6);
    title_ = cutText(titleText(stats), QStringLiteral("teamCardTitle"), fonts().title, this);
    firstRow_->addWidget(title_);
    firstRow_->addStretch(1);
    // The first call creates the pills. It reads rolePill_ and youPill_, so both must be null by
    // now.
    setPills(stats.preferredRole, isMine);
    texts->addLayout(firstRow_);
    subtitle_ = cutText(analytics::teamCardSubtitle(stats), QStringLiteral("teamCardSubtitle"), fonts().subtitle, this);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);

    auto *chevron = new QLabel(this);
    static QPixmap arrow;
    static QRgb arrowColour = 0;
    const QColor muted = AppTheme::current().scheme.onSurfaceVariant;
    // The arrow is drawn for the first card and again only when the theme's colour has changed.
    if (arrow.isNull() || arrowColour != muted.rgba()) {
        arrow = Icons::pixmap(QStringLiteral("chevron_right"), 20, muted);
        arrowColour = muted.rgba();
    }
    chevron->setPixmap(arrow);
    row->addWidget(chevron);
    body()->addLayout(row);

    // Reads the members at the tap, so a card updated in place opens its newest figures.
    connect(this, &Card::clicked, this, [this] { showTeamDetail(this, stats_, rank_, isMine_); });
}

// Compares with the stored values, changes the labels that differ, and stores the new values last.
// Assigning the members earlier would make the comparisons find no difference and leave old text
// on the card.
void TeamListCard::setTeam(const TeamStats &stats, qsizetype rank, bool isMine)
{
    if (stats == stats_ && rank == rank_ && isMine == isMine_)
        return;
    if (rank != rank_)
        badge_->setText(rankText(rank));
    if (stats.teamNumber != stats_.teamNumber)
        title_->setText(titleText(stats));
    // The subtitle is put together from the statistics, so the finished texts are compared rather
    // than the fields behind it.
    const QString subtitle = analytics::teamCardSubtitle(stats);
    if (subtitle != subtitle_->text())
        subtitle_->setText(subtitle);
    setPills(stats.preferredRole, isMine);
    if (isMine != isMine_) {
        setProperty("mine", isMine);
        // Qt does not re-evaluate style sheet rules when a property changes, so the card would
        // keep its former look without this.
        repolish(this);
    }
    stats_ = stats;
    rank_ = rank;
    isMine_ = isMine;
}

// Can be called any number of times: each pill is made, changed, removed or left alone by
// comparing what is wanted with what exists.
void TeamListCard::setPills(const QString &role, bool isMine)
{
    // A pill that is not wanted does not exist (rather than hiding), as when the card was made.
    const auto add = [this](const QString &text, const QString &name, int at) {
        QLabel *label = plainLabel(text, name, fonts().pill, this);
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        firstRow_->insertWidget(at, label);
        // A child added to a card already on screen starts hidden. During construction this opens
        // nothing, as the label has the card as its parent.
        label->show();
        return label;
    };
    const QString roleText = role.isEmpty() ? QString() : analytics::capitalised(role);
    if (roleText.isEmpty()) {
        // Deleting the label also takes it out of the row. The pointer is cleared so that a later
        // call makes a new pill.
        delete rolePill_;
        rolePill_ = nullptr;
    } else if (!rolePill_) {
        rolePill_ = add(roleText, QStringLiteral("rolePill"), 1);
    } else if (rolePill_->text() != roleText) {
        rolePill_->setText(roleText);
    }
    if (!isMine) {
        delete youPill_;
        youPill_ = nullptr;
    } else if (!youPill_) {
        // The role pill is settled first because this position depends on it: 2 after title and
        // role, 1 without a role. A role pill that arrives later goes in at 1 and pushes this one
        // along.
        youPill_ = add(QStringLiteral("You"), QStringLiteral("youPill"), rolePill_ ? 2 : 1);
    }
}

} // namespace quorvel
