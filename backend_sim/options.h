#pragma once

#include "crypto.h"

#include <QString>

namespace quorvel::sim {

// How a simulation runs. The tests shorten the costly parts; the dev backend keeps the defaults.
struct Options {
    QString databasePath; // empty: the state lives in memory
    int passwordIterations = crypto::passwordIterations;
    qint64 accessLifetime = 15 * 60;        // seconds from issue to an access token's "exp"
    qint64 credentialLifetime = 30 * 86400; // the same for an offline access credential
    bool sequentialIds = false;             // "<kind>-<n>" in place of random UUIDs
};

} // namespace quorvel::sim
