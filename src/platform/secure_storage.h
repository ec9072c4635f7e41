#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace quorvel {

// Text secrets by key (tokens, device keys). Never written to the preferences store or the log.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    // nullopt when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

} // namespace quorvel
