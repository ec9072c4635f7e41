#pragma once

#include "screens/scouting/scouting_drafts.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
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
class ScoutingFormBase;
class SlidingPager;

// The page behind the "scouting" tab: the Match, Pit and Reports sub-tabs. It takes the
// navigator's scouting requests: a sub-tab to show, and a form target with which a form opens
// pre-filled. A form starts afresh whenever its identity (the pending numbers) changes, unless
// that would lose what the member typed: a target for another team or match then asks first
// ("Keep Editing" withdraws the request), and any other change of identity keeps the form as it
// is. One that has just emptied itself after its Submit is kept too, being what a fresh one
// would be. A form's content outlives the page while the member visits another tab, and belongs
// to the event it was filled for: another event selected puts it aside until its event is back
// (ScoutingDrafts).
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
    // The pending form target as the forms read it.
    struct Target {
        bool isPit = false;
        std::optional<QString> team;
        std::optional<QString> match;
    };
    // One form: the identity of the target it was made for (or was kept for), the team and
    // event it belongs to, and whether the member is being asked before it is replaced.
    struct FormSlot {
        QPointer<ScoutingFormBase> form;
        QString identity;
        DraftTeam team;
        std::optional<QString> event;
        bool asking = false;
    };

    void rebuild();
    void takeRequests();
    void buildForms();
    void switchLater(int index);
    // What a form's Submit does last: drops the target, keeping the form (see buildForms).
    void formSubmitted(int tab);

    // The forms (scouting_page_forms.cpp).
    Target target() const;
    static QString identityFor(int tab, const Target &target);
    // Whether the target is one for that form: its team (and match) to fill in.
    static bool isFor(int tab, const Target &target);
    void placeForm(int tab, const Target &target, const std::optional<QString> &event);
    void placeFresh(int tab, const Target &target, const std::optional<QString> &event);
    // The form kept for this event, put back; false when none was.
    bool placeKept(int tab, const std::optional<QString> &event);
    void keepForm(int tab);
    // The session ended (a sign-out, the guest choice, an account switch, a reset).
    void forgetForms();
    // The message that came with the request, once the form for its target is open.
    void sayFormOpened(const Target &target);
    void install(int tab, ScoutingFormBase *form);
    std::function<void()> onSubmitted(int tab);
    static QCoro::Task<void> askBeforeReplacing(QPointer<ScoutingPage> self, int tab, QString wanted);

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
    FormSlot slots_[2]; // by sub-tab: Match, Pit
    QPointer<QWidget> reportsView_;
    QString teamId_;
    QString teamNumber_;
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
