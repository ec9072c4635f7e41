#pragma once

#include "logic/scouting_forms.h"
#include "screens/scouting/scouting_drafts.h"
#include "screens/scouting/scouting_form_base.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace quorvel {

class MatchInputsEditor;

// The Match sub-tab: one robot in one match. Submit stores the report and sends it; when the
// typed numbers name a played match of the selected event, the robot's alliance and climbing are
// filled from the official match details.
class MatchScoutingForm : public ScoutingFormBase {
    Q_OBJECT
public:
    MatchScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                      std::optional<QString> initialMatch, std::function<void()> onSubmitted,
                      QWidget *parent = nullptr);

    QLineEdit *teamField() const { return team_; }
    QLineEdit *matchField() const { return match_; }
    MatchInputsEditor *editor() const { return editor_; }
    bool isAutofillRunning() const { return autofillInFlight_; }
    // "Match data is not available yet.": shown while both numbers are typed but the selected
    // event's matches are not loaded, so the auto-fill cannot run.
    QLabel *noMatchDataLabel() const { return noMatchData_; }

    void clear() override;
    bool hasTypedContent() const override;
    bool shows(const std::optional<QString> &team, const std::optional<QString> &match) const override;
    // What the form holds, and the same put back (starting no auto-fill of its own).
    MatchFormDraft draft() const;
    void restore(const MatchFormDraft &draft);

protected:
    std::optional<QString> submitProblem() const override;
    Submission submission(const ReportAuthor &author) const override;

private:
    static QCoro::Task<void> tryAutofill(QPointer<MatchScoutingForm> self);
    // A number typed: the auto-fill runs once both numbers read as numbers (not, say, while the
    // form empties itself).
    void numbersEdited();
    // The controller changed: matches that have arrived let a waiting auto-fill run.
    void matchDataChanged();

    QLineEdit *team_ = nullptr;
    QLineEdit *match_ = nullptr;
    MatchInputsEditor *editor_ = nullptr;
    QLabel *noMatchData_ = nullptr;
    MatchFormContent shown() const;

    bool autofillInFlight_ = false;
    QString lastAutofilledPair_;
    // What the form was given: the initial numbers, then what the auto-fill filled in while
    // nothing else was typed.
    MatchFormContent given_;
};

} // namespace quorvel
