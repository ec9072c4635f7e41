#pragma once

#include "models/team_stats.h"

class QWidget;

namespace quorvel {

class BottomSheet;

// Opens the tall sheet with everything the statistics hold about one team: header with rank and
// pills, scoring, climbing, ratings, autonomous programs, traits and, without matches, the
// pit-report note. Returns at once.
BottomSheet *showTeamDetail(QWidget *context, const TeamStats &stats, qsizetype rank, bool isMine);

// The sheet's content (what showTeamDetail puts in the sheet).
QWidget *makeTeamDetailContent(const TeamStats &stats, qsizetype rank, bool isMine);

} // namespace quorvel
