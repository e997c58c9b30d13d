#pragma once

// Runs a task to its end in a nested event loop (tests only), passing its exception on.

#include <QEventLoop>
#include <QCoroTask>

#include <exception>
#include <optional>

namespace await_detail {
template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, QEventLoop &loop,
                     bool &done)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace await_detail

// QCoro::waitFor never returns when the task throws; this one passes the exception on.
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    await_detail::settle(std::move(task), result, error, loop, done);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return *result;
}

namespace await_detail {
inline QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr &error, QEventLoop &loop, bool &done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace await_detail

inline void awaitTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    await_detail::settleVoid(std::move(task), error, loop, done);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}
