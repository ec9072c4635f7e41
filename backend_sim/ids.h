#pragma once

#include <QHash>
#include <QString>

namespace quorvel::sim {

// New ids for the simulation's records: random UUIDs, or "<kind>-<n>" counted per kind when the
// simulation runs with sequential ids (tests that name what they expect).
class Ids {
public:
    explicit Ids(bool sequential = false)
        : sequential_(sequential)
    {}
    QString next(const QString &kind);

private:
    bool sequential_;
    QHash<QString, int> counts_;
};

} // namespace quorvel::sim
