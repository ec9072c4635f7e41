/*
 * Works out what the analytics overview shows: a match-weighted mean score, two short rankings,
 * the tops of two chart axes and a few ready-made texts. Both rankings go through one template
 * that sorts a copy of the list by a key, and both axis tops go through one rounding helper with a
 * different step. Nothing is kept between calls, and the caller's list stays in its own order.
 */
#include "logic/analytics_overview.h"

#include "logic/descending.h"
#include "logic/shown_numbers.h"

#include <algorithm>
#include <cmath>

namespace quorvel::analytics {

namespace {

template<typename Key>
QList<TeamStats> rankedBy(const QList<TeamStats> &stats, qsizetype count, Key key)
{
    // The sort must not reorder the caller's list, so it works on a copy.
    QList<TeamStats> sorted = stats;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&key](const TeamStats &a, const TeamStats &b) { return higherFirst(key(a), key(b)); });
    // Cuts only when there are more teams than asked for; resizing a shorter list would pad it
    // with default teams.
    if (sorted.size() > count)
        sorted.resize(count);
    return sorted;
}

double roundedUpTop(double highest, double step)
{
    // With a highest value of 47 and a step of 10, 56.4 / 10 rounds up to 6, so the top is 60.
    const double top = std::ceil(1.2 * highest / step) * step;
    // A highest value of 0 gives a top of 0, and NaN or infinity is not finite; these get 10, so
    // an axis never has a zero or endless range.
    return std::isfinite(top) && top > 0 ? top : 10.0;
}

} // namespace

double weightedMeanScore(const QList<TeamStats> &stats)
{
    double weighted = 0;
    qint64 matches = 0;
    for (const TeamStats &s : stats) {
        // A team averaging 10 over 3 matches and one averaging 20 over 1 give 50 / 4 = 12.5, not
        // 15.
        weighted += s.expectedScore * double(s.matchCount);
        matches += s.matchCount;
    }
    return matches == 0 ? 0.0 : weighted / double(matches);
}

QList<TeamStats> climbRanking(const QList<TeamStats> &stats, qsizetype count)
{
    return rankedBy(stats, count, [](const TeamStats &s) { return double(s.maxClimbLevel); });
}

QList<TeamStats> defenderRanking(const QList<TeamStats> &stats, qsizetype count)
{
    return rankedBy(stats, count, [](const TeamStats &s) { return s.avgDefense; });
}

bool anyDefenseRated(const QList<TeamStats> &stats)
{
    return std::any_of(stats.begin(), stats.end(), [](const TeamStats &s) { return s.avgDefense > 0; });
}

double topTeamsAxisTop(double highest) { return roundedUpTop(std::max(highest, 0.0), 10); }

double compareAxisTop(double largest) { return roundedUpTop(std::max(largest, 0.0), 5); }

QString capitalised(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString matchCountText(qint64 count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" match") : QStringLiteral(" matches"));
}

QString teamCardSubtitle(const TeamStats &stats)
{
    QString text = fixedText(stats.expectedScore, 1) + QStringLiteral(" pts avg");
    // A team without a drivetrain type gets no empty part between two separators.
    if (!stats.drivetrainType.isEmpty())
        text += QStringLiteral("  ·  ") + stats.drivetrainType;
    return text + QStringLiteral("  ·  ") + matchCountText(stats.matchCount);
}

} // namespace quorvel::analytics
