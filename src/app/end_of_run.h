#pragma once

namespace quorvel {

class AuthService;

// What the program's end still owes the server, within a bound: a session this copy could not
// keep in the keyring is told ended, so that none is left live that no device holds.
void finishRun(AuthService &auth);

} // namespace quorvel
