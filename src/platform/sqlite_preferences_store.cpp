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
    open_ = exec(QStringLiteral("PRAGMA journal_mode=WAL")) && exec(QStringLiteral("PRAGMA synchronous=NORMAL"))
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
    if (!query.exec(QStringLiteral("SELECT key, type, value FROM preferences ORDER BY rowid"))) {
        setError(query.lastError().text());
        return;
    }
    while (query.next()) {
        const auto type = typeFromName(query.value(1).toString());
        if (!type)
            continue;
        loadEntry(query.value(0).toString(), Entry{*type, decode(*type, query.value(2).toString())});
    }
}

bool SqlitePreferencesStore::persist(const QString &key, const Entry &entry)
{
    if (!open_) {
        setError(QStringLiteral("preferences file is not open"));
        return false;
    }
    // An upsert keeps the row, and so the key's place in the order.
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
