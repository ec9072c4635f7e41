#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace quorvel {

class AppController;
class AppScope;
class BusyButton;
class LoadingTaskController;
class PitInputsEditor;

// The Pit sub-tab: one team's robot as seen in the pits. Submit adds a new pit report.
class PitScoutingForm : public QWidget {
    Q_OBJECT
public:
    PitScoutingForm(AppScope &scope, QString teamId, std::optional<QString> initialTeam,
                    std::function<void()> onSubmitted, QWidget *parent = nullptr);

    QLineEdit *teamField() const { return team_; }
    PitInputsEditor *editor() const { return editor_; }
    QPushButton *clearButton() const { return clear_; }
    BusyButton *submitButton() const { return submit_; }
    bool isSubmitting() const { return submitting_; }
    int resetCount() const { return resetCount_; }

    void clear();
    void submit() { runSubmit(this); }

private:
    static QCoro::Task<void> runSubmit(QPointer<PitScoutingForm> self);
    void showMessage(const QString &text, bool error = false);
    void setSubmitting(bool on);

    QPointer<AppController> controller_;
    QPointer<LoadingTaskController> tasks_;
    QString teamId_;
    std::function<void()> onSubmitted_;
    QLineEdit *team_ = nullptr;
    PitInputsEditor *editor_ = nullptr;
    QPushButton *clear_ = nullptr;
    BusyButton *submit_ = nullptr;
    bool submitting_ = false;
    int resetCount_ = 0;
};

} // namespace quorvel
