#pragma once

#include "platform/secure_storage.h"

#include <QHash>

namespace quorvel::test {

// Secure storage in memory; failWrites makes writes and removals report failure.
class FakeSecureStorage final : public SecureStorage {
public:
    QHash<QString, QString> values;
    bool failWrites = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (values.contains(key))
            co_return values.value(key);
        co_return std::nullopt;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        if (failWrites)
            co_return false;
        values.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        if (failWrites)
            co_return false;
        values.remove(key);
        co_return true;
    }
};

} // namespace quorvel::test
