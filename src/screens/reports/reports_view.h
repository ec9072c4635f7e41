#pragma once

#include "logic/reports_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class AppController;
class AppScope;
class DropDown;
class LoadingTaskController;
class MatchGroupCard;

// The Reports sub-tab: the team's match reports grouped by match and its pit reports, the
// outdated banner with "Update All", the event filter, and marking matches for correction.
// Everything shown is derived from the controller on each rebuild; the controller's
// notifications within one event-loop turn make one rebuild.
class ReportsView : public QWidget {
    Q_OBJECT
public:
    ReportsView(AppScope &scope, const QString &teamId, QWidget *parent = nullptr);

    const std::optional<QString> &eventFilter() const { return filter_; }
    void setEventFilter(std::optional<QString> eventCode);
    const ReportsViewData &data() const { return data_; }
    // The cards made so far (the first batches).
    QList<MatchGroupCard *> cards() const;
    int rebuildCount() const { return rebuilds_; }
    static constexpr int kCardBatch = 40;

    // Derives and shows everything now.
    void rebuild();
    void markMatchForCorrection(const QString &matchNumber);
    // Opens the correction page of a marked match; does not wait for it.
    void openCorrectionModal(const QString &matchNumber);
    // Upgrades every outdated report of the team, one at a time, matches first.
    QCoro::Task<void> updateAll();

private:
    void scheduleRebuild();
    void showMessage(const QString &text, bool error = false, int ms = 0);
    void addMatchSection(QVBoxLayout *column);
    void addPitSection(QVBoxLayout *column);
    QWidget *makeBanner();
    // Cards are made a batch at a time, the next batch when the list is scrolled near its end,
    // so a rebuild costs what is on screen rather than every match of the season.
    void addMoreCards();

    QPointer<AppController> controller_;
    QPointer<LoadingTaskController> tasks_;
    QString teamId_;
    std::optional<QString> filter_;
    // Cards the member opened stay open when a notification rebuilds the list.
    QSet<QString> expanded_;
    ReportsViewData data_;
    QScrollArea *scroll_ = nullptr;
    QWidget *column_ = nullptr;
    QVBoxLayout *cards_ = nullptr;
    qsizetype builtCards_ = 0;
    QVBoxLayout *pits_ = nullptr; // pit rows come in batches too, once every card is made
    qsizetype builtPits_ = 0;
    bool pending_ = false;
    int rebuilds_ = 0;
};

} // namespace quorvel
