#pragma once

#include <QJsonValue>
#include <QString>
#include <stdexcept>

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

} // namespace quorvel
