/*
 * Turns theme modes into names and back; both directions must spell light and dark alike.
 */
#include "core/app_controller_types.h"

namespace quorvel {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("system");
}

ThemeMode themeModeFromName(const std::optional<QString> &name)
{
    // An empty optional equals no string, so it falls through without a check.
    if (name == QStringLiteral("light"))
        return ThemeMode::light;
    if (name == QStringLiteral("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

} // namespace quorvel
