/*
 * Holds the simulated backend's state in one SQLite connection and turns the failure of a
 * statement into a StoreError. open() has to come before any query: it connects, switches on
 * foreign keys and creates the tables that are not there yet. Writes go through exec() and reads
 * through all(), on which one() and setting() rest; values are bound by position, in the order of
 * the question marks. begin(), commit() and rollback() serve inTransaction() in the header, and
 * all calls share the one connection.
 */
#include "store.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace quorvel::sim {

namespace {

// Run in this order at each open(); IF NOT EXISTS keeps the rows of an existing file, but also
// means that a column added here does not reach a table already there. Deleting an account takes
// its sessions, their refresh tokens, its devices and its membership along.
const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    // username_key is the user name in lower case, so that names differing only in case clash.
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id TEXT PRIMARY KEY, username TEXT, username_key TEXT UNIQUE, email TEXT UNIQUE,"
    " password_hash TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '', bio TEXT NOT NULL DEFAULT '',"
    " subteam TEXT, selected_event_code TEXT, created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sessions ("
    " id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " created_at INTEGER NOT NULL)",
    // Only digests of refresh tokens are kept.
    "CREATE TABLE IF NOT EXISTS refresh_tokens ("
    " token_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,"
    " used INTEGER NOT NULL DEFAULT 0, expires_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices ("
    " id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " dpk TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0,"
    " created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS teams ("
    " id TEXT PRIMARY KEY, name TEXT NOT NULL, team_number TEXT NOT NULL, join_code TEXT NOT NULL UNIQUE,"
    " selected_event_code TEXT, enabled_modules TEXT, created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS members ("
    " account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE, role TEXT NOT NULL,"
    " joined_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS reports ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, id TEXT NOT NULL,"
    " team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE, event_code TEXT, author_id TEXT,"
    " data TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, UNIQUE (kind, team_id, id))",
};

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw StoreError((what + QStringLiteral(": ") + error.text()).toStdString());
}

} // namespace

// Nothing is opened yet. Qt registers connections by name for the whole process, so the random
// part lets several stores live side by side.
Store::Store(QString path, bool sequentialIds)
    : path_(std::move(path))
    , connection_(QStringLiteral("backend_sim_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , ids_(sequentialIds)
{}

Store::~Store()
{
    if (db_.isValid())
        db_.close();
    // removeDatabase() expects no handle to the connection to be left, so the member gives up its
    // own first.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_);
}

void Store::open()
{
    if (!path_.isEmpty()) {
        // Password digests and the signing keys live in this file: only its owner may read it.
        QFile file(path_);
        // The empty file is made first so that its permissions are narrowed before SQLite writes
        // to it. WriteOnly would truncate, hence the check that no file exists.
        if (!file.exists() && !file.open(QIODevice::WriteOnly))
            throw StoreError(("cannot create " + path_).toStdString());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db_.setDatabaseName(path_.isEmpty() ? QStringLiteral(":memory:") : path_);
    if (!db_.open())
        fail(QStringLiteral("cannot open the database"), db_.lastError());
    // SQLite leaves foreign keys off for each new connection; without this the ON DELETE CASCADE
    // clauses would do nothing.
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!path_.isEmpty()) {
        QSqlQuery wal(db_);
        wal.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
    for (const char *statement : schema)
        exec(QString::fromLatin1(statement));
}

int Store::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db_);
    if (!query.prepare(sql))
        fail(QStringLiteral("cannot prepare a statement"), query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(QStringLiteral("a statement failed"), query.lastError());
    // For an INSERT, UPDATE or DELETE, rows removed by a cascade are not counted.
    return query.numRowsAffected();
}

// Copies the whole result before returning, so a caller may run other statements while walking the
// rows.
QList<QVariantMap> Store::all(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(QStringLiteral("cannot prepare a query"), query.lastError());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(QStringLiteral("a query failed"), query.lastError());
    QList<QVariantMap> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        // Two columns of the same name share one key and the later one wins, so a join needs
        // aliases.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        rows.append(row);
    }
    return rows;
}

// Fetches every matching row and keeps the first, so which one that is depends on the query's
// ORDER BY.
std::optional<QVariantMap> Store::one(const QString &sql, const QVariantList &values)
{
    const QList<QVariantMap> rows = all(sql, values);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QString Store::setting(const QString &key)
{
    const auto row = one(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    return row ? row->value(QStringLiteral("value")).toString() : QString();
}

void Store::setSetting(const QString &key, const QString &value)
{
    exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), {key, value});
}

// SQLite does not nest transactions: work given to inTransaction() must not start another on the
// same store.
void Store::begin()
{
    if (!db_.transaction())
        fail(QStringLiteral("cannot begin a transaction"), db_.lastError());
}

void Store::commit()
{
    if (!db_.commit())
        fail(QStringLiteral("cannot commit"), db_.lastError());
}

// Throws nothing, since it runs while the exception that caused it is still to be passed on.
void Store::rollback() { db_.rollback(); }

QJsonValue textOrNull(const QVariant &value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

} // namespace quorvel::sim
