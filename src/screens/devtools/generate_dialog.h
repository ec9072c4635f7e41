#pragma once

#include "logic/test_data.h"

#include "widgets/kit/typed_changes.h"

class QLineEdit;

namespace quorvel {

class SegmentedButton;

// "Generate Test Data": report type, team and match counts, and whether the own team is among
// the teams. A count field keeps its last whole number while its text is not one; the counts
// are clamped only after the dialog.
class GenerateDialog : public GuardedDialog {
    Q_OBJECT
public:
    // ownTeamNumber empty: no current team, the own-team toggle is faded and inert.
    GenerateDialog(GenerateMode mode, bool hasTeam, const QString &ownTeamNumber, QWidget *parent = nullptr);

    GenerateMode mode() const { return mode_; }
    int teamCount() const { return teamCount_; }
    int matchCount() const { return matchCount_; }
    bool includeOwnTeam() const { return includeOwn_; }

    // For tests and the buttons.
    QLineEdit *teamsField() const { return teams_; }
    QLineEdit *matchesField() const { return matches_; }
    void setMode(GenerateMode mode);
    void toggleOwnTeam();

private:
    void readFields();

    GenerateMode mode_;
    bool hasTeam_;
    int teamCount_ = 6;
    int matchCount_ = 6;
    bool includeOwn_ = false;
    SegmentedButton *modes_ = nullptr;
    QLineEdit *teams_ = nullptr;
    QLineEdit *matches_ = nullptr;
    QWidget *ownToggle_ = nullptr;
};

} // namespace quorvel
