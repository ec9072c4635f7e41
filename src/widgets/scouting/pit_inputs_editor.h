#pragma once

#include "logic/pit_forms.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AutoProgramCard;
class Counter;
class DropDown;
class KeypadInput;
class SegmentedButton;
class TraitsSection;

// The inputs of a pit report, shared by the pit form and the edit mode of the pit report sheet:
// drivetrain and intake, climb, role, capability, fuel estimates, programs, traits and notes.
class PitInputsEditor : public QWidget {
    Q_OBJECT
public:
    // `climbingHeading`: the sheet puts a "Climbing" heading above the climb counter.
    explicit PitInputsEditor(bool climbingHeading, QWidget *parent = nullptr);

    const PitInputs &inputs() const { return inputs_; }
    void setInputs(const PitInputs &inputs);

    DropDown *drivetrain() const { return drivetrain_; }
    DropDown *intake() const { return intake_; }
    Counter *climb() const { return climb_; }
    SegmentedButton *role() const { return role_; }
    Counter *autoCapability() const { return autoCap_; }
    KeypadInput *estAutoFuel() const { return estAuto_; }
    KeypadInput *estTeleopFuel() const { return estTeleop_; }
    QToolButton *mirrorButton() const { return mirror_; }
    QPushButton *addProgramButton() const { return addProgram_; }
    QList<AutoProgramCard *> programCards() const { return cards_; }
    TraitsSection *traits() const { return traits_; }
    QPlainTextEdit *notes() const { return notes_; }

Q_SIGNALS:
    void changed();

private:
    void refresh();
    void refreshChoices();
    void rebuildCards();
    void setPrograms(QList<AutoProgram> programs);
    static QCoro::Task<void> pickTrait(QPointer<PitInputsEditor> self);

    PitInputs inputs_;
    DropDown *drivetrain_ = nullptr;
    DropDown *intake_ = nullptr;
    Counter *climb_ = nullptr;
    SegmentedButton *role_ = nullptr;
    Counter *autoCap_ = nullptr;
    KeypadInput *estAuto_ = nullptr;
    KeypadInput *estTeleop_ = nullptr;
    QToolButton *mirror_ = nullptr;
    QPushButton *addProgram_ = nullptr;
    QVBoxLayout *cardsLayout_ = nullptr;
    QList<AutoProgramCard *> cards_;
    TraitsSection *traits_ = nullptr;
    QPlainTextEdit *notes_ = nullptr;
};

} // namespace quorvel
