#pragma once

#include "platform/link_source.h"

#include <stdexcept>

namespace quorvel::test {

// Links the test hands in: the start link (or a failure to tell it), later links and stream errors.
class FakeLinkSource final : public LinkSource {
    Q_OBJECT
public:
    std::optional<QUrl> initial;
    std::optional<QString> initialError; // initialLink() throws with this text
    mutable int initialAsks = 0;

    std::optional<QUrl> initialLink() const override
    {
        ++initialAsks;
        if (initialError)
            throw std::runtime_error(initialError->toStdString());
        return initial;
    }
    void deliver(const QUrl &link) { Q_EMIT linkReceived(link); }
    void fail(const QString &error) { Q_EMIT failed(error); }
};

} // namespace quorvel::test
