#pragma once

#include "models/robot_trait.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// The fixed catalogue of 103 pit-report trait questions in seven categories, in catalogue order
//. Ids and answers are stored in reports and read by the analytics, so they are
// exact texts (en dashes, the degree sign and capitals included).
const QList<RobotTraitTemplate> &robotTraitTemplates();

// The seven categories in catalogue order: Intake, Scoring, Drive, Climb, Autonomous, Build,
// Strategy. (The trait picker sorts them by text itself.)
const QStringList &robotTraitCategories();

// The catalogue entry with that id, or nullopt (a report from another catalogue).
std::optional<RobotTraitTemplate> findRobotTraitTemplate(const QString &templateId);

// The catalogue entry of a trait, or the stand-in entry for an unknown id: for read views its
// values are empty; for edit rows (`forEditing`) they hold only the trait's stored value.
RobotTraitTemplate robotTraitTemplateFor(const RobotTrait &trait, bool forEditing = false);

// The eight autonomous target ids in order, and the label shown for each.
const QStringList &autoProgramTargets();
const QHash<QString, QString> &autoProgramTargetLabels();

} // namespace quorvel
