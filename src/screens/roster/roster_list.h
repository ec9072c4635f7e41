#pragma once

#include "logic/roster_view.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace quorvel {

class AppScope;
class MemberCard;

// The member cards of the roster page, in groups or not. The state of the application changes
// often (every sync starts and ends) while the roster seldom does, so showing the same members
// again changes nothing: a card is made only for a member whose entry changed or who came in,
// the other cards stay as they are (open, focused) wherever the list moves them.
class RosterList : public QWidget {
    Q_OBJECT
public:
    // What the cards show besides the members.
    struct Options {
        roster::GroupMode mode = roster::GroupMode::flat;
        QString ownId;
        AppRole actingRole = AppRole::viewer;
        bool manageRoles = false;
        bool manageRoster = false;
        bool operator==(const Options &) const = default;
    };

    explicit RosterList(AppScope &scope, QWidget *parent = nullptr);

    // Shows the groups (of the members shown, filtered and sorted). Returns whether anything
    // changed. Many new cards come over a few turns of the event loop.
    bool showMembers(const QList<roster::RosterGroup> &groups, const Options &options);

private:
    // One item of the list's layout: a card or a group header, the space after a group, or the
    // stretch at the end.
    struct Entry {
        QWidget *widget = nullptr;
        enum Spacer { none, spacing, stretch } spacer = none;
    };
    // Puts the layout's items in the order wanted, moving those it holds.
    void arrange(const QList<Entry> &wanted);
    void refreshTimes();
    MemberCard *makeCard(const RosterMember &member, const Options &options);

    QPointer<AppScope> scope_;
    QVBoxLayout *layout_ = nullptr;
    std::optional<QList<roster::RosterGroup>> groups_;
    Options options_;
    QHash<QString, MemberCard *> cards_; // by member id
    QHash<QString, QWidget *> headers_;  // group headers, by what they show
    bool pending_ = false;               // cards still to make for the roster shown
    bool continues_ = false;             // the next turn's share is asked for
};

} // namespace quorvel
