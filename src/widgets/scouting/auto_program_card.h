#pragma once

#include "models/auto_program.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quorvel {

class AllianceToggleChip;
class DropDown;
class StepButton;

// Edits one autonomous program. It hands every edit on as a changed copy; its owner stores it and
// calls setProgram, which updates the card in place so that typing in the notes keeps focus.
class AutoProgramCard : public QFrame {
    Q_OBJECT
public:
    AutoProgramCard(const AutoProgram &program, const QString &title, QWidget *parent = nullptr);
    const AutoProgram &program() const { return program_; }
    void setProgram(const AutoProgram &program);
    void setTitle(const QString &title);

    StepButton *positionDown() const { return posDown_; }
    StepButton *positionUp() const { return posUp_; }
    StepButton *pickupsDown() const { return pickDown_; }
    StepButton *pickupsUp() const { return pickUp_; }
    QPushButton *leavesZone() const { return leaves_; }
    QPushButton *crossesMidline() const { return crosses_; }
    QLineEdit *notesField() const { return notes_; }
    DropDown *targetList() const { return target_; }

Q_SIGNALS:
    void changed(const AutoProgram &program);
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AutoProgram program_;
    QColor color_;
    QLabel *title_ = nullptr;
    QFrame *bar_ = nullptr;
    AllianceToggleChip *red_ = nullptr;
    AllianceToggleChip *blue_ = nullptr;
    StepButton *posDown_ = nullptr;
    StepButton *posUp_ = nullptr;
    QLabel *position_ = nullptr;
    DropDown *target_ = nullptr;
    QPushButton *leaves_ = nullptr;
    QPushButton *crosses_ = nullptr;
    StepButton *pickDown_ = nullptr;
    StepButton *pickUp_ = nullptr;
    QLabel *pickups_ = nullptr;
    QLineEdit *notes_ = nullptr;
};

} // namespace quorvel
