#pragma once

// Internal pieces shared by the report readers and writers: the reading and
// writing of "timestamp" with a fast path for whole stored lists, and the one-pass key dispatch.

#include "base/date_time.h"

#include "base/json_read.h"

#include <QHash>
#include <QByteArray>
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
DateTime readReportTimestamp(QJsonValueConstRef value, ReportTimeCodec *codec);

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
        int field(const QString &key)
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

    private:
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
QString strictText(QJsonValueConstRef value, const char *key, const QString &fallback = QString());
std::optional<QString> optionalText(QJsonValueConstRef value, const char *key);
QString anyAsText(QJsonValueConstRef value, const QString &fallback = QString());
inline bool strictBool(QJsonValueConstRef value) { return value.type() == QJsonValue::Bool && value.toBool(); }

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
// for them. Nothing when an element is not a JSON object or cannot be read: the caller then reads
// the whole list's text, which reports the fault as a whole read does.
template<typename Report, typename Read>
std::optional<QList<Report>> readReportElements(const QList<QByteArray> &elements, qsizetype from, qsizetype count,
                                                Read read)
{
    QList<Report> reports;
    reports.reserve(count);
    ReportTimeCodec codec;
    for (qsizetype i = from; i < from + count; ++i) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(elements.at(i), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return std::nullopt;
        try {
            reports.append(read(doc.object(), &codec));
        } catch (const std::exception &) {
            return std::nullopt; // the whole text is read again, and that read logs the reason
        }
    }
    return reports;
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
