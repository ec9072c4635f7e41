/*
 * Creates saved match predictions, tells how likely the favoured side is to win, and converts
 * predictions to and from JSON. create takes its id from the clock and keeps ids rising through
 * one process-wide atomic, while fromJson keeps the stored id and leaves that atomic alone.
 * Missing keys get defaults on reading, but a team list or number of the wrong kind throws
 * JsonReadError.
 */
#include "models/saved_prediction.h"

#include "base/json_read.h"
#include "platform/clock.h"

#include <QJsonArray>
#include <atomic>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

using L = QLatin1String;

QStringList readTeamNumbers(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    QStringList out;
    for (const QJsonValue &e : value.toArray())
        out.append(readAnyAsText(e));
    return out;
}

double readTotal(const QJsonObject &json, L key, double fallback)
{
    return readOptionalNumber(json.value(key), key).value_or(fallback);
}

} // namespace

SavedPrediction SavedPrediction::create(const QStringList &redTeamNumbers, const QStringList &blueTeamNumbers,
                                        double redTotal, double blueTotal, double redWinProb)
{
    const DateTime now = Clock::instance().now();
    // Two predictions in one microsecond, or a clock set back, would share an id, and deleting
    // one would delete both: an id never repeats one issued before.
    static std::atomic<qint64> lastId{std::numeric_limits<qint64>::min()};
    const qint64 micros = now.microsSinceEpoch();
    qint64 previous = lastId.load();
    qint64 id;
    // When another thread has issued an id meanwhile, the failed exchange loads it into previous
    // and the id is worked out again. With a last id of 1000, a clock at 990 or 1000 gives 1001,
    // and one at 1005 gives 1005.
    do {
        id = micros > previous ? micros : previous + 1;
    } while (!lastId.compare_exchange_weak(previous, id));
    SavedPrediction p;
    p.id = QString::number(id);
    p.timestamp = now;
    p.redTeamNumbers = redTeamNumbers;
    p.blueTeamNumbers = blueTeamNumbers;
    p.redTotal = redTotal;
    p.blueTotal = blueTotal;
    p.redWinProb = redWinProb;
    return p;
}

// With totals of 40 to 50 and redWinProb 0.3, blue is favoured and the result is 0.7. isTie is not
// consulted, so 50.2 to 50.0 still returns redWinProb.
double SavedPrediction::favouredWinProb() const { return redTotal > blueTotal ? redWinProb : 1.0 - redWinProb; }

// The comparison is strict: 50.0 against 50.4 is a tie, 50.0 against 50.5 is not.
bool SavedPrediction::isTie() const { return std::abs(redTotal - blueTotal) < 0.5; }

SavedPrediction SavedPrediction::fromJson(const QJsonObject &json)
{
    SavedPrediction p;
    const DateTime now = Clock::instance().now();
    // The fallback id and timestamp come from one clock reading, so an entry lacking both gets
    // values that agree.
    p.id = readAnyAsText(json.value(L("id")), QString::number(now.microsSinceEpoch()));
    p.timestamp = readAnyAsTime(json.value(L("timestamp"))).value_or(now);
    p.redTeamNumbers = readTeamNumbers(json.value(L("redTeamNumbers")), QStringLiteral("redTeamNumbers"));
    p.blueTeamNumbers = readTeamNumbers(json.value(L("blueTeamNumbers")), QStringLiteral("blueTeamNumbers"));
    p.redTotal = readTotal(json, L("redTotal"), 0.0);
    p.blueTotal = readTotal(json, L("blueTotal"), 0.0);
    p.redWinProb = readTotal(json, L("redWinProb"), 0.5);
    return p;
}

QJsonObject SavedPrediction::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("timestamp"), timestamp.toIsoString()},
        {QStringLiteral("redTeamNumbers"), QJsonArray::fromStringList(redTeamNumbers)},
        {QStringLiteral("blueTeamNumbers"), QJsonArray::fromStringList(blueTeamNumbers)},
        {QStringLiteral("redTotal"), redTotal},
        {QStringLiteral("blueTotal"), blueTotal},
        {QStringLiteral("redWinProb"), redWinProb},
    };
}

} // namespace quorvel
