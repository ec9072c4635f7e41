#pragma once

#include "logic/correction_plan.h"
#include "logic/correction_shares.h"
#include "models/frc_match.h"
#include "models/scouting_report.h"
#include "services/session_work.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppController;
class BottomSheet;
class ProgressSpinner;
class ScoreDistributionCard;

// The full-window page on which a marked match is brought into line with its schedule and
// official score. It works on its own copy of the match's reports; every fix, addition, removal
// and merge is written through the controller at once, and "Finish"/"Resolve" write the fuel
// split and remove the match's mark.
class CorrectionResolveModal : public QWidget {
    Q_OBJECT
public:
    CorrectionResolveModal(QString matchNumber, FrcMatch match, QPointer<AppController> controller,
                           QWidget *parent = nullptr);

    // Opens the page over `anyWidget`'s window; it closes itself.
    static BottomSheet *open(QWidget *anyWidget, const QString &matchNumber, const FrcMatch &match,
                             QPointer<AppController> controller);

    const QList<ScoutingReport> &reports() const { return reports_; }
    const Percentages &percentages(bool red) const { return red ? redPct_ : bluePct_; }
    qint64 humanPlayerFuel(bool red) const { return red ? redHumanPlayer_ : blueHumanPlayer_; }
    bool isSaving() const { return saving_; }
    bool canFinish() const;
    // Whether closing now would lose something: shares or human-player fuel set here, or a merge
    // chosen but not applied. Fixes, additions, removals and merges are stored as they are made.
    bool hasUnsavedChanges() const;

    // What the cards report back.
    void moveSlider(bool red, int index, double value);
    void setHumanPlayerFuel(bool red, qint64 value);
    QCoro::Task<void> removeReport(ScoutingReport report);
    QCoro::Task<void> fixTeam(ScoutingReport report, QString team);
    QCoro::Task<void> fixAlliance(ScoutingReport report);
    // Stores a report with its team or alliance corrected, then shows it.
    QCoro::Task<void> storeFix(ScoutingReport fixed);
    void addReport(const ScoutingReport &report);
    // True when the whole group was merged.
    QCoro::Task<bool> mergeGroup(ScoutingReport merged, QStringList deleteIds);
    // "Finish": the fuel split and the mark's removal; the page closes when all went through.
    QCoro::Task<void> applyAndClose(SessionWork session);
    // The title bar's buttons, with their confirmations.
    QCoro::Task<void> confirmAndResolve();
    QCoro::Task<void> confirmAndDiscard();

Q_SIGNALS:
    void closeRequested();

private:
    void refresh();
    void closePage();
    void failed(const QString &what);
    // A report the controller no longer holds: say so and start again from its list.
    void reportGone();
    void replaceReport(const ScoutingReport &report);
    void dropReport(const QString &id);
    void reloadReports();
    void initPercentages(const QString &alliance);
    void openAdd(const QString &alliance, const QString &teamNumber);

    QString matchNumber_;
    FrcMatch match_;
    QPointer<AppController> controller_;
    QList<ScoutingReport> reports_;
    Percentages redPct_ = kEvenPercentages;
    Percentages bluePct_ = kEvenPercentages;
    // The shares as the page itself last set them, from the reports.
    Percentages redStart_ = kEvenPercentages;
    Percentages blueStart_ = kEvenPercentages;
    qint64 redHumanPlayer_ = 0;
    qint64 blueHumanPlayer_ = 0;
    bool saving_ = false;
    bool closed_ = false;

    QToolButton *close_ = nullptr;
    QPushButton *resolve_ = nullptr;
    QPushButton *finish_ = nullptr;
    ProgressSpinner *finishSpinner_ = nullptr;
    ScoreDistributionCard *redCard_ = nullptr;
    ScoreDistributionCard *blueCard_ = nullptr;
    QWidget *sections_ = nullptr; // rebuilt after every change
    QVBoxLayout *column_ = nullptr;
    // Each duplicate group's choices and busy flag, by its key, for as long as the group exists.
    struct DuplicateState {
        MergeChoices choices{};
        bool busy = false;
    };
    QHash<QString, DuplicateState> duplicateStates_;
};

} // namespace quorvel
