/*
 * Makes record ids: a random UUID, or per-kind counts that start at 1.
 */
#include "ids.h"

#include <QUuid>

namespace quorvel::sim {

QString Ids::next(const QString &kind)
{
    if (!sequential_)
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    return kind + QLatin1Char('-') + QString::number(++counts_[kind]);
}

} // namespace quorvel::sim
