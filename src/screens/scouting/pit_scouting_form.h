#pragma once

#include "screens/scouting/scouting_form_base.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace quorvel {

class PitInputsEditor;
struct PitFormDraft;

// The Pit sub-tab: one team's robot as seen in the pits. Submit adds a new pit report.
class PitScoutingForm : public ScoutingFormBase {
    Q_OBJECT
public:
    PitScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                    std::function<void()> onSubmitted, QWidget *parent = nullptr);

    QLineEdit *teamField() const { return team_; }
    PitInputsEditor *editor() const { return editor_; }
    int resetCount() const { return resetCount_; }

    void clear() override;
    // What the member has put in, and the same put back.
    PitFormDraft draft() const;
    void restore(const PitFormDraft &draft);

protected:
    std::optional<QString> submitProblem() const override;
    Submission submission(const ReportAuthor &author) const override;

private:
    QLineEdit *team_ = nullptr;
    PitInputsEditor *editor_ = nullptr;
    int resetCount_ = 0;
};

} // namespace quorvel
