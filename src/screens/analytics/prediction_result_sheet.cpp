#include "logic/pit_forms.h"
#include "logic/prediction_view.h"
#include "logic/shown_numbers.h"
#include "screens/analytics/hue_parts.h"
#include "screens/analytics/prediction_sheets.h"
#include "theme/color_scheme.h"
#include "theme/style_sheet.h"
#include "widgets/kit/text_style.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel *text(const QString &s, TextStyle style, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    return styledLabel(s, style, weight, color, parent);
}

QColor muted() { return analyticsScheme().onSurfaceVariant; }

// A card with a header row (icon and bold title in the primary colour) above its children.
QVBoxLayout *sheetCard(QVBoxLayout *into, QWidget *parent, const QString &title, const QString &icon)
{
    const ColorScheme &cs = analyticsScheme();
    QFrame *card = tintedFrame(cs.surfaceContainerLow, cs.outlineVariant, 14, parent);
    card->setObjectName(QStringLiteral("resultCard"));
    card->setProperty("title", title);
    tintFrame(card, cs.surfaceContainerLow, cs.outlineVariant, 14);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(hueIcon(icon, 18, cs.primary, card));
    head->addWidget(text(title, TextStyle::titleMedium, QFont::Bold, cs.primary, card));
    head->addStretch();
    column->addLayout(head);
    into->addWidget(card);
    return column;
}

QWidget *phaseRow(const QString &label, double red, double blue, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("phaseRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    QLabel *name = text(label, TextStyle::bodySmall, QFont::Normal, muted(), row);
    name->setFixedWidth(64);
    line->addWidget(name);
    QLabel *r = text(fixedText(red, 1), TextStyle::bodySmall, QFont::Bold, hueColor(Hue::allianceRed), row);
    r->setFixedWidth(44);
    r->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(r);
    const auto [rw, bw] = phaseWeights(red, blue);
    line->addWidget(new SplitBar(rw, bw, 1.0, 8, row), 1);
    QLabel *b = text(fixedText(blue, 1), TextStyle::bodySmall, QFont::Bold, hueColor(Hue::allianceBlue), row);
    b->setFixedWidth(44);
    line->addWidget(b);
    return row;
}

QHBoxLayout *allianceHeader(const QString &name, const QColor &color, QWidget *parent)
{
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *bar = new QFrame(parent);
    bar->setFixedSize(4, 16);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(color)));
    head->addWidget(bar);
    head->addWidget(text(name + QStringLiteral(" Alliance"), TextStyle::body, QFont::Bold, color, parent));
    return head;
}

void autoAnalysis(QVBoxLayout *column, QWidget *parent, const QString &name, const QColor &color,
                  const QList<TeamPhaseResult> &phases, const QList<AutoConflict> &conflicts, double penalty)
{
    QHBoxLayout *head = allianceHeader(name, color, parent);
    const QString tag = autoPenaltyTag(penalty);
    if (!tag.isEmpty()) {
        const QColor orange = hueColor(Hue::orange);
        QLabel *t = text(tag, TextStyle::labelSmall, QFont::Bold, orange, parent);
        t->setObjectName(QStringLiteral("penaltyTag"));
        t->setStyleSheet(QStringLiteral("QLabel#penaltyTag { background: %1; border-radius: 6px; padding: 1px 6px; }")
                             .arg(cssColor(withOpacity(orange, 0.14))));
        head->addWidget(t);
    }
    head->addStretch();
    column->addLayout(head);
    for (const TeamPhaseResult &team : phases) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        QLabel *number = text(team.stats.teamNumber, TextStyle::bodySmall, QFont::Bold, QColor(), parent);
        number->setFixedWidth(56);
        line->addWidget(number);
        if (!team.autoProgram) {
            line->addWidget(text(QStringLiteral("No auto program"), TextStyle::bodySmall, QFont::Normal, muted(), parent));
        } else {
            auto *dot = new QFrame(parent);
            dot->setFixedSize(7, 7);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(cssColor(color)));
            line->addWidget(dot);
            line->addWidget(text(targetLabel(team.autoProgram->target), TextStyle::bodySmall, QFont::Normal, QColor(),
                                 parent));
            line->addWidget(text(QStringLiteral("(pos ") + QString::number(team.autoProgram->startingPosition)
                                     + QStringLiteral(")"),
                                 TextStyle::bodySmall, QFont::Normal, muted(), parent));
        }
        line->addStretch();
        column->addLayout(line);
    }
    for (const AutoConflict &conflict : conflicts) {
        const QColor c = hueColor(conflictHue(conflict.severity));
        QFrame *tile = tintedFrame(withOpacity(c, 0.1), QColor(), 8, parent);
        tile->setObjectName(QStringLiteral("conflictTile"));
        tintFrame(tile, withOpacity(c, 0.1), QColor(), 8);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(8, 5, 8, 5);
        row->addWidget(hueIcon(QStringLiteral("warning"), 16, c, tile));
        QLabel *l = text(QStringLiteral("Teams ") + conflict.teamA + QStringLiteral(" & ") + conflict.teamB
                             + QStringLiteral(": ") + conflict.label(),
                         TextStyle::bodySmall, QFont::Normal, c, tile);
        l->setWordWrap(true);
        row->addWidget(l, 1);
        column->addWidget(tile);
    }
}

QWidget *miniStat(const QString &label, const QString &value, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *v = text(value, TextStyle::bodySmall, QFont::Bold, QColor(), cell);
    v->setAlignment(Qt::AlignCenter);
    column->addWidget(v);
    QLabel *l = text(label, TextStyle::labelSmall, QFont::Normal, muted(), cell);
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
    return cell;
}

void contributions(QVBoxLayout *column, QWidget *parent, const QString &name, const QColor &color,
                   const QList<TeamPhaseResult> &phases)
{
    QHBoxLayout *head = allianceHeader(name, color, parent);
    head->addStretch();
    column->addLayout(head);
    const QColor purple = hueColor(Hue::purple);
    for (const TeamPhaseResult &team : phases) {
        QFrame *tile = tintedFrame(withOpacity(color, 0.06), withOpacity(color, 0.2), 10, parent);
        tile->setObjectName(QStringLiteral("contributionTile"));
        tintFrame(tile, withOpacity(color, 0.06), withOpacity(color, 0.2), 10);
        auto *body = new QVBoxLayout(tile);
        body->setContentsMargins(10, 8, 10, 8);
        body->setSpacing(6);
        auto *first = new QHBoxLayout;
        first->addWidget(text(QStringLiteral("Team ") + team.stats.teamNumber, TextStyle::body, QFont::Bold, QColor(), tile));
        const bool defender = isDefender(team.stats);
        if (defender) {
            QLabel *def = text(QStringLiteral("DEF"), TextStyle::labelSmall, QFont::Bold, purple, tile);
            def->setObjectName(QStringLiteral("defTag"));
            def->setStyleSheet(QStringLiteral("QLabel#defTag { background: %1; border-radius: 5px; padding: 0 5px; }")
                                   .arg(cssColor(withOpacity(purple, 0.14))));
            first->addWidget(def);
        }
        first->addStretch();
        first->addWidget(text(fixedText(team.total(), 1) + QStringLiteral(" pts total"), TextStyle::bodySmall, QFont::Bold,
                              color, tile));
        body->addLayout(first);
        auto *stats = new QHBoxLayout;
        stats->addWidget(miniStat(QStringLiteral("Auto"), fixedText(team.autonomous * team.reliability, 1), tile), 1);
        stats->addWidget(miniStat(QStringLiteral("Teleop"), fixedText(team.adjTeleop(), 1), tile), 1);
        stats->addWidget(
            miniStat(QStringLiteral("Climb"), fixedText(team.climb * team.skill * team.reliability, 1), tile), 1);
        stats->addWidget(miniStat(QStringLiteral("Rel."), fixedText(team.reliability * 100, 0) + QStringLiteral("%"), tile),
                         1);
        stats->addWidget(
            miniStat(QStringLiteral("Skill"), fixedText(team.stats.avgDriverSkill, 1) + QStringLiteral("/5"), tile), 1);
        body->addLayout(stats);
        if (team.defenseLoss > 0.5)
            body->addWidget(text(QChar(0x2212) + fixedText(team.defenseLoss, 1)
                                     + QStringLiteral(" teleop pts from opp. defense"),
                                 TextStyle::labelSmall, QFont::Normal, muted(), tile));
        if (defender && team.defenseContribution > 0.5)
            body->addWidget(text(QStringLiteral("~") + fixedText(team.defenseContribution, 1)
                                     + QStringLiteral(" pts of disruption applied to opponents"),
                                 TextStyle::labelSmall, QFont::Normal, purple, tile));
        column->addWidget(tile);
    }
}

QWidget *riskTile(const RiskFactor &risk, QWidget *parent)
{
    Hue hue = Hue::green;
    QString icon = QStringLiteral("check_circle");
    switch (risk.level) {
    case RiskLevel::critical:
        hue = Hue::red;
        icon = QStringLiteral("dangerous");
        break;
    case RiskLevel::high:
        hue = Hue::deepOrange;
        icon = QStringLiteral("error");
        break;
    case RiskLevel::medium:
        hue = Hue::orange;
        icon = QStringLiteral("warning");
        break;
    case RiskLevel::low:
        break;
    }
    const QColor c = hueColor(hue);
    QFrame *tile = tintedFrame(withOpacity(c, 0.08), QColor(), 8, parent);
    tile->setObjectName(QStringLiteral("riskTile"));
    tintFrame(tile, withOpacity(c, 0.08), QColor(), 8);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    row->addWidget(hueIcon(icon, 18, c, tile), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(text(risk.title, TextStyle::bodySmall, QFont::Bold, c, tile));
    QLabel *detail = text(risk.detail, TextStyle::labelSmall, QFont::Normal, QColor(), tile);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    return tile;
}

} // namespace

PredictionResultSheet::PredictionResultSheet(const MatchPrediction &prediction, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("predictionResult"));
    const ColorScheme &cs = analyticsScheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(14, 0, 14, 16);
    column->setSpacing(12);

    // Summary.
    const ResultHead head = resultHead(prediction.redTotal(), prediction.blueTotal(), prediction.redWinProb());
    const QColor accent = hueColor(head.accent);
    QFrame *summary = new QFrame(list);
    summary->setObjectName(QStringLiteral("resultSummary"));
    tintFrame(summary, withOpacity(accent, head.tie ? 0.07 : 0.11), withOpacity(accent, 0.28), 16);
    auto *sumColumn = new QVBoxLayout(summary);
    sumColumn->setContentsMargins(16, 14, 16, 0);
    sumColumn->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(hueIcon(head.tie ? QStringLiteral("handshake") : QStringLiteral("emoji_events"), 22, accent, summary));
    QLabel *title = text(head.title, TextStyle::titleMedium, QFont::Bold, accent, summary);
    title->setObjectName(QStringLiteral("resultTitle"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    QLabel *win = text(QString::number(head.winPct) + QStringLiteral("% win"), TextStyle::labelSmall, QFont::Bold, accent,
                       summary);
    win->setObjectName(QStringLiteral("winPill"));
    win->setStyleSheet(QStringLiteral("QLabel#winPill { background: %1; border-radius: 10px; padding: 3px 10px; }")
                           .arg(cssColor(withOpacity(accent, 0.16))));
    titleRow->addWidget(win);
    sumColumn->addLayout(titleRow);
    auto *scores = new QHBoxLayout;
    auto total = [&](double value, const QString &label, Hue hue) {
        auto *box = new QVBoxLayout;
        box->setSpacing(0);
        QLabel *v = text(fixedText(value, 1), TextStyle::titleLarge, QFont::Bold, hueColor(hue), summary);
        QFont big = v->font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        v->setFont(big);
        v->setAlignment(Qt::AlignCenter);
        box->addWidget(v);
        QLabel *l = text(label, TextStyle::bodySmall, QFont::Normal, muted(), summary);
        l->setAlignment(Qt::AlignCenter);
        box->addWidget(l);
        return box;
    };
    scores->addLayout(total(prediction.redTotal(), QStringLiteral("Red"), Hue::allianceRed), 1);
    QLabel *pts = text(QStringLiteral("pts"), TextStyle::labelSmall, QFont::Normal, muted(), summary);
    pts->setObjectName(QStringLiteral("ptsTag"));
    pts->setStyleSheet(QStringLiteral("QLabel#ptsTag { background: %1; border-radius: 6px; padding: 1px 6px; }")
                           .arg(cssColor(cs.surfaceContainerHigh)));
    scores->addWidget(pts);
    scores->addLayout(total(prediction.blueTotal(), QStringLiteral("Blue"), Hue::allianceBlue), 1);
    sumColumn->addLayout(scores);
    auto *winBar = new SplitBar(head.winWeights.first, head.winWeights.second, 0.7, 6, summary);
    winBar->setObjectName(QStringLiteral("winBar"));
    sumColumn->addWidget(winBar);
    column->addWidget(summary);

    QVBoxLayout *phases = sheetCard(column, list, QStringLiteral("Phase Breakdown"), QStringLiteral("bar_chart"));
    phases->addWidget(phaseRow(QStringLiteral("Auto"), prediction.redAuto(), prediction.blueAuto(), list));
    phases->addWidget(phaseRow(QStringLiteral("Teleop"), prediction.redTeleop(), prediction.blueTeleop(), list));
    phases->addWidget(phaseRow(QStringLiteral("Endgame"), prediction.redClimb(), prediction.blueClimb(), list));

    QVBoxLayout *autos = sheetCard(column, list, QStringLiteral("Autonomous Analysis"), QStringLiteral("route"));
    autoAnalysis(autos, list, QStringLiteral("Red"), hueColor(Hue::allianceRed), prediction.redPhases,
                 prediction.redConflicts, prediction.redAutoPenalty);
    autoAnalysis(autos, list, QStringLiteral("Blue"), hueColor(Hue::allianceBlue), prediction.bluePhases,
                 prediction.blueConflicts, prediction.blueAutoPenalty);

    QVBoxLayout *teams = sheetCard(column, list, QStringLiteral("Team Contributions"), QStringLiteral("groups"));
    contributions(teams, list, QStringLiteral("Red"), hueColor(Hue::allianceRed), prediction.redPhases);
    contributions(teams, list, QStringLiteral("Blue"), hueColor(Hue::allianceBlue), prediction.bluePhases);

    if (!prediction.risks.isEmpty()) {
        QVBoxLayout *risks = sheetCard(column, list, QStringLiteral("Risk Factors"), QStringLiteral("warning"));
        for (const RiskFactor &risk : prediction.risks)
            risks->addWidget(riskTile(risk, list));
    }
    if (!prediction.insights.isEmpty()) {
        QVBoxLayout *insights = sheetCard(column, list, QStringLiteral("Key Insights"), QStringLiteral("lightbulb"));
        for (qsizetype i = 0; i < prediction.insights.size(); ++i) {
            auto *line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(text(QString::number(i + 1) + QStringLiteral("."), TextStyle::bodySmall, QFont::Bold, cs.primary,
                                 list),
                            0, Qt::AlignTop);
            QLabel *sentence = text(prediction.insights.at(i), TextStyle::bodySmall, QFont::Normal, QColor(), list);
            sentence->setWordWrap(true);
            line->addWidget(sentence, 1);
            insights->addLayout(line);
        }
    }
    column->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    outer->addWidget(scroll);
}

} // namespace quorvel
