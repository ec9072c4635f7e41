#pragma once

#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class AppController;
class BusyButton;

// The frame both report sheets share: a header (close, title, the mode's actions), a view page and
// an edit page, and the Edit / Cancel / Save / Delete flow. A subclass supplies the report's own
// pages, how its edits are stored and what the delete question says.
class ReportSheetBase : public QWidget {
    Q_OBJECT
public:
    bool isEditing() const { return editing_; }
    bool isSaving() const { return saving_; }
    QWidget *viewPage() const { return view_; }
    QToolButton *editButton() const { return edit_; }
    QToolButton *deleteButton() const { return delete_; }
    QPushButton *cancelButton() const { return cancel_; }
    BusyButton *saveButton() const { return save_; }

    void setEditing(bool editing);
    void cancelEdit();
    void save() { runSave(this); }
    void askDelete() { runDelete(this); }
    // The close control: while editing with changes it asks "Discard changes?" first.
    void requestClose() { runClose(this); }
    // Whether closing now would lose edits: what the close control asks about.
    bool holdsUnsavedEdits() const { return editing_ && hasUnsavedEdits(); }

protected:
    // What the save flow shows: the progress task's name, the failure text's start, the log tag.
    struct SaveTexts {
        QString task;
        QString failurePrefix;
        QString logTag;
    };

    ReportSheetBase(AppController &controller, SaveTexts texts, QWidget *parent);

    // Builds the header and the view page; `leadingActions` go before Edit and Delete in view mode.
    // `refused`: the server's reason for turning the report down, shown under the header.
    // The edit page is built from buildEditor() the first time it is needed: most sheets are only
    // read, and a pit report's inputs take as long to build as the rest of the sheet.
    // `makeView` builds the view page in the parent it is given (built in place, not moved there).
    void buildSheet(const QString &title, const std::function<QWidget *(QWidget *)> &makeView,
                    const QList<QToolButton *> &leadingActions,
                    const std::optional<QString> &refused = std::nullopt);
    void ensureEditPage();
    QWidget *actionsHost() const { return viewActions_; }
    AppController *controller() const;
    void closeSheet();

    // The inputs of the stored report, built in `parent` for the edit page.
    virtual QWidget *buildEditor(QWidget *parent) = 0;
    // Puts the stored report back into the editor (only called once it is built).
    virtual void resetInputs() = 0;
    // The edited report, ready to store: a match report (new, or replacing the stored one) or a
    // pit report replacing the stored one.
    struct Edits {
        std::optional<ScoutingReport> match;
        std::optional<PitScoutingReport> pit;
        bool isNew = false;
    };
    virtual Edits edits() = 0;
    // Runs once the store succeeded, while the sheet is still there: the failure text, if any.
    virtual std::optional<QString> afterStored() { return std::nullopt; }
    virtual QString deleteQuestion() const = 0;
    virtual QString reportId() const = 0;
    // Whether the edit page holds something Save would store that is not stored.
    virtual bool hasUnsavedEdits() const = 0;

private:
    static QCoro::Task<void> runSave(QPointer<ReportSheetBase> self);
    static QCoro::Task<void> runDelete(QPointer<ReportSheetBase> self);
    static QCoro::Task<void> runClose(QPointer<ReportSheetBase> self);

    QPointer<AppController> controller_;
    SaveTexts texts_;
    bool editing_ = false;
    bool saving_ = false;
    QStackedWidget *pages_ = nullptr;
    QWidget *viewActions_ = nullptr;
    QWidget *editActions_ = nullptr;
    QWidget *view_ = nullptr;
    bool editPageBuilt_ = false;
    QToolButton *edit_ = nullptr;
    QToolButton *delete_ = nullptr;
    QPushButton *cancel_ = nullptr;
    BusyButton *save_ = nullptr;
};

} // namespace quorvel
