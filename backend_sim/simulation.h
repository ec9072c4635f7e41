#pragma once

#include "http.h"
#include "options.h"

#include <QByteArray>
#include <memory>

namespace quorvel::sim {

class Accounts;
class Chat;
class ChatUploads;
class CompatModules;
class Content;
class Devices;
class Events;
class ProfilePictures;
class MakerSite;
class Reports;
class Roles;
class Roster;
class Router;
class Store;
class Teams;

// The backend, once: every route the application calls, its JSON, and the state behind it (in
// memory or in a SQLite file). The tests run it in-process behind their scripting; the dev
// backend program serves it with demo data. A route added for a feature goes here, in the
// module of its family, and works in both.
class Simulation {
public:
    explicit Simulation(Options options = Options());
    ~Simulation();
    Simulation(const Simulation &) = delete;
    Simulation &operator=(const Simulation &) = delete;

    // The answer of the route the request names (its args filled in).
    Reply handle(Request &request) const;

    // Reads a season document; see Events::loadSeason.
    void loadSeason(const QByteArray &json, int year);

    // Changes apply to later requests (token lifetimes, password cost).
    Options &options() { return options_; }

    // The state, for seeding and for looking at it.
    Store &store() { return *store_; }
    Roles &roles() { return *roles_; }
    Accounts &accounts() { return *accounts_; }
    Devices &devices() { return *devices_; }
    Teams &teams() { return *teams_; }
    Roster &roster() { return *roster_; }
    Events &events() { return *events_; }
    Reports &reports() { return *reports_; }
    CompatModules &compatModules() { return *compat_; }
    Chat &chat() { return *chat_; }
    ProfilePictures &profilePictures() { return *pictures_; }
    MakerSite &makerSite() { return *makerSite_; }
    Content &content() { return *content_; }

private:
    Options options_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<Roles> roles_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Devices> devices_;
    std::unique_ptr<Teams> teams_;
    std::unique_ptr<ProfilePictures> pictures_;
    std::unique_ptr<Roster> roster_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<Reports> reports_;
    std::unique_ptr<CompatModules> compat_;
    std::unique_ptr<Chat> chat_;
    std::unique_ptr<ChatUploads> chatUploads_;
    std::unique_ptr<MakerSite> makerSite_;
    std::unique_ptr<Content> content_;
};

} // namespace quorvel::sim
