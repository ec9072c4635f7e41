#pragma once

#include "services/session_work.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace quorvel {

class AppController;
class BottomSheet;
class BusyButton;
class ErrorBox;

// Joining a team with a join code, or creating one. The page collects and checks the input; the
// server calls and what follows them are the controller's joinTeam and createTeam. onDone runs
// after a successful join or creation, and on "Skip for now" (shown only with allowSkip).
class TeamSetupPage : public QWidget {
    Q_OBJECT
public:
    enum class Mode { join, create };
    Q_ENUM(Mode)

    TeamSetupPage(AppController &controller, std::function<void()> onDone, bool allowSkip, QWidget *parent = nullptr);

    // The page without "Skip for now" in a sheet over the window; a join or creation closes it,
    // dismissing it calls nothing. Not waited for.
    static BottomSheet *showAsSheet(QWidget *anyWidget, AppController &controller);

    Mode mode() const { return mode_; }
    bool isBusy() const { return busy_; }
    const std::optional<QString> &errorText() const { return error_; }

    QSize sizeHint() const override;

public Q_SLOTS:
    void submit();
    void setMode(quorvel::TeamSetupPage::Mode mode);
    void skip();

private:
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildJoinSection(QWidget *parent);
    QWidget *buildCreateSection(QWidget *parent);
    QWidget *buildSkipSection(QWidget *parent);
    QLineEdit *addField(QWidget *parent, QLayout *layout, const QString &caption, const QString &objectName,
                        const QString &iconName);
    QCoro::Task<void> runJoin(SessionWork session, QString code);
    QCoro::Task<void> runCreate(SessionWork session, QString name, QString number);
    void landResult(const SessionWork &session, const std::optional<QString> &error);
    void setBusy(bool busy);
    void setError(const std::optional<QString> &text);
    void restyle();

    QPointer<AppController> controller_;
    std::function<void()> onDone_;
    const bool allowSkip_;
    Mode mode_ = Mode::join;
    bool busy_ = false;
    bool done_ = false;
    std::optional<QString> error_;

    QScrollArea *scroll_ = nullptr;
    QWidget *canvas_ = nullptr;
    QLabel *tile_ = nullptr;
    ErrorBox *errorBox_ = nullptr;
    QWidget *joinSection_ = nullptr;
    QWidget *createSection_ = nullptr;
    QLineEdit *joinCode_ = nullptr;
    QLineEdit *teamName_ = nullptr;
    QLineEdit *teamNumber_ = nullptr;
    BusyButton *joinButton_ = nullptr;
    BusyButton *createButton_ = nullptr;
};

} // namespace quorvel
