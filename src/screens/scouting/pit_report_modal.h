#pragma once

#include "models/pit_scouting_report.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class AppController;
class BusyButton;
class PitInputsEditor;

// The body of the sheet of one stored pit report: view mode and edit mode; Save replaces it.
class PitReportModal : public QWidget {
    Q_OBJECT
public:
    PitReportModal(PitScoutingReport report, AppController &controller, QWidget *parent = nullptr);

    bool isEditing() const { return editing_; }
    bool isSaving() const { return saving_; }
    PitInputsEditor *editor() const { return editor_; }
    QWidget *viewPage() const { return view_; }
    QToolButton *editButton() const { return edit_; }
    QToolButton *deleteButton() const { return delete_; }
    QPushButton *cancelButton() const { return cancel_; }
    BusyButton *saveButton() const { return save_; }

    void setEditing(bool editing);
    void cancelEdit();
    void save() { runSave(this); }
    void askDelete() { runDelete(this); }

private:
    static QCoro::Task<void> runSave(QPointer<PitReportModal> self);
    static QCoro::Task<void> runDelete(QPointer<PitReportModal> self);
    void closeSheet();

    PitScoutingReport report_;
    QPointer<AppController> controller_;
    bool editing_ = false;
    bool saving_ = false;
    QStackedWidget *pages_ = nullptr;
    QWidget *view_ = nullptr;
    PitInputsEditor *editor_ = nullptr;
    QWidget *viewActions_ = nullptr;
    QWidget *editActions_ = nullptr;
    QToolButton *edit_ = nullptr;
    QToolButton *delete_ = nullptr;
    QPushButton *cancel_ = nullptr;
    BusyButton *save_ = nullptr;
};

// The read-only sections of a pit report.
QWidget *pitReportView(const PitScoutingReport &report, QWidget *parent);

} // namespace quorvel
