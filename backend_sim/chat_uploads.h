#pragma once

#include "router.h"

#include <QString>

namespace quorvel::sim {

class Accounts;
class Chat;
class Store;

// Pictures and videos of the chat: a member of a conversation asks for an upload ticket, PUTs
// the bytes to the ticket's address (on this server; the address itself is the permission, as
// with a storage service's signed address), and confirms; the confirmation answers the embed
// whose "url" serves the file with its type. Served files go by an unguessable id, so the
// picture loads without a bearer token, as from a storage service.
class ChatUploads {
public:
    ChatUploads(Store &store, Router &router, Accounts &accounts, Chat &chat);

    static constexpr qint64 maxBytes = 30 * 1024 * 1024;
    static constexpr qint64 ticketLifetime = 600; // seconds

private:
    Reply requestUpload(const Request &request);
    Reply receive(const Request &request);
    Reply confirm(const Request &request);
    Reply serve(const Request &request);

    Store &store_;
    Accounts &accounts_;
    Chat &chat_;
};

} // namespace quorvel::sim
