#pragma once

#include "base/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace quorvel {

// The game-manual documents of the content host: the index of seasons and each season's
// manifest. Every key is optional; a key present with a value of another JSON type makes the
// whole document unreadable (the readers throw JsonReadError).

enum class SeasonStatus { draft, published, archived };

namespace season_status {
// The value whose name equals the text exactly; published for any other text.
SeasonStatus fromString(const QString &text);
QString toString(SeasonStatus status);
} // namespace season_status

struct Season {
    int year = 0;
    QString title;
    SeasonStatus status = SeasonStatus::published;
    QString manifestUrl; // "sectionsUrl", else "manifestUrl"

    static Season fromJson(const QJsonObject &json);
};

struct SeasonIndex {
    std::optional<qint64> schemaVersion;
    std::optional<QString> competition;
    std::optional<qint64> currentSeason;
    QList<Season> seasons;

    static SeasonIndex fromJson(const QJsonObject &json);
};

struct ManualSection {
    QString slug;
    QString title;
    std::optional<QString> description;
    int startPage = 1;
    std::optional<int> endPage;

    static ManualSection fromJson(const QJsonObject &json);
    bool operator==(const ManualSection &other) const = default;
};

struct SeasonManifest {
    std::optional<qint64> schemaVersion;
    std::optional<qint64> year;
    std::optional<QString> title;
    QString pdfUrl;
    std::optional<qint64> pdfPageCount;
    std::optional<QString> pdfChecksum;
    std::optional<DateTime> publishedAt;
    std::optional<DateTime> updatedAt;
    QList<ManualSection> sections;

    static SeasonManifest fromJson(const QJsonObject &json);
};

} // namespace quorvel
