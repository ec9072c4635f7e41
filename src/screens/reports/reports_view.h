#pragma once

#include "logic/reports_view.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace quorvel {

class AppController;
class AppScope;
class AuthService;
class LoadingTaskController;
class MatchGroupCard;
class RecyclingList;

// The Reports sub-tab: the team's match reports grouped by match and its pit reports, the
// outdated banner with "Update All", the event filter, and marking matches for correction.
// Everything shown is derived from the controller's report lists when they have changed; the
// controller's notifications within one event-loop turn make one rebuild. Only the rows on screen have
// widgets: a season of matches costs what one screen does, and a rebuild fills the widgets
// shown in place.
class ReportsView : public QWidget {
    Q_OBJECT
public:
    ReportsView(AppScope &scope, const QString &teamId, QWidget *parent = nullptr);

    const std::optional<QString> &eventFilter() const { return filter_; }
    void setEventFilter(std::optional<QString> eventCode);
    const ReportsViewData &data() const { return data_; }
    // The match cards made now: those on screen and half a screen around, in list order.
    QList<MatchGroupCard *> cards() const;
    int rebuildCount() const { return rebuilds_; }
    RecyclingList *list() const { return list_; }
    // Scrolls the card of a match into view (it is made then); null when no such card is listed.
    MatchGroupCard *showCard(const QString &matchNumber);

    // Derives everything again when the report lists changed, and shows it now.
    void rebuild();
    void markMatchForCorrection(const QString &matchNumber);
    // Opens the correction page of a marked match; does not wait for it.
    void openCorrectionModal(const QString &matchNumber);
    // Upgrades every outdated report of the team, one at a time, matches first.
    QCoro::Task<void> updateAll();

private:
    void scheduleRebuild();
    void showMessage(const QString &text, bool error = false, int ms = 0);
    QWidget *makeRow(int kind);
    void bindRow(QWidget *widget, qsizetype index);
    MatchGroupCard *makeCard();
    // Whether the outdated banner ("Update All") holds the keyboard focus.
    bool bannerHoldsFocus() const;
    // The focus to the first report listed, match or pit.
    void focusFirstReport();

    QPointer<AppController> controller_;
    QPointer<LoadingTaskController> tasks_;
    QPointer<AuthService> auth_;
    QString teamId_;
    std::optional<QString> filter_;
    // Cards the member opened stay open when a notification rebuilds the list.
    QSet<QString> expanded_;
    ReportsViewData data_;
    QList<ReportsRow> rows_;
    QList<MatchCorrection> corrections_; // as at the last rebuild
    std::optional<quint64> derivedRevision_; // of the report lists `data_` was derived from
    QHash<QWidget *, qsizetype> boundRows_;  // the row each widget shows
    RecyclingList *list_ = nullptr;
    QLabel *empty_ = nullptr;
    bool pending_ = false;
    int rebuilds_ = 0;
};

} // namespace quorvel
