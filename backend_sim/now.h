#pragma once

#include <QString>

namespace quorvel::sim {

// The simulation's "now" comes from the installed Clock, so tests that move their clock move the
// server's too.
qint64 nowSeconds();
// Now in UTC as ISO 8601 with milliseconds: "2026-03-01T09:00:00.000Z".
QString nowText();

} // namespace quorvel::sim
