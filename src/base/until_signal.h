#pragma once

// Waits for one emission of a signal, ended as well by the sender's end and, when given, by a
// bound. QCoro's own signal wait is never resumed once its sender is destroyed: its coroutine, and
// everything its frame holds, would stay suspended for good. Every wait on a signal goes through
// this one.

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace quorvel {

namespace detail {

// What one emission carries: the value of a one-argument signal, else a tuple of them all.
template<typename>
struct SignalArgs;
template<typename C, typename... A>
struct SignalArgs<void (C::*)(A...)> {
    using type = std::tuple<std::remove_cvref_t<A>...>;
};
template<typename C, typename A>
struct SignalArgs<void (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};

template<typename T, typename Signal>
class SignalWait {
public:
    using Result = std::optional<typename SignalArgs<Signal>::type>;

    SignalWait(T *sender, Signal signal, std::optional<std::chrono::milliseconds> bound)
        : state_(std::make_shared<State>(sender, signal, bound))
    {}

    // g++ 12 awaits a copy of a named awaiter: the copies share one wait.
    bool await_ready() const noexcept { return !state_->sender; }
    void await_suspend(std::coroutine_handle<> waiting) { state_->start(waiting); }
    Result await_resume() { return std::move(state_->result); }

private:
    struct State {
        State(T *from, Signal what, std::optional<std::chrono::milliseconds> within)
            : sender(from)
            , signal(what)
            , bound(within)
        {}

        void start(std::coroutine_handle<> waitingOne)
        {
            waiting = waitingOne;
            // Every connection has the timer as its receiver: they all go with this wait.
            QObject::connect(
                sender.data(), signal, &timer,
                [this](auto &&...args) {
                    if (result || ended)
                        return;
                    result.emplace(std::forward<decltype(args)>(args)...);
                    // From the event loop: a sender may not expect its listener to act inside its
                    // own signal.
                    QMetaObject::invokeMethod(&timer, [this] { resume(); }, Qt::QueuedConnection);
                },
                Qt::DirectConnection);
            // At once: no event loop may turn again once the sender's owner has ended. The
            // waiting coroutine finds the sender gone (and its owner, when it went with it).
            QObject::connect(sender.data(), &QObject::destroyed, &timer, [this] { resume(); });
            if (bound) {
                timer.setSingleShot(true);
                QObject::connect(&timer, &QTimer::timeout, &timer, [this] { resume(); });
                timer.start(*bound);
            }
        }
        void resume()
        {
            if (ended)
                return;
            ended = true;
            timer.stop();
            if (sender)
                QObject::disconnect(sender.data(), nullptr, &timer, nullptr);
            waiting.resume(); // this wait may be gone once it returns
        }

        QPointer<T> sender;
        Signal signal;
        std::optional<std::chrono::milliseconds> bound;
        QTimer timer;
        Result result;
        std::coroutine_handle<> waiting;
        bool ended = false;
    };

    std::shared_ptr<State> state_;
};

} // namespace detail

// The signal's arguments once it is emitted; nothing when the sender is gone first (or was before
// the wait) or the bound ran out.
template<typename T, typename Signal>
QCoro::Task<typename detail::SignalWait<T, Signal>::Result>
untilSignal(T *sender, Signal signal, std::optional<std::chrono::milliseconds> bound = std::nullopt)
{
    // Named: g++ 12 destroys an awaiter made inside the awaiting statement twice.
    detail::SignalWait<T, Signal> wait(sender, signal, bound);
    co_return co_await wait;
}

} // namespace quorvel
