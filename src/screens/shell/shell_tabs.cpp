#include "screens/shell/shell_tabs.h"

#include "core/app_controller.h"
#include "screens/drive_team/drive_team_mode_page.h"
#include "screens/event/event_page.h"
#include "screens/shell/placeholder_page.h"
#include "screens/scoreboard/scoreboard_page.h"
#include "screens/scouting/scouting_page.h"

namespace quorvel {

namespace {

// Until a subsystem brings its page, its tab shows a placeholder with the tab's label.
ShellTab tab(const char *id, const char *label, const char *icon, const char *selectedIcon = nullptr)
{
    const QString name = QString::fromUtf8(label);
    const QString iconName = QString::fromLatin1(icon);
    return ShellTab{QString::fromLatin1(id), name, iconName,
                    selectedIcon ? QString::fromLatin1(selectedIcon) : iconName,
                    [name, iconName](AppScope &) -> QWidget * { return new PlaceholderPage(name, iconName); }};
}

template<typename Page>
ShellTab pageTab(const char *id, const char *label, const char *icon)
{
    ShellTab t = tab(id, label, icon);
    t.makePage = [](AppScope &scope) -> QWidget * { return new Page(scope); };
    return t;
}

} // namespace

const QList<ShellTab> &allShellTabs()
{
    static const QList<ShellTab> tabs{
        tab("dashboard", "Dashboard", "dashboard"),
        pageTab<ScoutingPage>("scouting", "Scouting", "assignment"),
        tab("analytics", "Analytics", "analytics"),
        pageTab<EventPage>("event", "Event", "event"),
        pageTab<ScoreboardPage>("scoreboard", "Scoreboard", "scoreboard"),
        pageTab<DriveTeamModePage>("drive", "Drive Coach", "timer"),
        tab("chat", "Chat", "chat_bubble_outline", "chat_bubble"),
        tab("manual", "Manual", "menu_book"),
        tab("roster", "Roster", "group"),
        tab("settings", "Options", "settings"),
        tab("devtools", "Dev Tools", "developer_mode"),
    };
    return tabs;
}

QList<ShellTab> visibleShellTabs(const AppController &controller)
{
    QList<ShellTab> visible;
    for (const ShellTab &t : allShellTabs()) {
        const bool shown = t.id == kDevToolsTabId ? controller.devToolsEnabled() : controller.canAccessTab(t.id);
        if (shown)
            visible.append(t);
    }
    return visible;
}

} // namespace quorvel
