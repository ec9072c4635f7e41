#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QTabBar;

namespace quorvel {

class AppController;
class AppScope;
class Card;
class MatchScoutingForm;
class Navigator;
class PitScoutingForm;
class ScoutingDrafts;
class SlidingPager;

// The page behind the "scouting" tab: the Match, Pit and Reports sub-tabs. It takes the
// navigator's scouting requests: a sub-tab to show, and a form target with which a form opens
// pre-filled. A form starts afresh whenever its identity (the pending numbers) changes; one that
// has just emptied itself after its Submit is kept instead, being what a fresh one would be. A
// form's content outlives the page while the member visits another tab (ScoutingDrafts).
class ScoutingPage : public QWidget {
    Q_OBJECT
public:
    enum SubTab { matchTab = 0, pitTab = 1, reportsTab = 2 };

    explicit ScoutingPage(AppScope &scope, QWidget *parent = nullptr);
    ~ScoutingPage() override;

    int currentSubTab() const;
    // Slides to the sub-tab; a tap on a tab or a horizontal swipe of the body does the same.
    void showSubTab(int index);
    SlidingPager *pager() const { return pager_; }
    MatchScoutingForm *matchForm() const;
    PitScoutingForm *pitForm() const;

    // "<team>-<match>-<pit>", absent numbers as null.
    static QString targetKey(const std::optional<QString> &team, const std::optional<QString> &match, bool isPit);

private:
    void rebuild();
    void takeRequests();
    void buildForms();
    void switchLater(int index);
    // What a form's Submit does last: drops the target, keeping the form (see buildForms).
    void formSubmitted(int tab);

    AppScope &scope_;
    QPointer<AppController> controller_;
    QPointer<Navigator> navigator_;
    // Where the forms' content waits while the page is away (another tab is shown).
    QPointer<ScoutingDrafts> drafts_;
    QLabel *noTeam_ = nullptr;
    QWidget *noEvent_ = nullptr;
    Card *tabCard_ = nullptr;
    QTabBar *tabBar_ = nullptr;
    SlidingPager *pager_ = nullptr;
    QPointer<MatchScoutingForm> matchForm_;
    QPointer<PitScoutingForm> pitForm_;
    QPointer<QWidget> reportsView_;
    QString matchIdentity_;
    QString pitIdentity_;
    QString teamId_;
    QString lastTargetKey_;
    // The sub-tab whose form has just emptied itself after a Submit, or -1.
    int emptiedTab_ = -1;
    // Opened on its Reports tab: the list is made now and the forms, out of sight, once the
    // slide to the list is over (or at once when the member leaves the list before), so opening
    // the page is two short pauses rather than one long one.
    bool reportsFirst_ = false;
    bool formsPending_ = false;
    void buildPendingForms();
};

} // namespace quorvel
