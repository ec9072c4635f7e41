#pragma once

#include <QString>
#include <optional>

namespace quorvel {

enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode); // "system", "light", "dark"
// The mode whose name equals the text exactly; anything else (or nothing) is system.
ThemeMode themeModeFromName(const std::optional<QString> &name);

} // namespace quorvel
