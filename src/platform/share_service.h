#pragma once

#include <QObject>
#include <QString>

namespace quorvel {

// The system clipboard and the desktop's share hand-off.
class ShareService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void copyText(const QString &text) = 0;
    // Hands a subject and a text to the desktop (a mail composer); false when nothing took it.
    virtual bool share(const QString &subject, const QString &text) = 0;
};

} // namespace quorvel
