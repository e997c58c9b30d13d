#include "long_requests.h"

#include <algorithm>

namespace lorenta {

LongRequests::LongRequests(int threads, Run run, std::chrono::milliseconds waitBound, HttpResponse busy)
    : _run(std::move(run)), _waitBound(waitBound), _busy(std::move(busy))
{
    for (int i = 0; i < std::max(1, threads); ++i)
        _threads.emplace_back([this] { work(); });
    _late = std::thread([this] { answerLate(); });
}

LongRequests::~LongRequests()
{
    stop();
}

void LongRequests::post(HttpRequest request, Done done)
{
    {
        const std::lock_guard lock(_mutex);
        _queue.push_back(Task{std::move(request), std::move(done), std::chrono::steady_clock::now()});
    }
    _wake.notify_one();
    _lateWake.notify_one();
}

void LongRequests::stop()
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _lateWake.notify_all();
    for (std::thread &t : _threads)
        if (t.joinable())
            t.join();
    if (_late.joinable())
        _late.join();
}

void LongRequests::work()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty())
                return;
            task = std::move(_queue.front());
            _queue.pop_front();
        }
        const bool late = std::chrono::steady_clock::now() - task.queued > _waitBound;
        task.done(late ? _busy : _run(task.request));
    }
}

void LongRequests::answerLate()
{
    // The workers look at a task's wait only when one of them is free to take it; while slow
    // requests hold them all, the queue would wait on far past the bound without this.
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        // Oldest first: the tasks past their wait are at the front.
        std::vector<Task> late;
        const auto now = std::chrono::steady_clock::now();
        while (!_queue.empty() && now - _queue.front().queued > _waitBound) {
            late.push_back(std::move(_queue.front()));
            _queue.pop_front();
        }
        if (!late.empty()) {
            lock.unlock();
            for (Task &task : late)
                task.done(_busy);
            lock.lock();
        } else if (_queue.empty()) {
            _lateWake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        } else {
            _lateWake.wait_until(lock, _queue.front().queued + _waitBound + std::chrono::milliseconds(1));
        }
    }
}

} // namespace lorenta
