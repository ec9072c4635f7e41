#pragma once

#include "logic/scouting_forms.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class BusyButton;
class LoadingTaskController;
class MatchInputsEditor;

// The Match sub-tab: one robot in one match. Submit stores the report and sends it; when the
// typed numbers name a played match of the selected event, the robot's alliance and climbing are
// filled from the official match details.
class MatchScoutingForm : public QWidget {
    Q_OBJECT
public:
    MatchScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                      std::optional<QString> initialMatch, std::function<void()> onSubmitted,
                      QWidget *parent = nullptr);

    QLineEdit *teamField() const { return team_; }
    QLineEdit *matchField() const { return match_; }
    MatchInputsEditor *editor() const { return editor_; }
    QPushButton *clearButton() const { return clear_; }
    BusyButton *submitButton() const { return submit_; }
    bool isSubmitting() const { return submitting_; }
    bool isAutofillRunning() const { return autofillInFlight_; }

    void clear();
    void submit() { runSubmit(this); }

private:
    static QCoro::Task<void> runSubmit(QPointer<MatchScoutingForm> self);
    static QCoro::Task<void> tryAutofill(QPointer<MatchScoutingForm> self);
    void showMessage(const QString &text, bool error = false);
    void setSubmitting(bool on);

    QPointer<AppController> controller_;
    QPointer<LoadingTaskController> tasks_;
    QString teamId_;
    std::function<void()> onSubmitted_;
    QLineEdit *team_ = nullptr;
    QLineEdit *match_ = nullptr;
    MatchInputsEditor *editor_ = nullptr;
    QPushButton *clear_ = nullptr;
    BusyButton *submit_ = nullptr;
    bool submitting_ = false;
    bool autofillInFlight_ = false;
    QString lastAutofilledPair_;
};

// The end both scouting forms share: "Clear" and "Submit" under `layout`, named `<prefix>Clear`
// and `<prefix>Submit`, then `content` laid into the scrolling card that fills `form`.
struct FormButtons {
    QPushButton *clear = nullptr;
    BusyButton *submit = nullptr;
};
FormButtons finishScoutingForm(QWidget *form, QWidget *content, QVBoxLayout *layout, const QString &prefix);

} // namespace quorvel
