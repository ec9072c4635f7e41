/*
 * Keeps one prepared query per SQL text for a named connection. A write goes through run(), which
 * has prepared() find or prepare the query, then binds, executes and finishes it; prepareWrites()
 * fills the same cache ahead of time.
 */
#include "platform/sqlite_statements.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace quorvel {

void SqliteStatements::prepareWrites()
{
    QString ignored;
    // A failure here is dropped: the text stays uncached, so run() prepares it again and reports
    // the error.
    for (const QString *text : {&sql::insertElement, &sql::updateElement, &sql::deleteElement, &sql::deleteElements,
                                &sql::upsertValue, &sql::upsertUtf8Value, &sql::upsertArrayRow})
        prepared(*text, &ignored);
}

QSqlQuery *SqliteStatements::prepared(const QString &sql, QString *error)
{
    const auto it = statements_.find(sql);
    if (it != statements_.end())
        return &*it;
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return nullptr; // not kept: the next run prepares it again
    }
    // The pointer leads into the hash, so it is good only until the next insert or clear().
    return &*statements_.insert(sql, std::move(query));
}

bool SqliteStatements::run(const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery *query = prepared(sql, error);
    if (!query)
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        query->bindValue(int(i), values.at(i));
    const bool ok = query->exec();
    if (!ok)
        *error = query->lastError().text();
    query->finish();
    return ok;
}

} // namespace quorvel
