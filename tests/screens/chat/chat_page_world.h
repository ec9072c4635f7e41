#pragma once

// What the chat page tests share: the first-run world (controller, services, documents host and
// a window on the stand-in) with the chat routes, a member "u1" (Ann) of the stand-in team with
// teammates "u2" (bo) and "u3" (cy) on the roster, and readers for what the page shows.

#include "../login/first_run_world.h"
#include "screens/chat/chat_page.h"
#include "screens/chat/conversation_list_panel.h"
#include "screens/chat/conversation_list_view.h"
#include "screens/chat/conversation_tile.h"
#include "screens/chat/new_chat_sheet.h"
#include "screens/chat/new_chat_sheet_rows.h"
#include "stand_in_chat.h"
#include "widgets/kit/snack_bar.h"

#include <QJsonArray>

namespace quorvel::test {

inline RosterMember rosterEntry(const QString &id, const QString &username, const QString &displayName)
{
    RosterMember m;
    m.id = id;
    m.username = username;
    m.displayName = displayName;
    return m;
}

class ChatPageWorld : public FirstRunWorld {
public:
    StandInChat chat{backend()};

    ChatPageWorld()
    {
        Timings t = firstRunTimings();
        const Timings live = liveChatTimings();
        t.chatSecond = live.chatSecond;
        t.chatHeartbeat = live.chatHeartbeat;
        t.chatWatchdogGrace = live.chatWatchdogGrace;
        t.chatOpenGrace = live.chatOpenGrace;
        t.chatReconnectFirst = live.chatReconnectFirst;
        t.chatReconnectMax = live.chatReconnectMax;
        t.chatDisconnectWait = live.chatDisconnectWait;
        t.chatRefresh = live.chatRefresh;
        Timings::set(t);
        ChatPage::forgetRememberedConversation();
    }

    // Signed in as "u1" (ann.lee@example.org), with the team unless told otherwise, the roster
    // given (Ann, bo and cy by default), the terms accepted or not, and the server's permissions
    // as last stored (none unless given).
    AppController &member(bool termsAccepted, bool withTeam = true, std::optional<QList<RosterMember>> roster = {},
                          const QStringList &permissions = {})
    {
        auth.storage.values.insert(QStringLiteral("auth_email"), QStringLiteral("ann.lee@example.org"));
        signIn(QStringLiteral("u1"));
        if (withTeam) {
            TeamData team;
            team.id = QStringLiteral("team-1");
            team.name = QStringLiteral("Stand-in Robotics");
            team.teamNumber = QStringLiteral("9999");
            team.teamCode = QStringLiteral("JOIN99");
            prefs.setString(QStringLiteral("currentTeam"),
                            QString::fromUtf8(QJsonDocument(team.toJson()).toJson(QJsonDocument::Compact)));
        }
        QJsonArray rows;
        for (const RosterMember &m : roster.value_or(defaultRoster()))
            rows.append(m.toJson());
        storeJson(QStringLiteral("roster"), rows);
        if (termsAccepted)
            LegalWebViewModal::setAccepted(prefs);
        if (!permissions.isEmpty())
            prefs.setString(QStringLiteral("serverPermissions"),
                            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(permissions)).toJson()));
        backend().clearRequests();
        return restored();
    }

    static QList<RosterMember> defaultRoster()
    {
        return {rosterEntry(QStringLiteral("u1"), QStringLiteral("ann.lee"), QStringLiteral("Ann Lee")),
                rosterEntry(QStringLiteral("u2"), QStringLiteral("bo"), QStringLiteral("Bo")),
                rosterEntry(QStringLiteral("u3"), QStringLiteral("cy"), QStringLiteral("Cy"))};
    }

    ChatPage *openPage(int width, int height = 700) { return show(new ChatPage(scope()), QSize(width, height)); }

    // Waits until the opening sequence has ended.
    static bool opened(ChatPage *page)
    {
        return QTest::qWaitFor([page] { return page->isInitialized(); }, 5000);
    }

    // Every chat request of the REST routes, in order.
    QStringList chatRequests() const
    {
        QStringList out;
        for (const RecordedRequest &r : auth.backend.requests())
            if (r.path.startsWith(QLatin1String("/api/chat")))
                out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
        return out;
    }

    QString snackText() const
    {
        SnackBarHost *host = window ? SnackBarHost::of(window.get()) : nullptr;
        return host && host->current() ? host->current()->text() : QString();
    }

    NewChatSheet *newChatSheet() const { return window ? window->findChild<NewChatSheet *>() : nullptr; }
};

} // namespace quorvel::test
