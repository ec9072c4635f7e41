#include "screens/analytics/teams_tab.h"

#include "logic/analytics_overview.h"
#include "screens/analytics/analytics_widgets.h"
#include "screens/analytics/team_detail_sheet.h"
#include "theme/app_theme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

TeamListCard::TeamListCard(const TeamStats &stats, qsizetype rank, bool isMine, QWidget *parent)
    : Card(parent)
    , stats_(stats)
    , rank_(rank)
    , isMine_(isMine)
{
    setObjectName(QStringLiteral("teamListCard"));
    setClickable(true);
    const ColorScheme &scheme = AppTheme::current().scheme;
    if (isMine)
        setStyleSheet(QStringLiteral("#teamListCard { background: %1; }").arg(cssColor(faded(scheme.primaryContainer, 0.12))));
    body()->setContentsMargins(12, 10, 12, 10);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    QLabel *badge = styledLabel(QStringLiteral("#") + QString::number(rank), TextStyle::labelSmall, QFont::Bold,
                                scheme.onPrimaryContainer, this);
    badge->setObjectName(QStringLiteral("rankBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                             .arg(cssColor(scheme.primaryContainer), cssColor(scheme.onPrimaryContainer)));
    row->addWidget(badge);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel *title = styledLabel(QStringLiteral("Team ") + stats.teamNumber, TextStyle::titleMedium, QFont::Bold,
                                QColor(), this);
    title->setObjectName(QStringLiteral("teamCardTitle"));
    first->addWidget(title);
    if (!stats.preferredRole.isEmpty())
        first->addWidget(smallPill(analytics::capitalised(stats.preferredRole), scheme.secondaryContainer,
                                   scheme.onSecondaryContainer, this));
    if (isMine) {
        QLabel *you = smallPill(QStringLiteral("You"), faded(scheme.primary, 0.15), scheme.primary, this);
        you->setObjectName(QStringLiteral("youPill"));
        first->addWidget(you);
    }
    first->addStretch(1);
    texts->addLayout(first);
    QLabel *subtitle = styledLabel(analytics::teamCardSubtitle(stats), TextStyle::bodySmall, QFont::Normal,
                                   scheme.onSurfaceVariant, this);
    subtitle->setObjectName(QStringLiteral("teamCardSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto *chevron = new QLabel(this);
    chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, scheme.onSurfaceVariant));
    row->addWidget(chevron);
    body()->addLayout(row);

    connect(this, &Card::clicked, this, [this] { showTeamDetail(this, stats_, rank_, isMine_); });
}

TeamsTab::TeamsTab(QWidget *parent)
    : AnalyticsTab(parent)
{
    setObjectName(QStringLiteral("teamsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("teamsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *holder = new QWidget(scroll);
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(0, 8, 0, 8);
    column_->setSpacing(0);
    scroll->setWidget(holder);
}

void TeamsTab::setInputs(const AnalyticsInputs &inputs)
{
    if (list_) {
        column_->removeWidget(list_);
        list_->hide();
        list_->deleteLater();
    }
    list_ = new QWidget(column_->parentWidget());
    auto *cards = new QVBoxLayout(list_);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(0);
    for (qsizetype i = 0; i < inputs.stats.size(); ++i) {
        const TeamStats &s = inputs.stats[i];
        cards->addWidget(new TeamListCard(s, i + 1, s.teamNumber == inputs.ownTeamNumber, list_));
    }
    cards->addStretch(1);
    column_->addWidget(list_);
}

QList<TeamListCard *> TeamsTab::cards() const
{
    return list_ ? list_->findChildren<TeamListCard *>() : QList<TeamListCard *>();
}

} // namespace quorvel
