// The scouting page's two forms: which form a target asks for, when a form is replaced, kept or
// asked about, and where a form waits while its page or its event is away.
#include "screens/scouting/scouting_page.h"

#include "app/app_scope.h"
#include "app/navigator.h"
#include "core/app_controller.h"
#include "screens/scouting/match_scouting_form.h"
#include "screens/scouting/pit_scouting_form.h"
#include "screens/scouting/scouting_drafts.h"
#include "widgets/kit/confirm.h"
#include "widgets/kit/sliding_pager.h"
#include "widgets/kit/snack_bar.h"

#include <QCoroTimer>
#include <QTimer>

namespace quorvel {

namespace {

QString numberPart(const std::optional<QString> &number) { return number ? *number : QStringLiteral("null"); }

} // namespace

QString ScoutingPage::targetKey(const std::optional<QString> &team, const std::optional<QString> &match, bool isPit)
{
    return numberPart(team) + QLatin1Char('-') + numberPart(match) + QLatin1Char('-')
        + (isPit ? QStringLiteral("true") : QStringLiteral("false"));
}

ScoutingPage::Target ScoutingPage::target() const
{
    if (!navigator_)
        return {};
    return Target{navigator_->pendingScoutIsPit(), navigator_->pendingScoutTeamNumber(),
                  navigator_->pendingScoutMatchNumber()};
}

QString ScoutingPage::identityFor(int tab, const Target &target)
{
    if (tab == pitTab)
        return target.isPit ? QStringLiteral("pit-") + numberPart(target.team) : QStringLiteral("pit");
    // While the target is the pit form's, the match form's numbers count as empty.
    return QStringLiteral("match-") + (target.isPit ? QString() : numberPart(target.team)) + QLatin1Char('-')
        + (target.isPit ? QString() : numberPart(target.match));
}

bool ScoutingPage::isFor(int tab, const Target &target)
{
    return tab == pitTab ? target.isPit && target.team : !target.isPit && (target.team || target.match);
}

std::function<void()> ScoutingPage::onSubmitted(int tab)
{
    QPointer<ScoutingPage> page = this;
    return [page, tab] {
        if (page)
            page->formSubmitted(tab);
    };
}

void ScoutingPage::install(int tab, ScoutingFormBase *form)
{
    // Later: the old form may be the one whose submission got us here.
    if (QWidget *old = pager_->replacePage(tab, form))
        old->deleteLater();
    slots_[tab].form = form;
}

void ScoutingPage::placeFresh(int tab, const Target &target, const std::optional<QString> &event)
{
    FormSlot &slot = slots_[tab];
    if (tab == pitTab)
        install(tab, new PitScoutingForm(scope_, teamId_, target.isPit ? target.team : std::nullopt, onSubmitted(tab)));
    else
        install(tab, new MatchScoutingForm(scope_, teamId_, target.isPit ? std::nullopt : target.team,
                                           target.isPit ? std::nullopt : target.match, onSubmitted(tab)));
    slot.identity = identityFor(tab, target);
    slot.team = {teamId_, teamNumber_};
    slot.event = event;
}

bool ScoutingPage::placeKept(int tab, const std::optional<QString> &event)
{
    if (!drafts_)
        return false;
    FormSlot &slot = slots_[tab];
    if (tab == pitTab) {
        auto kept = drafts_->takePit({teamId_, teamNumber_}, event);
        if (!kept)
            return false;
        auto *form = new PitScoutingForm(scope_, teamId_, std::nullopt, onSubmitted(tab));
        form->restore(kept->draft);
        install(tab, form);
        slot.identity = kept->identity;
    } else {
        auto kept = drafts_->takeMatch({teamId_, teamNumber_}, event);
        if (!kept)
            return false;
        auto *form = new MatchScoutingForm(scope_, teamId_, std::nullopt, std::nullopt, onSubmitted(tab));
        form->restore(kept->draft);
        install(tab, form);
        slot.identity = kept->identity;
    }
    slot.team = {teamId_, teamNumber_};
    slot.event = event;
    return true;
}

void ScoutingPage::forgetForms()
{
    // What the member typed ends with their session: the next member finds empty forms, and
    // nothing of it is kept as the page closes (the frame replaces it right after a sign-out).
    for (int tab : {int(matchTab), int(pitTab)}) {
        FormSlot &slot = slots_[tab];
        if (slot.form)
            slot.form->clear();
        slot = FormSlot{};
    }
    emptiedTab_ = -1;
    lastTargetKey_.clear();
}

void ScoutingPage::keepForm(int tab)
{
    const FormSlot &slot = slots_[tab];
    if (!drafts_ || !slot.form)
        return;
    if (auto *pit = qobject_cast<PitScoutingForm *>(slot.form))
        drafts_->keepPit({slot.team, slot.event, slot.identity, pit->draft()});
    else if (auto *match = qobject_cast<MatchScoutingForm *>(slot.form))
        drafts_->keepMatch({slot.team, slot.event, slot.identity, match->draft()});
}

void ScoutingPage::placeForm(int tab, const Target &target, const std::optional<QString> &event)
{
    FormSlot &slot = slots_[tab];
    if (slot.asking)
        return; // stays as it is until the member has answered
    const QString wanted = identityFor(tab, target);
    // Filled for another team or event: it waits for them, and this one's form comes back. The
    // same team under a new id (a rejoin) makes the form again too, so it reports under that id.
    const bool elsewhere =
        slot.form && (slot.team.id != teamId_ || slot.team.number != teamNumber_ || slot.event != event);
    if (elsewhere)
        keepForm(tab);
    if ((elsewhere || !slot.form) && !placeKept(tab, event))
        return placeFresh(tab, target, event);
    if (slot.identity == wanted)
        return;
    if (emptiedTab_ == tab) {
        // Just emptied by its Submit: what a fresh one without target would be, kept (back at
        // its top, as a fresh one starts) instead of built again.
        slot.form->scrollToTop();
        slot.identity = wanted;
        return;
    }
    if (!slot.form->hasTypedContent())
        return placeFresh(tab, target, event);
    // What the member typed is never replaced silently: a target for this form naming another
    // team or match asks first; any other change (the target dropped, or the other form's)
    // leaves the form as it is.
    if (isFor(tab, target) && !slot.form->shows(target.team, tab == pitTab ? std::nullopt : target.match)) {
        askBeforeReplacing(this, tab, wanted);
        return;
    }
    slot.identity = wanted;
}

void ScoutingPage::sayFormOpened(const Target &target)
{
    const int tab = target.isPit ? pitTab : matchTab;
    const FormSlot &slot = slots_[tab];
    // Only once the form stands for the target: not while the member is asked about a typed one.
    if (!navigator_ || !isFor(tab, target) || slot.asking || !slot.form || slot.identity != identityFor(tab, target))
        return;
    const QString message = navigator_->takeScoutingFormMessage();
    if (message.isEmpty())
        return;
    // After the current event, so the page is in the window whose message strip shows it.
    QTimer::singleShot(0, this, [this, message] {
        if (SnackBarHost *host = SnackBarHost::ensure(window()))
            host->show(message);
    });
}

QCoro::Task<void> ScoutingPage::askBeforeReplacing(QPointer<ScoutingPage> self, int tab, QString wanted)
{
    self->slots_[tab].asking = true;
    // Once the page is in place and on that form's sub-tab (a page opened by the request is
    // still being built), so the question shows over the form it is about.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    const bool discard = co_await confirmDialog(
        self, QStringLiteral("Discard changes?"),
        QStringLiteral("Your changes to this report have not been saved and will be lost."), QStringLiteral("Discard"),
        QStringLiteral("Keep Editing"), true);
    if (!self)
        co_return;
    self->slots_[tab].asking = false;
    const Target now = self->target();
    // Answered for the target still asked for; another one asked for meanwhile is looked at anew.
    if (identityFor(tab, now) == wanted && self->controller_ && self->controller_->currentTeam()) {
        if (discard) {
            self->placeFresh(tab, now, self->controller_->selectedEventCode());
        } else if (self->navigator_) {
            // The request is withdrawn: the form stays with what was typed, and asking for that
            // target again asks again.
            self->lastTargetKey_.clear();
            self->navigator_->clearPendingScoutingForm();
        }
    }
    self->rebuild();
}

} // namespace quorvel
