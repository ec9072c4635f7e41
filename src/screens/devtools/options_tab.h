#pragma once

#include "logic/test_data.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quorvel {

class AppController;
class AppScope;
class LoadingTaskController;
class SettingsRow;

// The developer tools' action list: the user id, a forced sync, cache clearing, single local
// lists, test data, the test event, a local data check, the terms flag, the two stress tests,
// the wipe and hiding the tools again. Rebuilt whenever the controller notifies.
class OptionsTab : public QWidget {
    Q_OBJECT
public:
    explicit OptionsTab(AppScope &scope, QWidget *parent = nullptr);

    void refresh();
    SettingsRow *row(const QString &title) const; // by its title (the legal row: by either title)
    void tap(const QString &title);

    // Where the manual cache lives; tests point it at a fixture folder.
    void setManualFolder(const QString &folder) { manualFolder_ = folder; }
    // The generator seed of the next test-data or stress run (tests); 0: a fresh random seed.
    void setSeed(std::uint64_t seed) { seed_ = seed; }

    // The operations behind the rows, each a labelled progress task; they end with a snack.
    QCoro::Task<void> clearPdfCache();
    QCoro::Task<void> generate(GenerateMode mode);
    QCoro::Task<void> runStress(bool local);
    QCoro::Task<void> wipeAllData();
    void verifyData();

private:
    using Operation = std::function<QCoro::Task<void>()>;
    QCoro::Task<void> runTask(QString label, Operation operation, QString snack);
    SettingsRow *addRow(const QString &group, const QString &icon, const QString &title, const QString &subtitle,
                        std::function<void()> onTap, bool danger = false);
    void snack(const QString &text);
    void failed(const QString &label, const QString &error);
    std::uint64_t nextSeed();
    void refreshTos();

    QPointer<AppScope> scope_;
    QHash<QString, SettingsRow *> rows_;
    QString manualFolder_;
    std::uint64_t seed_ = 0;
    bool tosAccepted_ = false;
};

// Deletes the manual cache's files ("<digits>.pdf") directly inside the folder, one after
// another, and returns how many were deleted. Throws std::runtime_error at the first file that
// cannot be deleted (those before it stay deleted) or when the folder cannot be listed.
int deleteCachedManuals(const QString &folder);
// Whether the backend address is on this machine.
bool isLoopbackBackend(const QUrl &base);

} // namespace quorvel
