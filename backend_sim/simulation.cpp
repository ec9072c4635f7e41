/*
 * Puts the simulated backend together: one store and one router shared by the parts, which answer
 * the requests that handle passes to the router. The constructor's order matters, as later parts
 * are handed references to earlier ones.
 */
#include "simulation.h"

#include "accounts.h"
#include "chat.h"
#include "chat_uploads.h"
#include "compat_modules.h"
#include "content.h"
#include "devices.h"
#include "events.h"
#include "profile_pictures.h"
#include "maker_site.h"
#include "reports.h"
#include "roles.h"
#include "roster.h"
#include "router.h"
#include "store.h"
#include "teams.h"

namespace quorvel::sim {

Simulation::Simulation(Options options)
    : options_(std::move(options))
    , store_(std::make_unique<Store>(options_.databasePath, options_.sequentialIds))
    , router_(std::make_unique<Router>())
    , roles_(std::make_unique<Roles>())
{
    // Opened first, so that no part is handed a store that is not open yet.
    store_->open();
    // Moving a part above one it takes would dereference a null pointer.
    accounts_ = std::make_unique<Accounts>(*store_, *router_, options_);
    devices_ = std::make_unique<Devices>(*store_, *router_, *accounts_, options_);
    teams_ = std::make_unique<Teams>(*store_, *router_, *accounts_, *roles_);
    // Accounts exists before Teams, so it learns of it through this hook: deleting an account
    // takes it off its team first.
    accounts_->setBeforeDelete([teams = teams_.get()](const QString &accountId) { teams->removeFromTeam(accountId); });
    pictures_ = std::make_unique<ProfilePictures>(*store_, *router_, *accounts_);
    roster_ = std::make_unique<Roster>(*store_, *router_, *accounts_, *teams_, *pictures_);
    events_ = std::make_unique<Events>(*store_, *router_, *accounts_, *teams_);
    reports_ = std::make_unique<Reports>(*store_, *router_, *accounts_, *teams_);
    compat_ = std::make_unique<CompatModules>(*store_, *router_, *accounts_, *teams_);
    chat_ = std::make_unique<Chat>(*store_, *router_, *accounts_, *teams_);
    chatUploads_ = std::make_unique<ChatUploads>(*store_, *router_, *accounts_, *chat_);
    makerSite_ = std::make_unique<MakerSite>(*router_);
    content_ = std::make_unique<Content>(*router_);
}

Simulation::~Simulation() = default;

// The router fills in request.args, hence the non-const reference.
Reply Simulation::handle(Request &request) const { return router_->dispatch(request); }

void Simulation::loadSeason(const QByteArray &json, int year) { events_->loadSeason(json, year); }

} // namespace quorvel::sim
