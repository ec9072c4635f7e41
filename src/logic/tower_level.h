#pragma once

#include <QString>

namespace quorvel {

// The level of an official tower reading: "level1"/"low" 1, "level2"/"mid" 2,
// "level3"/"high"/"traversal" 3, case ignored; anything else (a null or empty text, padding
// included) 0. The match form and the event page's auto-fill both read readings with it.
int parseTowerLevel(const QString &reading);

} // namespace quorvel
