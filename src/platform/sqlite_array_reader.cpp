#include "platform/sqlite_array_reader.h"

#include "base/log.h"

#include <QByteArrayView>
#include <sqlite3.h>

namespace quorvel {

namespace {

bool readRows(sqlite3 *db, StoredArrays &out)
{
    // The file is read through a memory map where the system allows: no copy of every page into
    // the connection's cache.
    sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, pos, element FROM array_elements ORDER BY key, pos", -1, &statement,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    QByteArray keyBytes;
    QList<QByteArray> *elements = nullptr;
    QList<qint64> *positions = nullptr;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        const QByteArrayView keyView(key, sqlite3_column_bytes(statement, 0));
        if (!elements || keyView != keyBytes) {
            // Rows come ordered by key: the hashes grow only here, so the pointers stay valid.
            keyBytes = keyView.toByteArray();
            const QString name = QString::fromUtf8(keyBytes);
            elements = &out.elements[name];
            positions = &out.positions[name];
        }
        // A TEXT column's bytes as stored (UTF-8), without a conversion.
        const auto *element = static_cast<const char *>(sqlite3_column_blob(statement, 2));
        const int size = sqlite3_column_bytes(statement, 2);
        elements->append(element ? QByteArray(element, size) : QByteArray(""));
        positions->append(sqlite3_column_int64(statement, 1));
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

} // namespace

StoredArrays readStoredArrays(const QString &filePath, const PreferencesStore::ArrayDecoders &decoders)
{
    StoredArrays out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(filePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || !readRows(db, out)) {
        out.error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        out.elements.clear();
        out.positions.clear();
    }
    sqlite3_close(db);
    for (auto it = decoders.cbegin(); it != decoders.cend(); ++it) {
        const auto elements = out.elements.constFind(it.key());
        if (elements == out.elements.cend())
            continue;
        try {
            out.decoded.insert(it.key(), it.value()(*elements));
        } catch (const std::exception &e) {
            // The reader then decodes the elements itself, and reports what it finds.
            qCWarning(lcStore).noquote() << "[PreferencesStore] decoding" << it.key() << "failed:" << e.what();
        }
    }
    return out;
}

} // namespace quorvel
