#include "platform/sqlite_array_reader.h"

#include "base/log.h"
#include "platform/large_pages.h"

#include <QByteArrayView>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace quorvel {

namespace {

// Elements go to their decoder this many at a time, each part decoded in the pool while the rows
// after it are read; small enough that little is left to decode once the last row is in.
constexpr qsizetype kPartSize = 256;

using Decoding = PreferencesStore::ArrayDecoding;

// One array's rows as they are read, and the parts of it sent to its decoder.
struct ArrayRows {
    QList<QByteArray> *elements = nullptr;
    QList<qint64> *positions = nullptr;
    qsizetype counted = 0; // rows the array had when the read began
    qsizetype read = 0; // counted here: the lists above may move once the next array starts
    std::unique_ptr<Decoding> decoding;
    QList<QFuture<bool>> parts;
    qsizetype sent = 0;

    ArrayRows() = default;
    ArrayRows(const ArrayRows &) = delete;
    ArrayRows &operator=(const ArrayRows &) = delete;
    // Also when the read ends early: no part may outlive the decoding it writes to.
    ~ArrayRows()
    {
        for (QFuture<bool> &part : parts)
            part.waitForFinished();
    }

    void sendUpTo(QThreadPool *pool, qsizetype end)
    {
        if (!decoding || end <= sent || end > counted)
            return;
        parts.append(QtConcurrent::run(pool, [decoding = decoding.get(), part = elements->mid(sent, end - sent),
                                        from = sent] { return decoding->decode(part, from); }));
        sent = end;
    }

    // Waits for every part; what the array decoded to, or nothing
    // when an element could not be decoded or the rows were not the ones counted.
    std::optional<std::any> finish(const QString &key)
    {
        bool whole = decoding && sent == counted && read == counted;
        for (QFuture<bool> &part : parts) {
            try {
                whole = part.result() && whole;
            } catch (const std::exception &e) {
                qCWarning(lcStore).noquote() << "[PreferencesStore] decoding" << key << "failed:" << e.what();
                whole = false;
            }
        }
        if (!whole)
            return std::nullopt; // the reader then decodes the elements itself, and reports what it finds
        return decoding->finish();
    }
};

bool run(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// How many rows each array has, so that its decoding can make room for all of them at once.
bool countRows(sqlite3 *db, QHash<QString, qsizetype> &counts)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, count(*) FROM array_elements GROUP BY key", -1, &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        counts.insert(QString::fromUtf8(key, sqlite3_column_bytes(statement, 0)), sqlite3_column_int64(statement, 1));
    }
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

bool readRows(sqlite3 *db, StoredArrays &out, const PreferencesStore::ArrayDecoders &decoders,
              const QHash<QString, qsizetype> &counts, QThreadPool *pool, std::map<QString, ArrayRows> &arrays)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, pos, element FROM array_elements ORDER BY key, pos", -1, &statement,
                           nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    QByteArray keyBytes;
    ArrayRows *rows = nullptr;
    // Tens of thousands of elements: copied into a few large blocks rather than one allocation each.
    ByteBlocks blocks;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        const QByteArrayView keyView(key, sqlite3_column_bytes(statement, 0));
        if (!rows || keyView != keyBytes) {
            if (rows)
                rows->sendUpTo(pool, rows->elements->size());
            // Rows come ordered by key: the hashes grow only here, so the pointers stay valid until
            // the next key.
            keyBytes = keyView.toByteArray();
            const QString name = QString::fromUtf8(keyBytes);
            rows = &arrays[name];
            rows->elements = &out.elements[name];
            rows->positions = &out.positions[name];
            rows->counted = counts.value(name);
            rows->elements->reserve(rows->counted);
            rows->positions->reserve(rows->counted);
            if (const auto decoder = decoders.constFind(name); decoder != decoders.cend() && rows->counted > 0)
                rows->decoding = (*decoder)(rows->counted);
        }
        // A TEXT column's bytes as stored (UTF-8), without a conversion.
        const auto *element = static_cast<const char *>(sqlite3_column_blob(statement, 2));
        const int size = sqlite3_column_bytes(statement, 2);
        rows->elements->append(element ? blocks.copy(element, size) : QByteArray(""));
        rows->positions->append(sqlite3_column_int64(statement, 1));
        ++rows->read;
        if (rows->elements->size() - rows->sent >= kPartSize)
            rows->sendUpTo(pool, rows->elements->size());
    }
    if (rows)
        rows->sendUpTo(pool, rows->elements->size());
    sqlite3_finalize(statement);
    return step == SQLITE_DONE;
}

} // namespace

StoredArrays readStoredArrays(const QString &filePath, const PreferencesStore::ArrayDecoders &decoders)
{
    StoredArrays out;
    // Parts are decoded on threads of their own, leaving one core to this read and one to the
    // program's start, which goes on meanwhile.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 2));
    std::map<QString, ArrayRows> arrays;
    QHash<QString, qsizetype> counts;
    sqlite3 *db = nullptr;
    // The file is read through a memory map where the system allows (no copy of every page into
    // the connection's cache), counted and read in one transaction, so both see the same rows.
    const bool read = sqlite3_open_v2(filePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && run(db, "PRAGMA mmap_size=268435456") && run(db, "BEGIN") && countRows(db, counts)
        && readRows(db, out, decoders, counts, &pool, arrays) && run(db, "COMMIT");
    if (!read)
        out.error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_close(db);
    for (auto &[key, rows] : arrays) {
        std::optional<std::any> decoded = rows.finish(key);
        if (read && decoded)
            out.decoded.insert(key, std::move(*decoded));
    }
    if (!read) {
        out.elements.clear();
        out.positions.clear();
    }
    return out;
}

} // namespace quorvel
