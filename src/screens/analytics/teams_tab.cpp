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

namespace {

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
    if (!(base == QFont())) {
        base = QFont();
        made = CardFonts();
    }
    return made;
}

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
    auto *badge = new QLabel(QStringLiteral("#") + QString::number(rank), this);
    badge->setObjectName(QStringLiteral("rankBadge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 40);
    badge->setFont(fonts().badge);
    row->addWidget(badge);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Team ") + stats.teamNumber, this);
    title->setObjectName(QStringLiteral("teamCardTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(fonts().title);
    first->addWidget(title);
    const auto pill = [this, first](const QString &text, const QString &name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        label->setFont(fonts().pill);
        first->addWidget(label);
    };
    if (!stats.preferredRole.isEmpty())
        pill(analytics::capitalised(stats.preferredRole), QStringLiteral("rolePill"));
    if (isMine)
        pill(QStringLiteral("You"), QStringLiteral("youPill"));
    first->addStretch(1);
    texts->addLayout(first);
    auto *subtitle = new QLabel(analytics::teamCardSubtitle(stats), this);
    subtitle->setObjectName(QStringLiteral("teamCardSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(fonts().subtitle);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto *chevron = new QLabel(this);
    static QPixmap arrow;
    static QRgb arrowColour = 0;
    const QColor muted = AppTheme::current().scheme.onSurfaceVariant;
    if (arrow.isNull() || arrowColour != muted.rgba()) {
        arrow = Icons::pixmap(QStringLiteral("chevron_right"), 20, muted);
        arrowColour = muted.rgba();
    }
    chevron->setPixmap(arrow);
    row->addWidget(chevron);
    body()->addLayout(row);

    connect(this, &Card::clicked, this, [this] { showTeamDetail(this, stats_, rank_, isMine_); });
}

TeamsTab::TeamsTab(QWidget *parent)
    : AnalyticsTab(parent)
{
    setObjectName(QStringLiteral("teamsTab"));
    const ColorScheme &scheme = AppTheme::current().scheme;
    setStyleSheet(QStringLiteral("#teamListCard[mine=\"true\"] { background: %1; }"
                                 "#rankBadge { background: %2; color: %3; border-radius: 8px; }"
                                 "#rolePill { background: %4; color: %5; border-radius: 6px; padding: 1px 8px; }"
                                 "#youPill { background: %6; color: %7; border-radius: 6px; padding: 1px 8px; }"
                                 "#teamCardSubtitle { color: %8; }")
                      .arg(cssColor(faded(scheme.primaryContainer, 0.12)), cssColor(scheme.primaryContainer),
                           cssColor(scheme.onPrimaryContainer), cssColor(scheme.secondaryContainer),
                           cssColor(scheme.onSecondaryContainer), cssColor(faded(scheme.primary, 0.15)),
                           cssColor(scheme.primary), cssColor(scheme.onSurfaceVariant)));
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
