/*
 * Turns JSON values into C++ values under several rules, chosen by what a wrong kind should do.
 * The lenient readers answer with a fallback or nullopt, while the strict ones throw JsonReadError
 * with the key in its message, so the caller must pass the key it looked up. Numbers go through
 * isIntegerValue and truncateReal, text through parseIntText and parseRealText, and times through
 * DateTime::parse. The functions share no state and can be called in whatever order suits the
 * record being read.
 */
#include "base/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>
#include <cmath>
#include <optional>

namespace quorvel {

namespace {

bool isIntegerValue(const QJsonValue &value)
{
    const QVariant v = value.toVariant();
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::ULongLong;
}

// Drops the fraction toward zero: 2.7 gives 2 and -2.7 gives -2. The range test must come before
// the cast, which is undefined for NaN and for values outside qint64. The lower bound is inclusive
// because -2^63 itself fits.
std::optional<qint64> truncateReal(double d)
{
    // 2^63 is the first value a qint64 cannot hold.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

// The sign is taken off before the 0x prefix, so "-0x10" is read as base 16 and gives -16.
std::optional<qint64> parseIntText(const QString &raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // One sign and one prefix are already gone, so this refuses what toULongLong would still
    // accept, such as a second sign or inner leading space: "+-5" and "- 5" both fail.
    for (const QChar c : text) {
        const bool digit =
            base == 10 ? c.isDigit() && c.unicode() < 128 : std::isxdigit(c.toLatin1()) && c.unicode() < 128;
        if (!digit)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = text.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    // The negative side reaches one further than the positive. For "-9223372036854775808" the
    // magnitude is 2^63, and the unsigned subtraction wraps to the bit pattern of the smallest
    // qint64 without signed overflow.
    if (negative) {
        if (magnitude > 9223372036854775808ULL)
            return std::nullopt;
        return static_cast<qint64>(0 - magnitude);
    }
    if (magnitude > 9223372036854775807ULL)
        return std::nullopt;
    return static_cast<qint64>(magnitude);
}

// Characters outside Latin-1 become 0 in toLatin1() and fail the test below. Well-formed text can
// still be too large: "1e999" passes the character test and is refused after conversion.
std::optional<double> parseRealText(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Plain decimal notation only: no "nan", "inf" or "infinity".
    for (const QChar c : text) {
        const char l = c.toLatin1();
        if (!(std::isdigit(static_cast<unsigned char>(l)) || l == '.' || l == '-' || l == '+' || l == 'e' || l == 'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Text follows a narrower path than numbers: the number 12.5 gives 12, but the text "12.5" gives
// the fallback because parseIntText refuses the point.
qint64 readIntRule(const QJsonValue &value, qint64 fallback)
{
    if (value.isDouble()) {
        if (isIntegerValue(value))
            return value.toInteger();
        return truncateReal(value.toDouble()).value_or(fallback);
    }
    if (value.isString())
        return parseIntText(value.toString()).value_or(fallback);
    return fallback;
}

double readRealRule(const QJsonValue &value, double fallback)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : fallback;
    }
    if (value.isString())
        return parseRealText(value.toString()).value_or(fallback);
    return fallback;
}

// Empty text counts as a value and is returned as it is; the fallback stands in for a missing or
// null key alone.
QString readStrictText(const QJsonValue &value, const QString &key, const QString &fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw JsonReadError(QStringLiteral("\"%1\" is not text").arg(key).toStdString());
    return value.toString();
}

std::optional<QString> readOptionalText(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw JsonReadError(QStringLiteral("\"%1\" is not text").arg(key).toStdString());
    return value.toString();
}

// Integers are tested first so that long numeric ids keep their digits. Arrays and objects come
// back as compact JSON on one line.
QString readAnyAsText(const QJsonValue &value, const QString &fallback)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null: return fallback;
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        if (isIntegerValue(value))
            return QString::number(value.toInteger());
        {
            // A real is written as its shortest exact form and keeps a decimal point ("12.0").
            QString text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            // Text with an exponent, such as "1e+20", already reads as a real, and the "n" test
            // keeps ".0" off "nan" and "inf".
            if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))
                && !text.contains(QLatin1Char('n')))
                text += QStringLiteral(".0");
            return text;
        }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return fallback;
}

// The fallback covers missing and null only. The text "true" or the number 1 gives false, even
// when the fallback is true.
bool readStrictBool(const QJsonValue &value, bool fallback)
{
    if (value.isUndefined() || value.isNull())
        return fallback;
    return value.isBool() && value.toBool();
}

// ---- Readers of the team, event, match, scoreboard and chat records ----

QJsonValue firstPresent(const QJsonObject &json, std::initializer_list<QLatin1String> keys)
{
    // The order of the keys is their priority. A null is passed over, so {"a":null,"b":5} asked
    // for a, then b gives 5; a value of the wrong kind still ends the search and is left to the
    // reader that receives it.
    for (const QLatin1String key : keys) {
        const QJsonValue v = json.value(key);
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString readRequiredText(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        throw JsonReadError(QStringLiteral("\"%1\" is missing or not text").arg(key).toStdString());
    return value.toString();
}

std::optional<QString> readOptionalAnyAsText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return readAnyAsText(value);
}

std::optional<bool> readOptionalBool(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw JsonReadError(QStringLiteral("\"%1\" is not a boolean").arg(key).toStdString());
    return value.toBool();
}

// A number out of range gives the same nullopt as a missing key, so the caller cannot tell the two
// apart; a wrong kind throws.
std::optional<qint64> readOptionalTruncated(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw JsonReadError(QStringLiteral("\"%1\" is not a number").arg(key).toStdString());
    if (isIntegerValue(value))
        return value.toInteger();
    return truncateReal(value.toDouble());
}

std::optional<double> readOptionalNumber(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw JsonReadError(QStringLiteral("\"%1\" is not a number").arg(key).toStdString());
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

// Follows the same steps as readIntRule, so a change to the rule must be made in both. Use it
// where a real 0 must be told from an unreadable value.
std::optional<qint64> tryIntRule(const QJsonValue &value)
{
    if (value.isDouble()) {
        if (isIntegerValue(value))
            return value.toInteger();
        return truncateReal(value.toDouble());
    }
    if (value.isString())
        return parseIntText(value.toString());
    return std::nullopt;
}

// One bad element, null included, throws and discards the elements read before it.
QStringList readTextList(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    QStringList out;
    const QJsonArray list = value.toArray();
    out.reserve(list.size());
    for (const QJsonValue &e : list) {
        if (!e.isString())
            throw JsonReadError(QStringLiteral("\"%1\" holds an element that is not text").arg(key).toStdString());
        out.append(e.toString());
    }
    return out;
}

// Wrong kinds throw, but text that is not a date-time gives nullopt, just like a missing key.
std::optional<DateTime> readOptionalTimeText(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw JsonReadError(QStringLiteral("\"%1\" is not text").arg(key).toStdString());
    return DateTime::parse(value.toString());
}

// Does not throw on a wrong kind: a number or boolean is turned into text first and then stands or
// falls by DateTime::parse.
std::optional<DateTime> readAnyAsTime(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return DateTime::parse(readAnyAsText(value));
}

} // namespace quorvel
