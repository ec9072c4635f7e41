#pragma once

#include "screens/scouting/scouting_drafts.h"
#include "screens/scouting/scouting_form_base.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;

namespace quorvel {

class PitInputsEditor;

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
    bool hasTypedContent() const override;
    bool shows(const std::optional<QString> &team, const std::optional<QString> &match) const override;
    // What the form holds, and the same put back.
    PitFormDraft draft() const;
    void restore(const PitFormDraft &draft);

protected:
    std::optional<QString> submitProblem() const override;
    Submission submission(const ReportAuthor &author) const override;

private:
    QLineEdit *team_ = nullptr;
    PitFormContent shown() const;

    PitInputsEditor *editor_ = nullptr;
    int resetCount_ = 0;
    // What the form was given: the initial team number.
    PitFormContent given_;
};

} // namespace quorvel
