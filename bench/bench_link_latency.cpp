// Latency of the device link over a pseudo-terminal, and its CPU use while
// connected and idle.
//
//   bench_link_latency [frames]      (default 2000)
//
// For each frame the fake board writes nine bytes, lets them reach the port,
// then writes the tenth; the time runs from that last write until the
// Parsed_Frame is available through APP_Parsed_Data_Wait. The same is then
// measured for a plain poll()+read() loop on the terminal (the floor), and
// for the same loop on a thread of its own whose frames pass one more thread
// before the waiting one takes them: the link's three threads without the
// link, which shows what waking a sleeping thread costs on this machine.

#include "FakeBoard.h"

#include "APP/APP_Wrapper.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Time for the first nine bytes to reach the reader before the tenth is sent.
constexpr auto lead_in = std::chrono::microseconds(500);
constexpr int idle_seconds = 5;

struct Summary {
    double median_us = 0;
    double p99_us = 0;
    double max_us = 0;
};

Summary summarise(std::vector<double> samples) {
    Summary s;
    if (samples.empty()) {
        return s;
    }
    std::sort(samples.begin(), samples.end());
    s.median_us = samples[samples.size() / 2];
    s.p99_us = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    s.max_us = samples.back();
    return s;
}

double elapsed_us(Clock::time_point from) {
    return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

QByteArray numbered_frame(int i) {
    return FakeBoard::frame(17, std::uint8_t(i), std::uint8_t(i >> 8));
}

// Sends frame i as nine bytes, a pause and the tenth; returns when the tenth went out.
Clock::time_point send_split(FakeBoard &board, const QByteArray &frame) {
    board.send(frame.left(9));
    std::this_thread::sleep_for(lead_in);
    const Clock::time_point start = Clock::now();
    board.send(frame.mid(9));
    return start;
}

bool measure_link(FakeBoard &board, APP_Wrapper &link, int frames, std::vector<double> &out) {
    for (int i = 0; i < frames; ++i) {
        const QByteArray frame = numbered_frame(i);
        const Clock::time_point start = send_split(board, frame);
        if (!link.APP_Parsed_Data_Wait(1000)) {
            std::fprintf(stderr, "frame %d did not arrive\n", i);
            return false;
        }
        out.push_back(elapsed_us(start));
        const auto parsed = link.APP_Parsed_Data_Get_Read();
        if (!parsed || parsed->data0 != std::uint8_t(i) || parsed->data1 != std::uint8_t(i >> 8)) {
            std::fprintf(stderr, "frame %d arrived wrong\n", i);
            return false;
        }
    }
    return true;
}

int open_raw(const QString &path);

bool measure_floor(FakeBoard &board, int frames, std::vector<double> &out) {
    const int fd = open_raw(board.portPath());
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        const QByteArray frame = numbered_frame(i);
        QByteArray got;
        // The nine bytes are read during the lead-in or right after; the
        // clock measures only the wait for the tenth.
        const Clock::time_point start = send_split(board, frame);
        while (got.size() < frame.size()) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) {
                std::fprintf(stderr, "floor: frame %d did not arrive\n", i);
                ok = false;
                break;
            }
            char buffer[64];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, int(n));
            }
        }
        out.push_back(elapsed_us(start));
        ok = ok && got == frame;
    }
    close(fd);
    return ok;
}

// One producer, one consumer; the consumer sleeps until an item comes.
class Hand_Over {
public:
    void put(QByteArray item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
    }
    // Empty after timeout_ms without an item.
    QByteArray take(int timeout_ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [this] { return !items_.empty(); })) {
            return {};
        }
        QByteArray item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<QByteArray> items_;
};

int open_raw(const QString &path) {
    const int fd = open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::perror("open");
        return -1;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    return fd;
}

// A reader thread in poll() hands each full frame to a second thread, which
// hands it on to the measuring one.
bool measure_threaded_floor(FakeBoard &board, int frames, std::vector<double> &out) {
    const int fd = open_raw(board.portPath());
    if (fd < 0) {
        return false;
    }
    Hand_Over received;
    Hand_Over parsed;
    std::atomic<bool> running{true};
    std::thread reader([&] {
        QByteArray got;
        while (running) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            char buffer[64];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, int(n));
            }
            if (got.size() >= 10) {
                received.put(got.left(10));
                got.remove(0, 10);
            }
        }
    });
    std::thread module([&] {
        for (;;) {
            QByteArray frame = received.take(1000);
            if (frame.isEmpty()) {
                if (!running) {
                    return;
                }
                continue;
            }
            parsed.put(std::move(frame));
        }
    });
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        const QByteArray frame = numbered_frame(i);
        const Clock::time_point start = send_split(board, frame);
        const QByteArray got = parsed.take(1000);
        out.push_back(elapsed_us(start));
        ok = got == frame;
        if (!ok) {
            std::fprintf(stderr, "threaded floor: frame %d did not arrive\n", i);
        }
    }
    running = false;
    reader.join();
    module.join();
    close(fd);
    return ok;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void print_row(const char *what, const Summary &s) {
    std::printf("%-44s %10.1f %10.1f %10.1f\n", what, s.median_us, s.p99_us, s.max_us);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    FakeBoard board;
    if (!board.isValid()) {
        return 1;
    }
    APP_Wrapper link(DEV_PERIPH_UART);
    link.APP_Update_Serial_Settings({board.portPath()});
    std::printf("Opening %s (the link waits 2 s after opening) ...\n",
                qPrintable(board.portPath()));
    if (!link.APP_Open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(board.portPath()));
        return 1;
    }

    std::vector<double> link_us;
    if (!measure_link(board, link, frames, link_us)) {
        return 1;
    }

    const double cpu_before = cpu_seconds();
    const Clock::time_point idle_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds)); // connected, nothing arrives
    const double idle_wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
    const double idle_cpu_percent = 100.0 * (cpu_seconds() - cpu_before) / idle_wall;

    link.APP_Close();

    std::vector<double> floor_us;
    if (!measure_floor(board, frames, floor_us)) {
        return 1;
    }

    std::vector<double> threaded_us;
    if (!measure_threaded_floor(board, frames, threaded_us)) {
        return 1;
    }

    const Summary link_summary = summarise(link_us);
    const Summary floor_summary = summarise(floor_us);
    const Summary threaded_summary = summarise(threaded_us);
    std::printf("\nLatency from the board's last byte of a frame, %d frames (microseconds)\n",
                frames);
    std::printf("%-44s %10s %10s %10s\n", "", "median", "p99", "max");
    print_row("device link: tenth byte -> Parsed_Frame", link_summary);
    print_row("floor: poll()+read() on the terminal", floor_summary);
    print_row("floor: the same, through two more threads", threaded_summary);
    std::printf("%-44s %10.1f %10.1f\n", "link minus floor",
                link_summary.median_us - floor_summary.median_us,
                link_summary.p99_us - floor_summary.p99_us);
    std::printf("\nIdle CPU, connected, %.1f s: %.3f %% of one core\n", idle_wall,
                idle_cpu_percent);
    const bool met = link_summary.p99_us <= 500 && idle_cpu_percent < 1.0;
    std::printf("\nTargets: p99 <= 500 us: %s; idle CPU < 1 %%: %s\n",
                link_summary.p99_us <= 500 ? "met" : "MISSED",
                idle_cpu_percent < 1.0 ? "met" : "MISSED");
    return met ? 0 : 2;
}
