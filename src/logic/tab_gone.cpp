#include "logic/tab_gone.h"

namespace quorvel {

QString tabGoneNotice(const TabGone &gone)
{
    // The team going explains more than the role that went with it.
    if (!gone.teamBefore.isEmpty() && !gone.hasTeam)
        return QStringLiteral("You are no longer on Team %1, so %2 is not available.")
            .arg(gone.teamBefore, gone.tabLabel);
    if (gone.roleBefore != gone.roleNow && !gone.roleNow.isEmpty())
        return QStringLiteral("Your role is now %1, so %2 is not available.").arg(gone.roleNow, gone.tabLabel);
    return QStringLiteral("%1 is not available any more.").arg(gone.tabLabel);
}

} // namespace quorvel
