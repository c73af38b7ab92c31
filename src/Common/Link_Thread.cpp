/*
 * Runs one body at a time on its own thread. The ended_ flag, guarded by mutex_ and signalled
 * through ended_cv_, lets join_for wait with a limit. A thread still running past that limit is
 * joined by the next start or by the destructor.
 */
#include "Common/Link_Thread.h"

#include <chrono>

Link_Thread::~Link_Thread() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Link_Thread::start(std::function<void()> body) {
    if (thread_.joinable()) {
        thread_.join(); // a thread that missed an earlier time limit
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = false;
    }
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            body();
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            ended_cv_.notify_all();
        });
    } catch (...) {
        // When no thread can be made, ended_ returns to true before the exception goes on, and
        // thread_ stays unjoinable.
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        throw;
    }
}

bool Link_Thread::join_for(int timeout_ms) {
    if (!thread_.joinable()) {
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ended_cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [this] { return ended_; })) {
            return false;
        }
    }
    thread_.join();
    return true;
}
