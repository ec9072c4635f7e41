#pragma once

#include "platform/preferences_store.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <any>

namespace quorvel {

// The element rows of a preferences file's array values, in order, and what each array's decoder
// made of them.
struct StoredArrays {
    QHash<QString, QList<QByteArray>> elements;
    QHash<QString, QList<qint64>> positions;
    QHash<QString, std::any> decoded;
    QString error; // empty when every row was read
};

// Reads on a connection of its own, so it may run on another thread while the file's own
// connection carries on (nothing is written until the result has been taken). The rows are read
// straight from SQLite: through QSqlQuery each of tens of thousands of rows would cost several
// QVariants and its key converted to UTF-16.
StoredArrays readStoredArrays(const QString &filePath, const PreferencesStore::ArrayDecoders &decoders);

} // namespace quorvel
