/*
 * Builds a stored roster and signed-in state, then shows a roster page over it and reads back its
 * cards. Construction only seeds preferences and JSON; open() restores from them and creates the
 * page, so cards() and card() need open() to have run. change() then feeds one member through the
 * controller to the live page's world.
 */
#pragma once

// What the roster's rebuild tests share: Ann ("u1", an admin here) and her teammates in the stored
// roster, and the roster page alone in an active window.

#include "../shell/shell_world.h"
#include "platform/clock.h"
#include "screens/roster/roster_member_card.h"
#include "screens/roster/roster_page.h"

#include <QVBoxLayout>

namespace quorvel::test {

// The username is the lowercased display name, so "Ann" gives "ann". The join time is 3 * 86400
// seconds, three days, before the Clock's current time.
inline RosterMember teammate(const QString &id, const QString &name, AppRole role,
                             std::optional<QString> subteam = std::nullopt)
{
    RosterMember m;
    m.id = id;
    m.username = name.toLower();
    m.displayName = name;
    m.role = role;
    m.subteam = std::move(subteam);
    m.joinedAt = Clock::instance().now().addSecs(-3 * 86400);
    return m;
}

inline const QStringList kRosterAdmin =
    kAllViews + QStringList{"manage_roles", "manage_roster", "sync_data", "edit_own_profile"};

class RosterPageWorld : public ShellWorld {
public:
    std::unique_ptr<QWidget> window;
    QPointer<RosterPage> page;

    // Ann's entry comes first, then the others in the order given. Her id and username must match
    // the userId and username preferences set here.
    explicit RosterPageWorld(const QList<RosterMember> &others)
    {
        seedMember(kRosterAdmin, sampleTeam());
        prefs.setString(QStringLiteral("serverRole"), QStringLiteral("admin"));
        prefs.setString(QStringLiteral("userId"), QStringLiteral("u1"));
        prefs.setString(QStringLiteral("username"), QStringLiteral("ann"));
        QJsonArray array{teammate(QStringLiteral("u1"), QStringLiteral("Ann"), AppRole::admin).toJson()};
        for (const RosterMember &m : others)
            array.append(m.toJson());
        storeJson(QStringLiteral("roster"), array);
    }
    // Deletes the window, and the page it parents, while this object's members and the ShellWorld
    // base still exist.
    ~RosterPageWorld() { window.reset(); }

    // Throws if the window doesn't become active. The returned page belongs to the window.
    RosterPage &open(QSize size = QSize(720, 900))
    {
        restored();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new RosterPage(scope(), window.get());
        layout->addWidget(page);
        window->resize(size);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            throw std::runtime_error("the page was not shown");
        return *page;
    }

    // The cards in the list, in the order they show.
    QList<MemberCard *> cards() const
    {
        QList<MemberCard *> shown;
        QLayout *list = page->findChild<QWidget *>(QStringLiteral("rosterList"))->layout();
        // Spacers and other widgets fail the cast and are skipped.
        for (int i = 0; i < list->count(); ++i)
            if (auto *c = qobject_cast<MemberCard *>(list->itemAt(i)->widget()))
                shown.append(c);
        return shown;
    }
    // Returns null when no card shows that id.
    MemberCard *card(const QString &id) const
    {
        for (MemberCard *c : cards())
            if (c->member().id == id)
                return c;
        return nullptr;
    }
    // A member's entry as the next sync brings it.
    void change(const RosterMember &member) { runTask(controller->addRosterMember(controller->sessionWork(), member)); }
};

} // namespace quorvel::test
