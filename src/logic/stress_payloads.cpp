/*
 * Builds the junk data of a stress run: JSON objects shaped like match and pit reports, and broken
 * text for stored lists. Both payload builders begin with commonKeys(), then add fields of wrong
 * types or extreme values, a labelled meta block and an array of nested objects. The randomness
 * comes from the caller's generator, so the same seed and arguments give the same payload, and
 * adding or moving a draw changes what follows.
 */
#include "logic/stress_payloads.h"

#include "logic/test_data.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace quorvel {

QString randomAscii(SeededRandom &rng, int n)
{
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(QChar(33 + rng.below(94)));
    return out;
}

QString randomPassableTeamNumber(SeededRandom &rng, const QStringList &localTeamNumbers)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
    QStringList kept;
    for (const QString &n : localTeamNumbers)
        if (digits.match(n).hasMatch())
            kept.append(n);
    // An empty list skips the real() draw, so later values depend on the local numbers as well as
    // on the seed.
    if (!kept.isEmpty() && rng.real() < 0.7)
        return rng.pick(kept);
    return QString::number(1 + rng.below(9999));
}

namespace {

QString isoUtc(const DateTime &t) { return t.toUtc().toIsoString(); }

// The keys both payloads share, in their order.
void commonKeys(QJsonObject &o, SeededRandom &rng, const QString &id, const QString &teamCode,
                const QStringList &numbers, const DateTime &nowUtc, int *matchNumber)
{
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("team_code"), teamCode);
    o.insert(QStringLiteral("event_code"), kTestEventCode);
    o.insert(QStringLiteral("team_number"), randomPassableTeamNumber(rng, numbers));
    // The pit builder passes null and gets no match number; the match builder takes the number
    // back to reuse it in its camelCase copy.
    if (matchNumber) {
        *matchNumber = 1 + rng.below(160);
        o.insert(QStringLiteral("match_number"), *matchNumber);
    }
    // The time lies 365 to 4014 days ahead, plus up to 599 minutes.
    const qint64 days = 365 + rng.below(3650);
    const qint64 minutes = rng.below(600);
    o.insert(QStringLiteral("timestamp"), isoUtc(nowUtc.addSecs(days * 86400 + minutes * 60)));
    // These camelCase twins carry other values than the snake_case keys, so the two spellings can
    // be told apart. The team number here is 10000 to 99998, above the 1 to 9999 of the random
    // fallback.
    o.insert(QStringLiteral("teamCode"), QStringLiteral("SHADOW_%1").arg(rng.below(999999)));
    o.insert(QStringLiteral("eventCode"), QStringLiteral("shadow_event_%1").arg(rng.below(99999)));
    o.insert(QStringLiteral("teamNumber"), QString::number(10000 + rng.below(89999)));
}

QJsonObject meta(SeededRandom &rng, const char *mode, const DateTime &nowUtc)
{
    QJsonObject m;
    m.insert(QStringLiteral("source"), QStringLiteral("devtools_nuke"));
    m.insert(QStringLiteral("mode"), QString::fromLatin1(mode));
    m.insert(QStringLiteral("sent_at"), isoUtc(nowUtc));
    // The filler is 512 to 1535 characters long, so payload sizes vary.
    m.insert(QStringLiteral("entropy"), randomAscii(rng, 512 + rng.below(1024)));
    return m;
}

// Both values are built before the call, so pass constants only: a random argument would use up
// draws even when it is not chosen.
QJsonValue either(SeededRandom &rng, const QJsonValue &a, const QJsonValue &b) { return rng.coin() ? a : b; }

} // namespace

QJsonObject malformedMatchPayload(SeededRandom &rng, const QString &id, const QString &teamCode,
                                  const QStringList &localTeamNumbers, const DateTime &nowUtc)
{
    QJsonObject o;
    int m = 0;
    commonKeys(o, rng, id, teamCode, localTeamNumbers, nowUtc, &m);
    // Match 12 goes out as the number 12 under match_number and as the text "M-12" here.
    o.insert(QStringLiteral("matchNumber"), QStringLiteral("M-%1").arg(m));
    o.insert(QStringLiteral("schemaVersion"), QStringLiteral("1.%1").arg(1000 + rng.below(9000)));
    o.insert(QStringLiteral("disabled"), either(rng, QStringLiteral("false"), false));
    // Written out instead of calling either(), so the 5000 to 9999 text is drawn only when the
    // coin picks it.
    o.insert(QStringLiteral("autoFuelScored"), rng.coin() ? QJsonValue(-999) : QJsonValue(QString::number(5000 + rng.below(5000))));
    o.insert(QStringLiteral("teleopFuelScored"), either(rng, 999999, QStringLiteral("NaN")));
    o.insert(QStringLiteral("defenseRating"), either(rng, 999, QStringLiteral("infinite")));
    o.insert(QStringLiteral("driverSkillRating"), either(rng, -50, QStringLiteral("unknown")));
    o.insert(QStringLiteral("notes"), randomAscii(rng, 2000 + rng.below(9000)));
    o.insert(QStringLiteral("nuke_meta"), meta(rng, "passable_malformed_match", nowUtc));
    QJsonArray attachments;
    const int count = 6 + rng.below(12);
    for (int i = 0; i < count; ++i) {
        QJsonObject a;
        a.insert(QStringLiteral("slot"), i);
        a.insert(QStringLiteral("name"), randomAscii(rng, 40));
        // A made-up size, unrelated to the 120 to 479 characters of payload below.
        a.insert(QStringLiteral("size"), 50 + rng.below(2000000));
        a.insert(QStringLiteral("mime"), either(rng, QStringLiteral("application/octet-stream"), QStringLiteral("text/plain")));
        a.insert(QStringLiteral("payload"), randomAscii(rng, 120 + rng.below(360)));
        attachments.append(a);
    }
    o.insert(QStringLiteral("attachments"), attachments);
    return o;
}

QJsonObject malformedPitPayload(SeededRandom &rng, const QString &id, const QString &teamCode,
                                const QStringList &localTeamNumbers, const DateTime &nowUtc)
{
    QJsonObject o;
    commonKeys(o, rng, id, teamCode, localTeamNumbers, nowUtc, nullptr);
    o.insert(QStringLiteral("preferredRole"), either(rng, QStringLiteral("offense"), 777));
    o.insert(QStringLiteral("autoCapability"), either(rng, 9999, QStringLiteral("max")));
    o.insert(QStringLiteral("estimatedAutoFuel"), either(rng, -500, QStringLiteral("unknown")));
    o.insert(QStringLiteral("estimatedTeleopFuel"), either(rng, 999999, QStringLiteral("overflow")));
    o.insert(QStringLiteral("drivetrainType"), randomAscii(rng, 80 + rng.below(220)));
    o.insert(QStringLiteral("intakeMechanism"), randomAscii(rng, 80 + rng.below(220)));
    o.insert(QStringLiteral("traits"), QJsonArray());
    o.insert(QStringLiteral("notes"), randomAscii(rng, 2000 + rng.below(9000)));
    o.insert(QStringLiteral("nuke_meta"), meta(rng, "passable_malformed_pit", nowUtc));
    QJsonArray components;
    const int count = 8 + rng.below(14);
    for (int i = 0; i < count; ++i) {
        QJsonObject c;
        c.insert(QStringLiteral("id"), i);
        c.insert(QStringLiteral("ok"), either(rng, QStringLiteral("yes"), false));
        // One array mixes numbers and text under the same key; the 24 characters are drawn only
        // when chosen.
        c.insert(QStringLiteral("value"), rng.coin() ? QJsonValue(rng.below(1048576)) : QJsonValue(randomAscii(rng, 24)));
        components.append(c);
    }
    o.insert(QStringLiteral("components"), components);
    return o;
}

QString corruptListValue(SeededRandom &rng, int index)
{
    if (index % 2 == 1)
        return randomAscii(rng, 1200 + rng.below(3600));
    // The fixed parts open an array and close only the object, so the brackets do not pair up.
    return QStringLiteral("{\"broken\": [") + randomAscii(rng, 24) + QLatin1Char('}');
}

} // namespace quorvel
