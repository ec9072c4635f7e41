#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

// A pit report's answer to one catalogue question: the catalogue entry's id and
// the chosen answer, stored as the text itself.
struct RobotTrait {
    QString templateId;
    QString value;

    // Keys "templateId" and "value"; any value is taken in its text form, "" when missing.
    // Never fails.
    static RobotTrait fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The traits of every element that is a JSON object, other elements skipped; a value that
    // is not a list gives an empty list. Never fails.
    static QList<RobotTrait> listFromJson(const QJsonValue &value);
    static QJsonArray listToJson(const QList<RobotTrait> &traits);

    bool operator==(const RobotTrait &) const = default;
};

// One entry of the fixed trait catalogue. It has no JSON form.
struct RobotTraitTemplate {
    QString id;
    QString label;
    QString category;
    QStringList values;

    // The stand-in entry for a trait whose id is in no catalogue entry: the id as label, no
    // category, and the given values (empty for read views, the stored value for edit rows).
    static RobotTraitTemplate substitute(const QString &templateId, const QStringList &values = {});

    bool operator==(const RobotTraitTemplate &) const = default;
};

} // namespace quorvel
