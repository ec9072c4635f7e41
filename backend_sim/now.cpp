/*
 * Turns the installed Clock's microseconds into whole seconds and into UTC text, dropping the
 * finer remainder.
 */
#include "now.h"

#include "platform/clock.h"

#include <QDateTime>

namespace quorvel::sim {

qint64 nowSeconds() { return Clock::instance().nowMicros() / 1000000; }

QString nowText()
{
    return QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMicros() / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace quorvel::sim
