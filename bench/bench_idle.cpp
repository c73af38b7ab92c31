// Wake-ups and CPU of the program's threads while a board is connected and
// nothing happens.
//
//   bench_idle [seconds]      (default 10)
//
// The board session (port thread, device module reader and the response
// worker on its own thread) is connected to a fake board on a
// pseudo-terminal; the version handshake and a few PPC writes run first.
// Then, for the given time, nothing is sent. Each thread's voluntary context
// switches (a thread that waits and is woken counts one) and CPU time are
// read from /proc/self/task before and after. The floor is a raw thread
// blocked in poll() on the same terminal over the same time.

#include "FakeBoard.h"
#include "ProcessInfo.h"

#include "APP/APP_Wrapper.h"
#include "Evaluation/Board_Session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
const QStringList link_threads{"kolvane-port", "kolvane-module", "response-worker"};

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop run_until() is in; the answers' handlers end it.
QEventLoop *waiting = nullptr;

void answer_came() {
    if (waiting) {
        waiting->quit();
    }
}

// Runs the event loop until done() holds or timeout_ms passes.
bool run_until(const std::function<bool()> &done, int timeout_ms) {
    QEventLoop loop;
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    waiting = &loop;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        loop.exec();
    }
    waiting = nullptr;
    return done();
}

// The floor: a thread that waits in poll() on the terminal until stopped.
class Raw_Poller {
public:
    explicit Raw_Poller(const QString &path)
        : fd_(open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK))
        , stop_(eventfd(0, EFD_CLOEXEC)) {
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "raw-poll");
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
            while (poll(fds, 2, -1) >= 0 && fds[1].revents == 0) {
            }
        });
    }
    ~Raw_Poller() {
        const std::uint64_t one = 1;
        (void)!write(stop_, &one, sizeof one);
        thread_.join();
        close(fd_);
        close(stop_);
    }

private:
    int fd_;
    int stop_;
    std::thread thread_;
};
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    FakeBoard board;
    if (!board.isValid()) {
        return 1;
    }
    board.setAutoAnswer(true);
    APP_Wrapper link(DEV_PERIPH_UART);
    Board_Session session(link);
    session.Set_Settle_Ms(0); // the fake board needs no restart time
    if (!session.Open(board.portPath())) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(board.portPath()),
                     qPrintable(session.Open_Failure()));
        return 1;
    }
    bool have_version = false;
    QObject::connect(&session, &Board_Session::version, &app, [&have_version](int, int, int) {
        have_version = true;
        answer_came();
    });
    session.Read_Version();
    if (!run_until([&] { return have_version; }, 5000)) {
        std::fprintf(stderr, "no version from the board\n");
        return 1;
    }
    int records = 0;
    for (int code = 0; code < 8; ++code) {
        session.Write_Code(code, 0, [&](const Board_Session::Write_Outcome &outcome) {
            records += outcome.result == Board_Session::Result::Answered ? 1 : 0;
            answer_came();
        });
        if (!run_until([&] { return records > code; }, 5000)) {
            std::fprintf(stderr, "no answer to code %d\n", code);
            return 1;
        }
    }

    Raw_Poller floor(board.portPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // everything settles
    std::map<int, ThreadStat> before;
    for (const ThreadStat &t : processThreads()) {
        before[t.tid] = t;
    }
    const double cpu_before = process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds)); // connected, nothing happens
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu_percent = 100.0 * (process_cpu_seconds() - cpu_before) / wall;
    const QList<ThreadStat> after = processThreads();

    std::printf("Connected and idle for %.1f s\n\n", wall);
    std::printf("%-16s %8s %14s %10s\n", "thread", "tid", "wake-ups/s", "CPU %");
    bool link_quiet = true;
    int link_seen = 0;
    for (const ThreadStat &t : after) {
        const auto was = before.find(t.tid);
        if (was == before.end()) {
            continue;
        }
        const double wakeups = (t.voluntarySwitches - was->second.voluntarySwitches) / wall;
        const double cpu = 100.0 * (t.cpuSeconds - was->second.cpuSeconds) / wall;
        std::printf("%-16s %8d %14.2f %10.3f\n", qPrintable(t.name), t.tid, wakeups, cpu);
        if (link_threads.contains(t.name)) {
            ++link_seen;
            link_quiet = link_quiet && wakeups == 0;
        }
    }
    std::printf("\nWhole process CPU: %.4f %% of one core\n", cpu_percent);
    std::printf("(the main thread wakes once, at the end of its sleep; raw-poll is the floor)\n");
    const bool all_seen = link_seen == link_threads.size();
    std::printf("\nTargets: 0 wake-ups/s per link thread: %s; CPU < 0.1 %%: %s\n",
                all_seen ? (link_quiet ? "met" : "MISSED") : "MISSED (a link thread is missing)",
                cpu_percent < 0.1 ? "met" : "MISSED");

    session.Close();
    return all_seen && link_quiet && cpu_percent < 0.1 ? 0 : 2;
}
