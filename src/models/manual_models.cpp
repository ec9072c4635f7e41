/*
 * Reads the season index and the season manifests into structs; nothing here writes them back.
 * Each fromJson pulls its fields through shared readers that treat missing and null alike but
 * throw on a wrong kind. Lists of seasons and sections are read by a template that calls the
 * element type's own fromJson. An error thrown at any depth passes through every caller, so no
 * partly filled document is returned.
 */
#include "models/manual_models.h"

#include "base/json_read.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// An integer where one is expected: a whole number (JSON has no other integer), nothing when the
// key is missing or null; a real with a fraction, text or anything else fails.
std::optional<qint64> readInteger(const QJsonValue &value, const QString &key)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // JSON numbers arrive as doubles, so wholeness is tested by comparing with the truncated
    // value: 2024.0 passes and 2024.5 throws. The bound is 2 to the power 53, up to which a double
    // holds every whole number, and it also keeps the cast to qint64 in range.
    const double d = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!value.isDouble() || !std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
        throw JsonReadError(QStringLiteral("\"%1\" is not an integer").arg(key).toStdString());
    return qint64(d);
}

int readIntField(const QJsonValue &value, const QString &key, int fallback)
{
    const auto n = readInteger(value, key);
    if (!n)
        return fallback;
    // The range is checked on the 64-bit value before narrowing, so 3000000000 throws where int
    // has 32 bits instead of turning into another number.
    if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        throw JsonReadError(QStringLiteral("\"%1\" is out of range").arg(key).toStdString());
    return int(*n);
}

// The objects of a list key: missing or null gives none; anything but a list of objects fails.
template<typename T>
QList<T> readObjectList(const QJsonValue &value, const QString &key)
{
    QList<T> out;
    if (value.isUndefined() || value.isNull())
        return out;
    if (!value.isArray())
        throw JsonReadError(QStringLiteral("\"%1\" is not a list").arg(key).toStdString());
    for (const QJsonValue &item : value.toArray()) {
        // One element of the wrong kind rejects the whole list; elements are not skipped.
        if (!item.isObject())
            throw JsonReadError(QStringLiteral("an element of \"%1\" is not an object").arg(key).toStdString());
        // T must provide a static fromJson taking a QJsonObject. Order and duplicates are kept as
        // they come.
        out.append(T::fromJson(item.toObject()));
    }
    return out;
}

} // namespace

SeasonStatus season_status::fromString(const QString &text)
{
    // The comparison is case-sensitive, so "Draft" is not a draft and ends up published.
    if (text == QLatin1String("draft"))
        return SeasonStatus::draft;
    if (text == QLatin1String("archived"))
        return SeasonStatus::archived;
    return SeasonStatus::published;
}

QString season_status::toString(SeasonStatus status)
{
    switch (status) {
    case SeasonStatus::draft: return QStringLiteral("draft");
    case SeasonStatus::archived: return QStringLiteral("archived");
    // Published leaves the switch and shares the final return, which also covers a value outside
    // the enumeration.
    case SeasonStatus::published: break;
    }
    return QStringLiteral("published");
}

Season Season::fromJson(const QJsonObject &json)
{
    Season s;
    s.year = readIntField(json.value(QLatin1String("year")), QStringLiteral("year"), 0);
    s.title = readStrictText(json.value(QLatin1String("title")), QStringLiteral("title"));
    // Without a status the struct's default, published, stays in place.
    if (const auto status = readOptionalText(json.value(QLatin1String("status")), QStringLiteral("status")))
        s.status = season_status::fromString(*status);
    const auto sections = readOptionalText(json.value(QLatin1String("sectionsUrl")), QStringLiteral("sectionsUrl"));
    const auto manifest = readOptionalText(json.value(QLatin1String("manifestUrl")), QStringLiteral("manifestUrl"));
    // Both keys are read before one is chosen, so a manifestUrl of the wrong kind is an error even
    // when sectionsUrl is present. With neither, the URL is empty.
    s.manifestUrl = sections.value_or(manifest.value_or(QString()));
    return s;
}

SeasonIndex SeasonIndex::fromJson(const QJsonObject &json)
{
    SeasonIndex index;
    index.schemaVersion = readInteger(json.value(QLatin1String("schemaVersion")), QStringLiteral("schemaVersion"));
    index.competition = readOptionalText(json.value(QLatin1String("competition")), QStringLiteral("competition"));
    // Kept optional so that an index naming no current season differs from one that names season
    // 0.
    index.currentSeason = readInteger(json.value(QLatin1String("currentSeason")), QStringLiteral("currentSeason"));
    index.seasons = readObjectList<Season>(json.value(QLatin1String("seasons")), QStringLiteral("seasons"));
    return index;
}

ManualSection ManualSection::fromJson(const QJsonObject &json)
{
    ManualSection s;
    s.slug = readStrictText(json.value(QLatin1String("slug")), QStringLiteral("slug"));
    s.title = readStrictText(json.value(QLatin1String("title")), QStringLiteral("title"));
    s.description = readOptionalText(json.value(QLatin1String("description")), QStringLiteral("description"));
    s.startPage = readIntField(json.value(QLatin1String("startPage")), QStringLiteral("startPage"), 1);
    const QJsonValue end = json.value(QLatin1String("endPage"));
    // The check keeps a missing end page unset. Calling readIntField directly would store its
    // fallback of 0 as if it were a real page.
    if (!end.isUndefined() && !end.isNull())
        s.endPage = readIntField(end, QStringLiteral("endPage"), 0);
    return s;
}

SeasonManifest SeasonManifest::fromJson(const QJsonObject &json)
{
    SeasonManifest m;
    m.schemaVersion = readInteger(json.value(QLatin1String("schemaVersion")), QStringLiteral("schemaVersion"));
    // Unlike Season, where a missing year becomes 0, the manifest leaves it unset.
    m.year = readInteger(json.value(QLatin1String("year")), QStringLiteral("year"));
    m.title = readOptionalText(json.value(QLatin1String("title")), QStringLiteral("title"));
    m.pdfUrl = readStrictText(json.value(QLatin1String("pdfUrl")), QStringLiteral("pdfUrl"));
    m.pdfPageCount = readInteger(json.value(QLatin1String("pdfPageCount")), QStringLiteral("pdfPageCount"));
    m.pdfChecksum = readOptionalText(json.value(QLatin1String("pdfChecksum")), QStringLiteral("pdfChecksum"));
    m.publishedAt = readOptionalTimeText(json.value(QLatin1String("publishedAt")), QStringLiteral("publishedAt"));
    m.updatedAt = readOptionalTimeText(json.value(QLatin1String("updatedAt")), QStringLiteral("updatedAt"));
    // A manifest without sections still reads, with an empty list.
    m.sections = readObjectList<ManualSection>(json.value(QLatin1String("sections")), QStringLiteral("sections"));
    return m;
}

} // namespace quorvel
