#pragma once

#include "base/exception_text.h"
#include "base/log.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <memory>
#include <type_traits>

namespace quorvel {

// One run of an operation shared by every caller that arrives while it runs. A Task can be
// awaited only once, so callers share the run's outcome as a QFuture (co_await it). The run is
// forgotten the moment it ends; the next call starts a new one.
template<typename T>
class SingleFlight {
public:
    bool running() const { return state_ && !state_->done; }

    // Joins the run in flight, or calls start() (which returns the run's Task) when none runs.
    // A run that throws resolves to T{} (or simply ends, for void).
    template<typename Start>
    QFuture<T> run(Start &&start)
    {
        if (running())
            return state_->future;
        auto state = std::make_shared<State>();
        state->promise.start();
        state->future = state->promise.future();
        state_ = state;
        drive(start(), state);
        return state->future;
    }

private:
    struct State {
        QPromise<T> promise;
        QFuture<T> future;
        bool done = false;
    };

    static QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                state->promise.addResult(co_await std::move(task));
        } catch (...) {
            qCWarning(lcApp).noquote() << QStringLiteral("A shared run failed: ")
                    + exceptionText(std::current_exception(), QStringLiteral("unknown error"));
            if constexpr (!std::is_void_v<T>)
                state->promise.addResult(T{});
        }
        state->done = true;
        state->promise.finish();
    }

    std::shared_ptr<State> state_;
};

} // namespace quorvel
