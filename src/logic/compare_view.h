#pragma once

#include "models/team_stats.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::analytics {

inline constexpr qsizetype kMaxCompared = 4;

// The entries of the statistics list whose number is selected, in statistics-list order (not in
// the order chosen). A selected number without an entry shows nothing.
QList<TeamStats> shownCompareTeams(const QList<TeamStats> &stats, const QStringList &selected);

// Which values carry the best mark: the one value equal to the largest; none when the largest is
// shared.
QList<bool> bestMarks(const QList<double> &values);
// value / scale held in 0..1; 0 when the scale is not above 0.
double barFill(double value, double scale);

// One metric line of the Compare cards: a value, its bar fill and its text per shown team.
struct MetricRow {
    QString label;
    bool bold = false;
    QList<double> values;
    QList<double> fills;
    QList<QString> texts;
    QList<bool> best;
};

struct MetricSection {
    QString title;
    QString icon;
    QList<MetricRow> rows;
};

// The Scoring, Endgame and Skills cards over the shown teams.
QList<MetricSection> compareSections(const QList<TeamStats> &shown);

// The team picker: entries whose number contains the query as plain text, in list order.
QList<TeamStats> pickerMatches(const QList<TeamStats> &stats, const QString &query);
// "3 / 4".
QString pickerBadgeText(qsizetype selectedCount);
// A row can be tapped unless it is unselected and four are chosen already.
bool pickerRowEnabled(const QStringList &selected, const QString &teamNumber);
// "Avg 12.3 pts · 4 matches".
QString pickerSubtitle(const TeamStats &stats);
// The no-match text: No teams match "999".
QString pickerNoMatchText(const QString &query);
// The picker's own toggle: removes a chosen number, adds another while fewer than four are chosen.
QStringList pickerToggled(QStringList selected, const QString &teamNumber);

// The 1-based position of a number in the statistics list, or 0.
qsizetype rankOf(const QList<TeamStats> &stats, const QString &teamNumber);

} // namespace quorvel::analytics
