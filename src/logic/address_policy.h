#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

namespace quorvel {

// Which machines the application may reach on its own for what others wrote (link previews,
// pictures in messages): public addresses only. Loopback, private, link-local, shared (CGNAT),
// unspecified, multicast, broadcast and unique-local addresses, IPv4-mapped forms of these, and
// the name "localhost" are refused, so a message cannot make a member's device probe its own
// network. Production code uses production(); only tests admit addresses of their own.
class AddressPolicy {
public:
    static AddressPolicy production() { return AddressPolicy(); }
    // For tests against a stand-in on this machine: these exact addresses pass too.
    static AddressPolicy admittingForTests(QList<QHostAddress> admitted);

    // Refuses names that always mean this machine, before any look-up.
    bool allowsHostName(const QString &host) const;
    bool allowsAddress(const QHostAddress &address) const;
    // Every address a name resolved to must pass (a name may not hide one bad address among good
    // ones); an empty list passes nothing.
    bool allowsAll(const QList<QHostAddress> &addresses) const;

    // http or https with a host.
    static bool isWebAddress(const QUrl &url);
    // Reachable from anywhere: none of the ranges above.
    static bool isPublic(const QHostAddress &address);

private:
    QList<QHostAddress> admitted_;
};

// Same scheme, host and port (the port defaulted by the scheme).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace quorvel
