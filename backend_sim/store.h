#pragma once

#include "ids.h"

#include <QJsonValue>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace quorvel::sim {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's state in SQLite: in memory, or in a file when a path is given. Every statement
// takes its values as bound parameters. New records take their ids from here.
class Store {
public:
    explicit Store(QString path = QString(), bool sequentialIds = false);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens the database and creates the tables; throws StoreError.
    void open();

    // Runs one statement; returns the number of rows it changed. Throws StoreError.
    int exec(const QString &sql, const QVariantList &values = {});
    // The first row of a query, by column name.
    std::optional<QVariantMap> one(const QString &sql, const QVariantList &values = {});
    QList<QVariantMap> all(const QString &sql, const QVariantList &values = {});

    // A value the server keeps for itself (its signing keys); null text when unset.
    QString setting(const QString &key);
    void setSetting(const QString &key, const QString &value);

    // A new id for a record of this kind ("user", "team", "m" ...).
    QString newId(const QString &kind) { return ids_.next(kind); }

    // Runs the work in one transaction, rolled back when it throws.
    template<typename Work>
    auto inTransaction(Work work)
    {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                commit();
            } else {
                auto result = work();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    void begin();
    void commit();
    void rollback();

    QString path_;
    QString connection_;
    QSqlDatabase db_;
    Ids ids_;
};

// A text column as JSON: null stays null.
QJsonValue textOrNull(const QVariant &value);

} // namespace quorvel::sim
