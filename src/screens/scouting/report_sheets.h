#pragma once

#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace quorvel {

class AppController;

// The choice in the "Outdated Report" dialog.
enum class VersionAction { upgrade, openAnyway, cancel };

// Asks what to do with a report of an older layout version; none when the dialog was dismissed.
QCoro::Task<std::optional<VersionAction>> showVersionWarningDialog(QPointer<QWidget> parent, qint64 reportVersion);

// Open a stored report in its sheet. An outdated report first goes through the "Outdated Report"
// dialog; "Auto-Update" stores the upgraded report and opens that. They return once the sheet is
// open (or when nothing opens), without waiting for it to close.
QCoro::Task<void> showMatchReportSheet(QPointer<QWidget> context, ScoutingReport report,
                                       QPointer<AppController> controller);
QCoro::Task<void> showPitReportSheet(QPointer<QWidget> context, PitScoutingReport report,
                                     QPointer<AppController> controller);

// A blank match report for the team, match and alliance, opened in edit mode; Save adds it and
// then runs `onSaved` with it.
QCoro::Task<void> showNewMatchReportSheet(QPointer<QWidget> context, QPointer<AppController> controller,
                                          QString alliance, QString matchNumber, QString teamNumber,
                                          std::function<void(const ScoutingReport &)> onSaved = {});

// The sheet options of both report sheets: full height, closed only by their own buttons.
struct BottomSheetOptions;
BottomSheetOptions reportSheetOptions();

} // namespace quorvel
