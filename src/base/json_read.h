#pragma once

#include <QJsonValue>
#include <QString>
#include <stdexcept>

// Used by the record readers below.
#include "base/date_time.h"
#include <QJsonObject>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace quorvel {

// Raised by model readers where a value of the wrong kind makes reading fail.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Integer rule: an integer as it is, another number truncated toward zero, text parsed as an
// integer (white space, sign and 0x allowed); NaN, infinities and values outside 64 bits, like
// anything else, give the fallback.
qint64 readIntRule(const QJsonValue &value, qint64 fallback = 0);

// Real rule: a number as it is, text parsed as a decimal real ("nan" and "inf" rejected),
// anything else gives the fallback.
double readRealRule(const QJsonValue &value, double fallback);

// Parses integer text by the integer rule; nullopt when it is not one.
std::optional<qint64> parseIntText(const QString &text);
std::optional<double> parseRealText(const QString &text);

// Text-valued keys: missing or null gives the fallback, text is taken, anything else fails.
QString readStrictText(const QJsonValue &value, const QString &key, const QString &fallback = QString());
// Optional text: missing or null gives nullopt, text is taken, anything else fails.
std::optional<QString> readOptionalText(const QJsonValue &value, const QString &key);
// Any value in its text form (the number 12 becomes "12", true becomes "true").
QString readAnyAsText(const QJsonValue &value, const QString &fallback = QString());
// True only for the boolean true.
bool readStrictBool(const QJsonValue &value, bool fallback = false);

// ---- Readers of the team, event, match, scoreboard and chat records ----

// The value of the first key that is present and not null; undefined when there is none.
QJsonValue firstPresent(const QJsonObject &json, std::initializer_list<QLatin1String> keys);
// Required text: missing, null or any other kind fails.
QString readRequiredText(const QJsonValue &value, const QString &key);
// Missing or null gives nullopt; any other value its text form.
std::optional<QString> readOptionalAnyAsText(const QJsonValue &value);
// Missing or null gives nullopt; a boolean is taken; anything else fails.
std::optional<bool> readOptionalBool(const QJsonValue &value, const QString &key);
// A number truncated toward zero. Missing or null gives nullopt, and so does a number a 64-bit
// integer cannot hold; any other kind fails.
std::optional<qint64> readOptionalTruncated(const QJsonValue &value, const QString &key);
// A number as a real. Missing, null or a non-finite number gives nullopt; any other kind fails.
std::optional<double> readOptionalNumber(const QJsonValue &value, const QString &key);
// The integer rule without a fallback: nullopt wherever the rule would give its default.
std::optional<qint64> tryIntRule(const QJsonValue &value);
// A list of texts: missing or null gives an empty list; a value that is not a list, or an element
// that is not text, fails.
QStringList readTextList(const QJsonValue &value, const QString &key);
// Time text: missing or null gives nullopt, text is read as ISO-8601 (nullopt when it is not a
// date-time), any other kind fails.
std::optional<DateTime> readOptionalTimeText(const QJsonValue &value, const QString &key);
// Any value's text form read as ISO-8601; nullopt when missing or not a date-time.
std::optional<DateTime> readAnyAsTime(const QJsonValue &value);

} // namespace quorvel
