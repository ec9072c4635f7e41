#pragma once

#include "models/pit_scouting_report.h"
#include "models/scouting_report.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class BusyButton;
class LoadingTaskController;
struct ReportAuthor;

// What both scouting forms share: the scrolling card their inputs sit in, the Clear and Submit row
// under them, and the Submit flow (checks, one at a time, progress task, storing the new report,
// the messages, emptying the form).
class ScoutingFormBase : public QWidget {
    Q_OBJECT
public:
    QPushButton *clearButton() const { return clear_; }
    BusyButton *submitButton() const { return submit_; }
    bool isSubmitting() const { return submitting_; }

    virtual void clear() = 0;
    // Whether the form holds something the member put in, beyond what it was given (its
    // target's numbers, what the auto-fill filled in): what replacing it would lose.
    virtual bool hasTypedContent() const = 0;
    // Whether its numbers are these (a pit form has no match number).
    virtual bool shows(const std::optional<QString> &team, const std::optional<QString> &match) const = 0;
    void submit() { runSubmit(this); }
    // Back at the top; a focused control left out of view hands the focus to the first control.
    void scrollToTop();

protected:
    // The progress task's name, the failure text's start, the log tag, the buttons' name prefix.
    struct SubmitTexts {
        QString task;
        QString failurePrefix;
        QString logTag;
        QString namePrefix;
    };

    ScoutingFormBase(AppScope &scope, QString teamId, std::function<void()> onSubmitted, SubmitTexts texts,
                     QWidget *parent);

    // The widget inside the card that takes the inputs. It is in place from the start, so the
    // inputs are built where they stay instead of being moved (and restyled) afterwards.
    QWidget *content() const { return content_; }
    QVBoxLayout *contentLayout() const { return contentLayout_; }
    // Puts "Clear" and "Submit" under the inputs; called once the inputs are laid out.
    void addButtons();
    AppController *controller() const;

    // Why Submit cannot go on now (shown as it is), or nothing.
    virtual std::optional<QString> submitProblem() const = 0;
    // The new report by `author` and the text shown once it is stored.
    struct Submission {
        std::optional<ScoutingReport> match;
        std::optional<PitScoutingReport> pit;
        QString saved;
    };
    virtual Submission submission(const ReportAuthor &author) const = 0;

private:
    static QCoro::Task<void> runSubmit(QPointer<ScoutingFormBase> self);
    void showMessage(const QString &text, bool error = false);
    // The Submit button turning and disabled while a store waits.
    void setBusyLook(bool on);

    QPointer<AppController> controller_;
    QPointer<LoadingTaskController> tasks_;
    QString teamId_;
    std::function<void()> onSubmitted_;
    SubmitTexts texts_;
    QScrollArea *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QVBoxLayout *contentLayout_ = nullptr;
    QPushButton *clear_ = nullptr;
    BusyButton *submit_ = nullptr;
    bool submitting_ = false;
};

} // namespace quorvel
