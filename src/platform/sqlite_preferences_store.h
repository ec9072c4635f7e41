#pragma once

#include "platform/preferences_store.h"
#include "platform/sqlite_array_reader.h"
#include "platform/sqlite_statements.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace quorvel {

// Preferences in one SQLite table (key, type, value) in WAL mode, read once into memory at open.
// An array value (setArrayText) keeps one row per element in a second table, in order, so a
// change writes the rows that changed rather than the whole array.
class SqlitePreferencesStore final : public PreferencesStore {
public:
    // Opens (creating when needed) the file; check isOpen() / lastError() afterwards.
    // `decoders`: what to make of array values while they are read (see takeDecoded). `reader`
    // reads the array values in the background; when it fails they are read through the file's
    // own connection.
    using ArrayReader = std::function<StoredArrays(const QString &filePath, const ArrayDecoders &decoders)>;
    explicit SqlitePreferencesStore(const QString &filePath, const ArrayDecoders &decoders = {},
                                    const ArrayReader &reader = readStoredArrays);
    ~SqlitePreferencesStore() override;

    SqlitePreferencesStore(const SqlitePreferencesStore &) = delete;
    SqlitePreferencesStore &operator=(const SqlitePreferencesStore &) = delete;

    bool isOpen() const { return open_; }
    QString filePath() const { return filePath_; }

    // "<application data folder>/preferences.sqlite"
    static QString defaultFilePath();

protected:
    bool persist(const QString &key, const Entry &entry) override;
    bool persistRemove(const QString &key) override;
    bool persistClear(const QStringList &kept) override;
    bool persistArray(const QString &key, const QList<QByteArray> *stored, const QList<QByteArray> &elements) override;
    ChangeWritten persistArrayChange(const QString &key, qsizetype heldSize, ListChange change,
                                     const QByteArray &element) override;

private:
    bool exec(const QString &sql, const QVariantList &values = {});
    bool execOnce(const QString &sql);
    bool persistText(const QString &key, const Entry &entry);
    // Runs the writes in one transaction: all of them are stored, or none.
    bool inTransaction(const std::function<bool()> &writes);
    bool writeElements(const QString &key, const QList<QByteArray> &stored, const QList<qint64> &positions,
                       const QList<QByteArray> &elements, QList<qint64> *written);
    bool rewriteElements(const QString &key, const QList<QByteArray> &elements, QList<qint64> *written);
    void loadAll(const ArrayDecoders &decoders, const ArrayReader &reader);
    StoredArrays readArraysHere();
    void settle() override;

    QString connectionName_;
    QString filePath_;
    bool open_ = false;
    SqliteStatements statements_;
    // Where each element of an array value sits in its table, in the array's order.
    QHash<QString, QList<qint64>> positions_;
    // The array values being read in the background, and the keys they are awaited under.
    QFuture<StoredArrays> arrays_;
    QStringList arrayKeys_;
};

} // namespace quorvel
