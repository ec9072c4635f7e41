#pragma once

#include "platform/share_service.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace quorvel::test {

// Keeps what was copied and shared instead of reaching the desktop.
class RecordingShareService : public ShareService {
    Q_OBJECT
public:
    QStringList copied;
    QList<QPair<QString, QString>> shared; // subject, text
    bool shareTaken = true;

    void copyText(const QString &text) override { copied.append(text); }
    bool share(const QString &subject, const QString &text) override
    {
        shared.append({subject, text});
        return shareTaken;
    }
    QString clipboard() const { return copied.isEmpty() ? QString() : copied.last(); }
};

} // namespace quorvel::test
