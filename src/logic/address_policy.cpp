/*
 * Decides which hosts and addresses may be contacted, using a fixed list of refused subnets plus
 * the exact addresses a policy object admits. The host name check sees only the text of a name, so
 * the addresses it resolves to must still pass allowsAll. That calls allowsAddress for each
 * address, which tries the admitted list first and then isPublic.
 */
#include "logic/address_policy.h"

#include <QPair>

namespace quorvel {

namespace {

using Subnet = QPair<QHostAddress, int>;

const QList<Subnet> &refusedSubnets()
{
    // Parsed once, on the first call, and shared by every later check.
    static const QList<Subnet> subnets = [] {
        QList<Subnet> out;
        for (const char *range : {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16",
                                  "172.16.0.0/12", "192.168.0.0/16", "224.0.0.0/4", "::/128", "::1/128",
                                  "fc00::/7", "fe80::/10", "ff00::/8"})
            out.append(QHostAddress::parseSubnet(QLatin1String(range)));
        return out;
    }();
    return subnets;
}

// The IPv4 address inside an IPv4-mapped IPv6 one (::ffff:a.b.c.d); the address itself otherwise.
QHostAddress unmapped(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4)
            return QHostAddress(v4);
    }
    return address;
}

} // namespace

AddressPolicy AddressPolicy::admittingForTests(QList<QHostAddress> admitted)
{
    AddressPolicy policy;
    policy.admitted_ = std::move(admitted);
    return policy;
}

bool AddressPolicy::isPublic(const QHostAddress &address)
{
    if (address.isNull())
        return false;
    const QHostAddress plain = unmapped(address);
    if (plain.isBroadcast())
        return false;
    for (const Subnet &subnet : refusedSubnets())
        if (plain.isInSubnet(subnet))
            return false;
    return true;
}

bool AddressPolicy::allowsHostName(const QString &host) const
{
    const QString name = host.toLower();
    // "localhost." is the same name written with its root dot. Each call strips one dot, so a name
    // made of dots alone ends up empty and is refused.
    if (name.endsWith(QLatin1Char('.')))
        return allowsHostName(name.chopped(1));
    return !name.isEmpty() && name != QLatin1String("localhost") && !name.endsWith(QLatin1String(".localhost"));
}

bool AddressPolicy::allowsAddress(const QHostAddress &address) const
{
    for (const QHostAddress &admitted : admitted_)
        if (admitted.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    return isPublic(address);
}

bool AddressPolicy::allowsAll(const QList<QHostAddress> &addresses) const
{
    if (addresses.isEmpty())
        return false;
    for (const QHostAddress &a : addresses)
        if (!allowsAddress(a))
            return false;
    return true;
}

bool AddressPolicy::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &u) { return u.scheme().toLower() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace quorvel
