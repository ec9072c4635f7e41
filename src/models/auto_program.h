#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace quorvel {

// An autonomous routine of a pit report. A default-constructed program is the
// reader's default: red, position 0, target "flexible", leaving the start zone, not crossing
// the midline, no pickups, no notes.
struct AutoProgram {
    QString alliance = QStringLiteral("red");
    qint64 startingPosition = 0;
    QString target = QStringLiteral("flexible");
    bool leavesStartZone = true;
    bool crossesMidline = false;
    qint64 pickupCount = 0;
    QString notes;

    // Keys "alliance", "startingPosition", "target", "leavesStartZone", "crossesMidline",
    // "pickupCount", "notes"; every key optional. Never fails:
    // - alliance and notes: any value in its text form ("red" and "" when missing);
    // - startingPosition and pickupCount: the integer rule, 0 by default;
    // - target: the value's text form when it is one of `autoProgramTargets()`, else "flexible";
    // - leavesStartZone: true unless the value is the boolean false;
    // - crossesMidline: false unless the value is the boolean true.
    static AutoProgram fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The programs of every element that is a JSON object when the value is a non-empty list;
    // anything else (missing, empty, not a list) gives an empty list.
    static QList<AutoProgram> listFromJson(const QJsonValue &value);
    static QJsonArray listToJson(const QList<AutoProgram> &programs);

    // copyWith: each returns a copy with one field replaced; chain them for several.
    AutoProgram withAlliance(const QString &v) const
    {
        auto c = *this;
        c.alliance = v;
        return c;
    }
    AutoProgram withStartingPosition(qint64 v) const
    {
        auto c = *this;
        c.startingPosition = v;
        return c;
    }
    AutoProgram withTarget(const QString &v) const
    {
        auto c = *this;
        c.target = v;
        return c;
    }
    AutoProgram withLeavesStartZone(bool v) const
    {
        auto c = *this;
        c.leavesStartZone = v;
        return c;
    }
    AutoProgram withCrossesMidline(bool v) const
    {
        auto c = *this;
        c.crossesMidline = v;
        return c;
    }
    AutoProgram withPickupCount(qint64 v) const
    {
        auto c = *this;
        c.pickupCount = v;
        return c;
    }
    AutoProgram withNotes(const QString &v) const
    {
        auto c = *this;
        c.notes = v;
        return c;
    }

    bool operator==(const AutoProgram &) const = default;
};

} // namespace quorvel
