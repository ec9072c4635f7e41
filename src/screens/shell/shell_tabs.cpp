/*
 * Builds the shell's tab table and picks from it the tabs a member gets. Each row goes through
 * pageTab, which lets tab fill in the id, label and icon names and then swaps the placeholder
 * factory for one that constructs the real page. Pages are made only when makePage is called with
 * a scope, so listing or filtering tabs creates no widgets.
 */
#include "screens/shell/shell_tabs.h"

#include "core/app_controller.h"
#include "screens/analytics/analytics_page.h"
#include "screens/chat/chat_page.h"
#include "screens/dashboard/dashboard_page.h"
#include "screens/devtools/devtools_page.h"
#include "screens/drive_team/drive_team_mode_page.h"
#include "screens/event/event_page.h"
#include "screens/manual/manual_page.h"
#include "screens/options/settings_page.h"
#include "screens/shell/placeholder_page.h"
#include "screens/roster/roster_page.h"
#include "screens/scoreboard/scoreboard_page.h"
#include "screens/scouting/scouting_page.h"

namespace quorvel {

namespace {

// Until a subsystem brings its page, its tab shows a placeholder with the tab's label.
ShellTab tab(const char *id, const char *label, const char *icon, const char *selectedIcon = nullptr)
{
    // Both strings are captured by value below, since the factory outlives this call.
    const QString name = QString::fromUtf8(label);
    const QString iconName = QString::fromLatin1(icon);
    // Without a variant of its own, a tab shows its icon's contour and, selected, the filled one.
    return ShellTab{QString::fromLatin1(id), name, selectedIcon ? iconName : iconName + QStringLiteral("_outlined"),
                    selectedIcon ? QString::fromLatin1(selectedIcon) : iconName,
                    [name, iconName](AppScope &) -> QWidget * { return new PlaceholderPage(name, iconName); }};
}

// With one icon name, "event" yields "event_outlined" plain and "event" selected; with two, as for
// chat, both names are used unchanged.
template<typename Page>
ShellTab pageTab(const char *id, const char *label, const char *icon, const char *selectedIcon = nullptr)
{
    ShellTab t = tab(id, label, icon, selectedIcon);
    // The page gets no parent here, so the caller of makePage must take it over.
    t.makePage = [](AppScope &scope) -> QWidget * { return new Page(scope); };
    return t;
}

} // namespace

const QList<ShellTab> &allShellTabs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ShellTab> tabs{
        pageTab<DashboardPage>("dashboard", "Dashboard", "dashboard"),
        pageTab<ScoutingPage>("scouting", "Scouting", "assignment"),
        pageTab<AnalyticsPage>("analytics", "Analytics", "analytics"),
        pageTab<EventPage>("event", "Event", "event"),
        pageTab<ScoreboardPage>("scoreboard", "Scoreboard", "scoreboard"),
        pageTab<DriveTeamModePage>("drive", "Drive Coach", "timer"),
        pageTab<ChatPage>("chat", "Chat", "chat_bubble_outline", "chat_bubble"),
        pageTab<ManualPage>("manual", "Manual", "menu_book"),
        pageTab<RosterPage>("roster", "Roster", "group"),
        pageTab<SettingsPage>("settings", "Options", "settings"),
        pageTab<DevToolsPage>("devtools", "Dev Tools", "developer_mode"),
    };
    return tabs;
}

QList<ShellTab> visibleShellTabs(const AppController &controller)
{
    // A fresh list of copies: after permissions change, call again, as an earlier result does not
    // follow.
    QList<ShellTab> visible;
    for (const ShellTab &t : allShellTabs()) {
        if (isTabShown(controller, t.id))
            visible.append(t);
    }
    return visible;
}

} // namespace quorvel
