#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace quorvel {

// The statements a preferences file is written with, prepared once per connection and run again
// with new values: preparing one costs more than running it, and an add runs one or two.
namespace sql {
inline const QString insertElement =
    QStringLiteral("INSERT INTO array_elements (key, pos, element) VALUES (?, ?, CAST(? AS TEXT))");
inline const QString updateElement =
    QStringLiteral("UPDATE array_elements SET element = CAST(? AS TEXT) WHERE key = ? AND pos = ?");
inline const QString deleteElement = QStringLiteral("DELETE FROM array_elements WHERE key = ? AND pos = ?");
inline const QString deleteElementRange =
    QStringLiteral("DELETE FROM array_elements WHERE key = ? AND pos >= ? AND pos <= ?");
inline const QString deleteElements = QStringLiteral("DELETE FROM array_elements WHERE key = ?");
inline const QString deleteValue = QStringLiteral("DELETE FROM preferences WHERE key = ?");
// An upsert keeps the row, and so the key's place in the order.
inline const QString upsertValue =
    QStringLiteral("INSERT INTO preferences (key, type, value) VALUES (?, ?, ?) "
                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
inline const QString upsertUtf8Value =
    QStringLiteral("INSERT INTO preferences (key, type, value) VALUES (?, ?, CAST(? AS TEXT)) "
                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
inline const QString upsertArrayRow =
    QStringLiteral("INSERT INTO preferences (key, type, value) VALUES (?, ?, '') "
                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
} // namespace sql

// Prepared statements of one connection, by their text. Each run is finished at once, so none
// holds a read or write transaction between runs.
class SqliteStatements {
public:
    explicit SqliteStatements(QString connectionName)
        : connectionName_(std::move(connectionName))
    {}

    // Prepares the statements every change of a value or an array uses, so the first change
    // after a start pays no preparation.
    void prepareWrites();
    // Runs `sql` with `values` bound in order; on failure `error` says why.
    bool run(const QString &sql, const QVariantList &values, QString *error);
    // Drops every statement (before the connection closes).
    void clear() { statements_.clear(); }

private:
    QSqlQuery *prepared(const QString &sql, QString *error);

    QString connectionName_;
    QHash<QString, QSqlQuery> statements_;
};

} // namespace quorvel
