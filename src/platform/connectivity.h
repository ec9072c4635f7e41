#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>

namespace quorvel {

enum class ConnectivityKind { none, wifi, ethernet, mobile, bluetooth, vpn, other, unknown };

// True when at least one interface of the report is not "none".
bool hasNetworkInterface(const QList<ConnectivityKind> &report);

// The machine's network interfaces and their changes.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<QList<ConnectivityKind>> check() = 0;

Q_SIGNALS:
    void changed(const QList<ConnectivityKind> &report);
};

// Over QNetworkInformation. Without a backend the state cannot be known, so one interface of
// unknown kind counts as present and the reachability probe decides.
class SystemConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit SystemConnectivity(QObject *parent = nullptr);
    QCoro::Task<QList<ConnectivityKind>> check() override;
    QList<ConnectivityKind> current() const;

private:
    bool hasBackend_ = false;
};

} // namespace quorvel
