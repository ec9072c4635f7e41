#pragma once

#include "platform/connectivity.h"

namespace quorvel::test {

// Connectivity whose report the test sets; report() also announces the change.
class FakeConnectivity final : public Connectivity {
    Q_OBJECT
public:
    QList<ConnectivityKind> state{ConnectivityKind::wifi};
    int checks = 0;

    QCoro::Task<QList<ConnectivityKind>> check() override
    {
        ++checks;
        co_return QList<ConnectivityKind>(state); // a copy: co_return of a member moves it
    }
    void report(QList<ConnectivityKind> kinds)
    {
        state = kinds;
        Q_EMIT changed(kinds);
    }
};

} // namespace quorvel::test
