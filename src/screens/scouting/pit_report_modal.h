#pragma once

#include "logic/pit_forms.h"
#include "models/pit_scouting_report.h"

#include "screens/scouting/report_sheet_base.h"

namespace quorvel {

class AppController;
class PitInputsEditor;

// The body of the sheet of one stored pit report: view mode and edit mode; Save replaces it.
class PitReportModal : public ReportSheetBase {
    Q_OBJECT
public:
    PitReportModal(PitScoutingReport report, AppController &controller, QWidget *parent = nullptr);

    PitInputsEditor *editor()
    {
        ensureEditPage();
        return editor_;
    }

protected:
    QWidget *buildEditor(QWidget *parent) override;
    void resetInputs() override;
    Edits edits() override;
    QString deleteQuestion() const override;
    QString reportId() const override { return report_.id; }
    bool hasUnsavedEdits() const override;

private:
    PitScoutingReport report_;
    PitInputsEditor *editor_ = nullptr;
    PitInputs shown_; // as the editor showed the stored report
};

// The read-only sections of a pit report.
QWidget *pitReportView(const PitScoutingReport &report, QWidget *parent);

} // namespace quorvel
