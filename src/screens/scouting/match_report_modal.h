#pragma once

#include "models/scouting_report.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class AppController;
class BusyButton;
class MatchInputsEditor;

// The body of the sheet of one match report: view mode (the report as stored) and edit mode
// (its inputs). Save replaces the stored report, or adds it when it is new.
class MatchReportModal : public QWidget {
    Q_OBJECT
public:
    MatchReportModal(ScoutingReport report, AppController &controller, bool isNew,
                     std::function<void(const ScoutingReport &)> onSaved = {}, QWidget *parent = nullptr);

    bool isEditing() const { return editing_; }
    bool isSaving() const { return saving_; }
    const ScoutingReport &report() const { return report_; }
    MatchInputsEditor *editor() const { return editor_; }
    QWidget *viewPage() const { return view_; }
    QToolButton *shareButton() const { return share_; }
    QToolButton *editButton() const { return edit_; }
    QToolButton *deleteButton() const { return delete_; }
    QPushButton *cancelButton() const { return cancel_; }
    BusyButton *saveButton() const { return save_; }

    void setEditing(bool editing);
    void cancelEdit();
    void save() { runSave(this); }
    void share();
    void askDelete() { runDelete(this); }

private:
    static QCoro::Task<void> runSave(QPointer<MatchReportModal> self);
    static QCoro::Task<void> runDelete(QPointer<MatchReportModal> self);
    void closeSheet();

    ScoutingReport report_;
    QPointer<AppController> controller_;
    bool isNew_;
    std::function<void(const ScoutingReport &)> onSaved_;
    bool editing_ = false;
    bool saving_ = false;
    QStackedWidget *pages_ = nullptr;
    QWidget *viewActions_ = nullptr;
    QWidget *editActions_ = nullptr;
    QWidget *view_ = nullptr;
    MatchInputsEditor *editor_ = nullptr;
    QToolButton *share_ = nullptr;
    QToolButton *edit_ = nullptr;
    QToolButton *delete_ = nullptr;
    QPushButton *cancel_ = nullptr;
    BusyButton *save_ = nullptr;
};

// The estimated score panel and the read-only sections of a match report.
QWidget *matchReportView(const ScoutingReport &report, QWidget *parent);

} // namespace quorvel
