#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

// The content host, where the game manuals' index, manifests and PDFs live.
class ContentHost {
public:
    ContentHost() = delete;

    // The build setting unless a test pointed it elsewhere.
    static QUrl base();
    // Only https, or http on a loopback host; false leaves the base unchanged.
    static bool setBase(const QUrl &base);
    static void resetBase();

    // Where the manual index and the season manifests are: the base + "/files/manifests/frc",
    // without a trailing "/".
    static QString manifestsBase();

    // Whether a manifest or PDF address from a document may be fetched: https, or http on a
    // loopback host. Any other scheme (file:, data:, ...) is refused.
    static bool isAllowedAddress(const QUrl &url);
};

// Points the content host at another base for the scope of a test.
class ScopedContentBase {
public:
    explicit ScopedContentBase(const QUrl &base)
        : previous_(ContentHost::base())
    {
        ContentHost::setBase(base);
    }
    ~ScopedContentBase() { ContentHost::setBase(previous_); }
    ScopedContentBase(const ScopedContentBase &) = delete;
    ScopedContentBase &operator=(const ScopedContentBase &) = delete;

private:
    QUrl previous_;
};

} // namespace quorvel
