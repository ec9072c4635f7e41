#pragma once

#include "router.h"

#include <QString>

namespace quorvel::sim {

class Accounts;
class Store;

// Profile pictures: a member asks for an upload ticket, PUTs the picture to the ticket's
// address (on this server; the address itself is the permission, as with a storage service's
// signed address, so the PUT carries no bearer token), confirms it, and the picture becomes the
// account's, served at an address of its own.
class ProfilePictures {
public:
    ProfilePictures(Store &store, Router &router, Accounts &accounts);

    static constexpr qint64 maxBytes = 10 * 1024 * 1024;
    static constexpr qint64 ticketLifetime = 600; // seconds

    // The account's picture address on the host the request named, or "" without a picture.
    QString pictureUrl(const Request &request, const QString &accountId);

private:
    Reply requestUpload(const Request &request);
    Reply receive(const Request &request);
    Reply confirm(const Request &request);
    Reply serve(const Request &request);

    Store &store_;
    Accounts &accounts_;
};

} // namespace quorvel::sim
