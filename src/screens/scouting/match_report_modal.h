#pragma once

#include "logic/scouting_forms.h"
#include "models/scouting_report.h"

#include "screens/scouting/report_sheet_base.h"

#include <functional>

class QToolButton;

namespace quorvel {

class AppController;
class MatchInputsEditor;

// The body of the sheet of one match report: view mode (the report as stored) and edit mode
// (its inputs). Save replaces the stored report, or adds it when it is new.
class MatchReportModal : public ReportSheetBase {
    Q_OBJECT
public:
    MatchReportModal(ScoutingReport report, AppController &controller, bool isNew,
                     std::function<void(const ScoutingReport &)> onSaved = {}, QWidget *parent = nullptr);

    const ScoutingReport &report() const { return report_; }
    MatchInputsEditor *editor()
    {
        ensureEditPage();
        return editor_;
    }
    QToolButton *shareButton() const { return share_; }
    void share();

protected:
    QWidget *buildEditor(QWidget *parent) override;
    void resetInputs() override;
    Edits edits() override;
    std::optional<QString> afterStored() override;
    QString deleteQuestion() const override;
    QString reportId() const override { return report_.id; }
    bool hasUnsavedEdits() const override;

private:
    ScoutingReport report_;
    bool isNew_;
    std::function<void(const ScoutingReport &)> onSaved_;
    std::optional<ScoutingReport> stored_;
    MatchInputsEditor *editor_ = nullptr;
    MatchInputs shown_; // as the editor showed the stored report
    QToolButton *share_ = nullptr;
};

// The estimated score panel and the read-only sections of a match report.
QWidget *matchReportView(const ScoutingReport &report, QWidget *parent);

} // namespace quorvel
