#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

class QVBoxLayout;

namespace quorvel {

class AppController;
class AuthService;
class HoldToUnlockTile;
class LoadingTaskController;
class SettingsRow;

// The Danger Zone card: delete all match or pit reports (for members who may delete any report)
// and the factory-reset tile, which also unlocks the developer tools when held.
class DangerZone : public QFrame {
    Q_OBJECT
public:
    DangerZone(AppController &controller, AuthService &auth, LoadingTaskController &tasks, QWidget *parent = nullptr);
    void refresh();

    QCoro::Task<void> confirmDeleteAllReports(bool match);
    QCoro::Task<void> confirmFactoryReset();
    void unlockDeveloperTools();
    // What a factory reset says when the server ended the session its account deletion went under.
    static QString notDeletedText();

    SettingsRow *deleteMatchRow() const { return deleteMatch_; }
    SettingsRow *deletePitRow() const { return deletePit_; }
    HoldToUnlockTile *resetTile() const { return resetTile_; }

private:
    QPointer<AppController> controller_;
    QPointer<AuthService> auth_;
    QPointer<LoadingTaskController> tasks_;
    QWidget *deleteRows_ = nullptr;
    SettingsRow *deleteMatch_ = nullptr;
    SettingsRow *deletePit_ = nullptr;
    HoldToUnlockTile *resetTile_ = nullptr;
};

} // namespace quorvel
