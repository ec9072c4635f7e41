#pragma once

#include "base/date_time.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <ctime>

namespace quorvel::test {

// A JSON object from JSON text that must parse.
inline QJsonObject jsonObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", json.constData());
    return doc.object();
}

// A JSON object from a fixture written with single quotes for readability.
inline QJsonObject obj(QByteArray json)
{
    json.replace('\'', '"');
    return jsonObject(json);
}

// Through text and back, as the stored list and the server see it.
inline QJsonObject throughText(const QJsonObject &json)
{
    return QJsonDocument::fromJson(QJsonDocument(json).toJson(QJsonDocument::Compact)).object();
}

// A local time from its fields, which must name a valid time.
inline DateTime localTime(int y, int mo, int d, int h, int mi, int s, int micro)
{
    return *DateTime::fromFields(y, mo, d, h, mi, s, micro, false);
}

// A time from ISO-8601 text that must parse.
inline DateTime at(const QString &iso)
{
    const auto t = DateTime::parse(iso);
    if (!t)
        qFatal("bad time: %s", qPrintable(iso));
    return *t;
}

// Same instant and same local/UTC form.
inline bool sameTime(const DateTime &a, const DateTime &b) { return a == b && a.isUtc() == b.isUtc(); }

// Runs the test program in Central European time (UTC+1 in winter, UTC+2 in summer), so local
// and UTC times differ in every check. Call before any time is read.
inline bool useCentralEuropeanTime()
{
    qputenv("TZ",
            QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"))
                ? QByteArray("Europe/Berlin")
                : QByteArray("CET-1CEST,M3.5.0,M10.5.0/3"));
    tzset();
    return true;
}

} // namespace quorvel::test
