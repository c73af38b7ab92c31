#pragma once

// Work that may wait (a port listing, a file on a slow disk) done on a
// short-lived thread of its own, so that the asking thread never waits: the
// result is handed to done on context's thread once the work ended. When
// context goes first, the result is dropped. The work must not use objects
// that may go before it ends.
//
// The result goes over under a lock, and the thread lets go of what it
// shares before it ends, so that every hand-over is one the thread checker
// can see (Qt's own event posting is hidden from it).

#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// How many background works are running, so that a program about to end can
// let them finish first (a sweep being kept, say).
class Background_Tasks {
public:
    static void Started() {
        const std::lock_guard<std::mutex> hold(State().lock);
        ++State().running;
    }
    static void Ended() {
        const std::lock_guard<std::mutex> hold(State().lock);
        --State().running;
        State().changed.notify_all();
    }
    // Waits at most ms for every running work to end; false when some still
    // runs. Only for a program that is ending.
    static bool Wait(int ms) {
        std::unique_lock<std::mutex> hold(State().lock);
        return State().changed.wait_for(hold, std::chrono::milliseconds(ms),
                                        [] { return State().running == 0; });
    }

private:
    struct Shared_State {
        std::mutex lock;
        std::condition_variable changed;
        int running = 0;
    };
    // Never destroyed: a work may still end while the program's statics go.
    static Shared_State &State() {
        static Shared_State *const state = new Shared_State;
        return *state;
    }
};

template <typename Result>
void Run_In_Background(QObject *context, const QString &name, std::function<Result()> work,
                       std::function<void(Result)> done) {
    struct Shared {
        std::function<Result()> work;
        std::mutex lock;
        std::optional<Result> result;
    };
    auto shared = std::make_shared<Shared>();
    shared->work = std::move(work);
    Background_Tasks::Started();
    QThread *thread = QThread::create([shared]() mutable {
        Result result = shared->work();
        {
            const std::lock_guard<std::mutex> hand_back(shared->lock);
            shared->result = std::move(result);
        }
        shared.reset();
        Background_Tasks::Ended();
    });
    thread->setObjectName(name);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context,
                     [shared, done = std::move(done)]() mutable {
                         std::optional<Result> result;
                         {
                             const std::lock_guard<std::mutex> taken(shared->lock);
                             result.swap(shared->result);
                         }
                         shared.reset();
                         if (result) {
                             done(std::move(*result));
                         }
                     });
    thread->start();
}
