#pragma once

#include <QString>
#include <optional>

namespace quorvel {

enum class ThemeMode { system, light, dark };

// How a delete-all ended on the server's side.
struct DeleteAllOutcome {
    // Deletions not answered for good (no reply, or a failure a retry can cure): they wait in the
    // outbox and are sent when the server can be reached.
    int waiting = 0;
    // Deletions the server refused: it keeps those reports, and the next pull brings them back.
    int refused = 0;
    // The asking account's session ended first (a sign-out, the guest choice, an account switch,
    // a reset): what it had not sent waits with that account's other changes, erased with them.
    bool stopped = false;
    // The server ended the asking account's session, which the device still holds: the waiting
    // deletions go once the member signs in again, not when the server can be reached.
    bool waitsForSignIn = false;

    bool operator==(const DeleteAllOutcome &) const = default;
};

QString themeModeName(ThemeMode mode); // "system", "light", "dark"
// The mode whose name equals the text exactly; anything else (or nothing) is system.
ThemeMode themeModeFromName(const std::optional<QString> &name);

} // namespace quorvel
