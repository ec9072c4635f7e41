#pragma once

// Internal pieces shared by the report readers and writers: the reading and
// writing of "timestamp" with a fast path for whole stored lists, and the one-pass key dispatch.

#include "base/date_time.h"

#include "base/json_read.h"

#include <QHash>
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace quorvel::detail {

// Reads and writes report times like DateTime::parse and DateTime::toIsoString. For the written
// form ("2026-03-14T09:05:30.250", optional microseconds, optional Z) it converts the fields
// itself and remembers the local-time offset of each hour it meets, so a list of thousands of
// reports costs a few time-zone look-ups per hour instead of one per report (the system's
// look-up re-reads the zone on every call). Hours within three hours of a change of offset are
// never remembered, so skipped and repeated wall times get exactly DateTime's answer. Keep one
// codec for one list only: the machine's zone may change between lists.
class ReportTimeCodec {
public:
    std::optional<DateTime> parse(const QString &text);
    QString format(const DateTime &time);

private:
    QHash<qint64, std::optional<qint64>> localToUtc_; // local hour -> offset in microseconds
    QHash<qint64, std::optional<qint64>> utcToLocal_; // UTC hour -> offset in microseconds
};

// The "timestamp" rule: missing or null gives the current local time, text is read as ISO-8601
// (text that is not a date-time gives the current local time), any other kind throws
// JsonReadError. `codec` may be null.
DateTime readReportTimestamp(const QJsonValue &value, ReportTimeCodec *codec);
// The rule for a "timestamp" given as text.
DateTime readReportTimeText(const QString &text, ReportTimeCodec *codec);

// Finds which of N known keys a key is, while a reader goes over an object's keys once (far
// cheaper than N look-ups). A parsed QJsonObject iterates its keys in sorted order, so the table
// is kept sorted too and the search starts after the previous match: for a document holding the
// known keys each key is found at the first try.
template<std::size_t N>
class KeyTable {
public:
    // `names[i]` is the key of field i.
    explicit KeyTable(const QLatin1String (&names)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            entries_[i] = {names[i], int(i)};
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry &a, const Entry &b) { return QString(a.name) < QString(b.name); });
    }

    // A cursor for one object.
    class Cursor {
    public:
        explicit Cursor(const KeyTable &table)
            : table_(table)
        {}
        // The field of `key`, or -1 for a key that is not known.
        int field(const QString &key) { return find(key); }
        // The same for a key as UTF-8 bytes.
        int field(QByteArrayView key) { return find(key); }

    private:
        template<typename Key>
        int find(const Key &key)
        {
            std::size_t i = next_;
            for (std::size_t k = 0; k < N; ++k, ++i) {
                if (i == N)
                    i = 0;
                if (same(key, table_.entries_[i].name)) {
                    next_ = i + 1;
                    return table_.entries_[i].field;
                }
            }
            return -1;
        }

        static bool same(QByteArrayView key, QLatin1String name) { return key == QByteArrayView(name.data(), name.size()); }
        static bool same(const QString &key, QLatin1String name)
        {
            if (key.size() != name.size())
                return false;
            const QChar *k = key.constData();
            const char *n = name.data();
            for (qsizetype i = 0; i < name.size(); ++i) {
                if (k[i].unicode() != char16_t(uchar(n[i])))
                    return false;
            }
            return true;
        }
        const KeyTable &table_;
        std::size_t next_ = 0;
    };

private:
    struct Entry {
        QLatin1String name;
        int field = -1;
    };
    std::array<Entry, N> entries_{};
};

// The json_read rules for a value seen through an object iterator, without first copying it
// into a QJsonValue (the readers go over every key once; see scouting_report.cpp).
// `V` is QJsonValueConstRef or FlatValue (read straight from the text, see flat_json.h); both
// read alike.
template<typename V>
QString strictText(const V &value, const char *key, const QString &fallback = QString())
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined: return fallback;
    default: return readStrictText(QJsonValue(value), QLatin1String(key), fallback); // throws
    }
}
template<typename V>
std::optional<QString> optionalText(const V &value, const char *key)
{
    if (value.type() == QJsonValue::String)
        return value.toString();
    return readOptionalText(QJsonValue(value), QLatin1String(key));
}
template<typename V>
QString anyAsText(const V &value, const QString &fallback = QString())
{
    if (value.type() == QJsonValue::String)
        return value.toString();
    return readAnyAsText(QJsonValue(value), fallback);
}
template<typename V>
bool strictBool(const V &value)
{
    return value.type() == QJsonValue::Bool && value.toBool();
}
template<typename V>
DateTime readReportTimestampOf(const V &value, ReportTimeCodec *codec)
{
    if (value.type() != QJsonValue::String)
        return readReportTimestamp(QJsonValue(value), codec);
    return readReportTimeText(value.toString(), codec);
}

inline QJsonValue optionalTextValue(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// A whole stored list of reports; one time codec serves the list. `read(object, codec)` and
// `write(report, codec)` are the report type's own reader and writer.
template<typename Report, typename Read>
QList<Report> readReportList(const QJsonArray &array, const char *notAnObject, Read read)
{
    QList<Report> reports;
    reports.reserve(array.size());
    ReportTimeCodec codec;
    for (const auto element : array) {
        if (!element.isObject())
            throw JsonReadError(notAnObject);
        reports.append(read(element.toObject(), &codec));
    }
    return reports;
}

// Part of a stored list given as its elements' texts, [from, from + count), with one time codec
// for them. False when an element is not a JSON object or cannot be read: the caller then reads
// the whole list's text, which reports the fault as a whole read does.
// `readText(text, codec)`, when given, reads an element straight from its text, or declines
// (nothing) and the element is parsed as a document. The reports go to out[0, count).
template<typename Report, typename Read, typename ReadText = std::nullptr_t>
bool readReportElements(const QList<QByteArray> &elements, qsizetype from, qsizetype count, Report *out, Read read,
                        ReadText readText = nullptr)
{
    ReportTimeCodec codec;
    for (qsizetype i = from; i < from + count; ++i, ++out) {
        try {
            if constexpr (!std::is_same_v<ReadText, std::nullptr_t>) {
                if (std::optional<Report> report = readText(QByteArrayView(elements.at(i)), &codec)) {
                    *out = std::move(*report);
                    continue;
                }
            }
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(elements.at(i), &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                return false;
            *out = read(doc.object(), &codec);
        } catch (const std::exception &) {
            return false; // the whole text is read again, and that read logs the reason
        }
    }
    return true;
}

template<typename Report, typename Write>
QJsonArray writeReportList(const QList<Report> &reports, Write write)
{
    QJsonArray array;
    ReportTimeCodec codec;
    for (const Report &report : reports)
        array.append(write(report, &codec));
    return array;
}

} // namespace quorvel::detail
