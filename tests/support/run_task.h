#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>

namespace quorvel::test {

class TaskTimedOut : public std::runtime_error {
public:
    TaskTimedOut()
        : std::runtime_error("task did not finish in time")
    {}
};

namespace detail {

template<typename T>
struct TaskState {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->value = true;
        } else {
            state->value = co_await std::move(task);
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

// Runs a task to its end while the event loop turns and rethrows what it threw. A task that has
// not finished within the time-out fails the test function that ran it (an exception would end
// the whole test program) and gives an empty value, so the function's own checks end it.
template<typename T>
auto runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10),
             std::source_location where = std::source_location::current())
{
    auto state = std::make_shared<detail::TaskState<T>>();
    detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done) {
        if (!QTest::currentTestFunction())
            throw TaskTimedOut(); // outside a test function there is nothing to fail
        QTest::qFail(TaskTimedOut().what(), where.file_name(), int(where.line()));
        if constexpr (!std::is_void_v<T>) {
            if constexpr (std::is_default_constructible_v<T>)
                return T{};
            else
                throw TaskTimedOut();
        } else {
            return;
        }
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace quorvel::test
