#pragma once

#include <QString>

#include <exception>

namespace quorvel {

// The message of a caught failure, for logs and status lines; `unknown` when it carries none.
inline QString exceptionText(const std::exception_ptr &failure, const QString &unknown)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknown;
    }
}

} // namespace quorvel
