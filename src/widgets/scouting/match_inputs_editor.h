#pragma once

#include "logic/scouting_forms.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace quorvel {

class AllianceToggleChip;
class BrokenPartsList;
class Counter;
class KeypadInput;
class RatingCounter;
class ToggleRow;

// The inputs of a match report, shared by the match form and the edit mode of the match report
// sheet: alliance, autonomous, teleop, ratings, deficiencies and notes.
class MatchInputsEditor : public QWidget {
    Q_OBJECT
public:
    // `allianceAsSection`: the sheet heads the alliance chips with a section title; the form
    // shows them in a labelled row.
    explicit MatchInputsEditor(bool allianceAsSection, QWidget *parent = nullptr);

    const MatchInputs &inputs() const { return inputs_; }
    void setInputs(const MatchInputs &inputs);
    // "(tower auto-filled)" after the "Autonomous" title.
    void setAutoFilledMark(bool on);
    bool autoFilledMark() const;

    AllianceToggleChip *redChip() const { return red_; }
    AllianceToggleChip *blueChip() const { return blue_; }
    KeypadInput *autoFuel() const { return autoFuel_; }
    ToggleRow *canClimb() const { return canClimb_; }
    ToggleRow *autoSuccessful() const { return autoSuccess_; }
    KeypadInput *teleopFuel() const { return teleopFuel_; }
    Counter *towerLevel() const { return tower_; }
    RatingCounter *rating(int index) const { return ratings_.value(index); }
    BrokenPartsList *brokenParts() const { return parts_; }
    ToggleRow *disabledToggle() const { return disabled_; }
    QPlainTextEdit *notes() const { return notes_; }

Q_SIGNALS:
    void changed();
    // Tower Level or Can Climb set by hand: the auto-fill mark goes.
    void towerEdited();

private:
    void refresh();
    void edit(const std::function<void(MatchInputs &)> &change);

    MatchInputs inputs_;
    AllianceToggleChip *red_ = nullptr;
    AllianceToggleChip *blue_ = nullptr;
    QLabel *autoMark_ = nullptr;
    KeypadInput *autoFuel_ = nullptr;
    ToggleRow *canClimb_ = nullptr;
    ToggleRow *autoSuccess_ = nullptr;
    KeypadInput *teleopFuel_ = nullptr;
    Counter *tower_ = nullptr;
    QList<RatingCounter *> ratings_;
    BrokenPartsList *parts_ = nullptr;
    ToggleRow *disabled_ = nullptr;
    QPlainTextEdit *notes_ = nullptr;
};

// A notes field of `lines` visible lines with a hint.
QPlainTextEdit *notesField(const QString &hint, int lines, QWidget *parent);

} // namespace quorvel
