#pragma once

// A std::thread that can be waited for with a time limit. If the limit passes,
// the handle is kept, and the next start() or the destructor joins it, so a
// thread never outlives the objects it uses.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Link_Thread {
public:
    Link_Thread() = default;
    ~Link_Thread();
    Link_Thread(const Link_Thread &) = delete;
    Link_Thread &operator=(const Link_Thread &) = delete;

    // Starts body on a new thread; throws std::system_error when none can be made.
    void start(std::function<void()> body);
    // true when the thread has ended (or none runs); false after timeout_ms.
    bool join_for(int timeout_ms);

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ended_cv_;
    bool ended_ = true;
};
