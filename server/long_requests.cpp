#include "long_requests.h"

#include <algorithm>

namespace lorenta {

LongRequests::LongRequests(int threads, Run run, std::chrono::milliseconds waitBound, HttpResponse busy)
    : _run(std::move(run)), _waitBound(waitBound), _busy(std::move(busy))
{
    for (int i = 0; i < std::max(1, threads); ++i)
        _threads.emplace_back([this] { work(); });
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
}

void LongRequests::stop()
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread &t : _threads)
        if (t.joinable())
            t.join();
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

} // namespace lorenta
