#include "platform/sqlite_preferences_store.h"

#include "base/log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace quorvel {

namespace {

QString encode(PreferencesStore::Type type, const QVariant &value)
{
    switch (type) {
    case PreferencesStore::Type::String: return value.toString();
    case PreferencesStore::Type::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case PreferencesStore::Type::Int: return QString::number(value.toLongLong());
    case PreferencesStore::Type::StringList:
        return QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(value.toStringList())).toJson(QJsonDocument::Compact));
    }
    return QString();
}

QVariant decode(PreferencesStore::Type type, const QString &text)
{
    switch (type) {
    case PreferencesStore::Type::String: return text;
    case PreferencesStore::Type::Bool: return text == QLatin1String("1");
    case PreferencesStore::Type::Int: return QVariant::fromValue(text.toLongLong());
    case PreferencesStore::Type::StringList: {
        QStringList list;
        const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
        for (const auto &item : array)
            list.append(item.toString());
        return list;
    }
    }
    return QVariant();
}

} // namespace

SqlitePreferencesStore::SqlitePreferencesStore(const QString &filePath)
    : connectionName_(QStringLiteral("prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , filePath_(filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(filePath);
    if (!db.open()) {
        setError(db.lastError().text());
        qCWarning(lcStore).noquote() << "[PreferencesStore] cannot open" << filePath << ":" << db.lastError().text();
        return;
    }
    // A report list is one value of several megabytes. The cache holds its old pages, so
    // replacing it does not read them back from the file, and the log is folded into the file
    // (and synced) every 32 MB rather than every 4 MB, so not after each such write.
    open_ = exec(QStringLiteral("PRAGMA journal_mode=WAL")) && exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
        && exec(QStringLiteral("PRAGMA cache_size=-32768")) && exec(QStringLiteral("PRAGMA wal_autocheckpoint=8192"))
        && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS preferences ("
                               "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL)"));
    if (open_)
        loadAll();
}

SqlitePreferencesStore::~SqlitePreferencesStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QString SqlitePreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite");
}

bool SqlitePreferencesStore::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.prepare(sql)) {
        setError(query.lastError().text());
        return false;
    }
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        setError(query.lastError().text());
        return false;
    }
    return true;
}

void SqlitePreferencesStore::loadAll()
{
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.exec(QStringLiteral("SELECT key, type, CAST(value AS BLOB) FROM preferences ORDER BY rowid"))) {
        setError(query.lastError().text());
        return;
    }
    while (query.next()) {
        const auto type = typeFromName(query.value(1).toString());
        if (!type)
            continue;
        // Text stays the UTF-8 bytes the file holds: a long list is read without a detour
        // through UTF-16, and converted only when asked for as a QString.
        const QByteArray bytes = query.value(2).toByteArray();
        loadEntry(query.value(0).toString(),
                  Entry{*type, *type == Type::String ? QVariant(bytes) : decode(*type, QString::fromUtf8(bytes))});
    }
}

bool SqlitePreferencesStore::persist(const QString &key, const Entry &entry)
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    // An upsert keeps the row, and so the key's place in the order. Text given as UTF-8 bytes is
    // bound as they are and stored as the same TEXT value a QString would give.
    if (entry.value.typeId() == QMetaType::QByteArray)
        return exec(QStringLiteral("INSERT INTO preferences (key, type, value) VALUES (?, ?, CAST(? AS TEXT)) "
                                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"),
                    {key, typeName(entry.type), entry.value});
    return exec(QStringLiteral("INSERT INTO preferences (key, type, value) VALUES (?, ?, ?) "
                               "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"),
                {key, typeName(entry.type), encode(entry.type, entry.value)});
}

bool SqlitePreferencesStore::persistRemove(const QString &key)
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    return exec(QStringLiteral("DELETE FROM preferences WHERE key = ?"), {key});
}

bool SqlitePreferencesStore::persistClear()
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    return exec(QStringLiteral("DELETE FROM preferences"));
}

} // namespace quorvel
