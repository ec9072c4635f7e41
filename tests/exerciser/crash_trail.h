#pragma once

#include <QString>
#include <QtGlobal>

// What the exerciser did last, kept where a dying process can still print it: a fixed ring of
// lines written out by the signal handlers (an abort, a fault) and by the sanitizers' death
// callback, with the seed that started the walk.
namespace quorvel::test::trail {

void install(quint64 seed);
void note(const QString &line);
// Also prints every line as it is noted (to watch a walk).
void setEcho(bool on);
// Writes the seed and the last lines to standard error; safe inside a signal handler.
void dump();

// A hang is a fault too: once watching, a thread of its own aborts the program (with the trail)
// when alive() has not been called for `limit`.
void watch(int limitSeconds);
void alive();
void stopWatching();

} // namespace quorvel::test::trail
