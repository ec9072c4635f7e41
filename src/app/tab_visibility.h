#pragma once

#include "core/app_controller.h"

#include <QString>

namespace quorvel {

inline const QString kDevToolsTabId = QStringLiteral("devtools");

// Whether the shell shows a tab: the developer tools while developer mode is on, every other tab
// when the member's permissions allow it. The shell and the navigator's positions both follow it.
inline bool isTabShown(const AppController &controller, const QString &tabId)
{
    return tabId == kDevToolsTabId ? controller.devToolsEnabled() : controller.canAccessTab(tabId);
}

} // namespace quorvel
