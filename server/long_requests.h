#pragma once
// A fixed set of threads for the requests that may hold the database long, taken in the order
// they came; one that waited too long for a thread is answered "busy" instead of run, at the end
// of its wait even while every thread is still held.
#include "http_types.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lorenta {

class LongRequests final
{
public:
    using Run = std::function<HttpResponse(const HttpRequest &)>;
    using Done = std::function<void(HttpResponse)>;   // called on the thread that ran the request

    LongRequests(int threads, Run run, std::chrono::milliseconds waitBound, HttpResponse busy);
    LongRequests(const LongRequests &) = delete;
    LongRequests &operator=(const LongRequests &) = delete;
    ~LongRequests();

    void post(HttpRequest request, Done done);
    // Answers what is queued and running, then ends the threads.
    void stop();

private:
    struct Task
    {
        HttpRequest request;
        Done done;
        std::chrono::steady_clock::time_point queued;
    };
    void work();
    void answerLate();   // the "busy" answers of queued tasks past their wait, when they fall due

    const Run _run;
    const std::chrono::milliseconds _waitBound;
    const HttpResponse _busy;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _lateWake;
    std::deque<Task> _queue;
    std::vector<std::thread> _threads;
    std::thread _late;
    bool _stopping = false;
};

} // namespace lorenta
