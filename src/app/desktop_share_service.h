#pragma once

#include "platform/share_service.h"

namespace quorvel {

// The clipboard of the desktop session, and a mail composer (a "mailto:" address) for sharing.
class DesktopShareService : public ShareService {
    Q_OBJECT
public:
    using ShareService::ShareService;

    void copyText(const QString &text) override;
    bool share(const QString &subject, const QString &text) override;
};

} // namespace quorvel
