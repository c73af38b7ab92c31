/*
 * Simulates the board on a pseudo-terminal: run opens the terminal, prints the slave path and
 * loops until a stop signal, serving one client at a time. Received bytes are stamped as if they
 * arrived byte_ns_ apart and are split by the scanner into frames and STK500 messages; frame
 * answers come from the responder after the configured delay, while bootloader replies go out at
 * once. Each outgoing byte waits in output_ with an absolute due time until send_due writes it. A
 * close of the port or a hang-up (SIGUSR1, or the frame count in hangup_after) clears the
 * per-session state through forget_session.
 */
#include "Board_Simulator.h"

#include "Common/Line_Timing.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace {

// The handler only sets these flags, and a signal handler may touch atomics only when they are
// lock-free; the main loop reads them.
static_assert(std::atomic<bool>::is_always_lock_free, "signal flags must be lock-free");
std::atomic<bool> stop_requested{false};
std::atomic<bool> hangup_requested{false};

// SIGUSR1 asks for a hang-up; SIGTERM and SIGINT, the only other signals given this handler, ask
// to stop.
extern "C" void on_signal(int number) {
    if (number == SIGUSR1) {
        hangup_requested = true;
    } else {
        stop_requested = true;
    }
}

constexpr std::int64_t ns_per_s = 1000000000;
// Polling interval while no client has the port open: the master reports a
// hang-up continuously then, so waiting on it would spin.
constexpr long idle_poll_ns = 20 * 1000000;

// Monotonic nanoseconds, so a change of the wall clock cannot move any deadline.
std::int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * ns_per_s + now.tv_nsec;
}

timespec to_timespec(std::int64_t ns) {
    return timespec{static_cast<time_t>(ns / ns_per_s), static_cast<long>(ns % ns_per_s)};
}

} // namespace

Board_Simulator::Board_Simulator(const Sim_Options &options)
    : options_(options)
    , byte_ns_(Line_Timing::Byte_Ns(int(options.baud)))
    , responder_(options_)
    , bootloader_(options.flash_out)
    , log_(options.frame_log) {}

Board_Simulator::~Board_Simulator() {
    if (master_ >= 0) {
        close(master_);
    }
}

// Opens the pseudo-terminal pair, puts the slave side in raw mode so that bytes pass unchanged,
// and keeps only the non-blocking master.
bool Board_Simulator::open_terminal() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return false;
    }
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
    // No slave descriptor stays open here, so the master reports a hang-up
    // exactly while no client has the port open.
    close(slave);
    // Non-blocking, so a read with nothing waiting or a write to a full terminal returns EAGAIN
    // instead of stalling the loop.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_path_ = name;
    return true;
}

int Board_Simulator::run() {
    if (!log_.ok()) {
        return 1;
    }
    // The signals stay blocked except inside ppoll, so none is lost between a
    // check of the flags and the wait.
    sigset_t handled;
    sigset_t wait_mask;
    sigemptyset(&handled);
    for (int number : {SIGTERM, SIGINT, SIGUSR1}) {
        sigaddset(&handled, number);
    }
    // Blocks the three signals and keeps the previous mask, with them then removed, as the mask
    // ppoll installs while it waits.
    sigprocmask(SIG_BLOCK, &handled, &wait_mask);
    for (int number : {SIGTERM, SIGINT, SIGUSR1}) {
        sigdelset(&wait_mask, number);
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
    // A write towards a client that has gone then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    if (!open_terminal()) {
        return 1;
    }
    // The slave path is the only output on stdout, so a caller can read it there to find the port.
    std::printf("%s\n", slave_path_.c_str());
    std::fflush(stdout);

    while (!stop_requested) {
        // A hang-up request that comes while the master is already closed is dropped.
        if (hangup_requested.exchange(false) && master_ >= 0) {
            hang_up();
        }
        if (master_ < 0) {
            // After a hang-up the master is never reopened: only a signal wakes this wait, and
            // only a stop request ends the loop.
            ppoll(nullptr, 0, nullptr, &wait_mask);
        } else if (!client_open_ && !client_present()) {
            const timespec interval{0, idle_poll_ns};
            ppoll(nullptr, 0, &interval, &wait_mask);
        } else {
            if (!client_open_) {
                on_open();
            }
            if (!serve(wait_mask)) {
                return 1;
            }
        }
    }
    return 0;
}

// With no events asked for, poll reports only hang-up or error; a return of zero, or revents
// without POLLHUP, means a slave side is open.
bool Board_Simulator::client_present() const {
    pollfd master{master_, 0, 0};
    return poll(&master, 1, 0) == 0 || !(master.revents & POLLHUP);
}

// Sends what is due, then waits for input, for write room after a short write, or until the next
// byte is due; returning false ends run with status 1.
bool Board_Simulator::serve(const sigset_t &wait_mask) {
    send_due(now_ns());
    if (!client_open_) {
        return true;
    }
    pollfd master{master_, static_cast<short>(POLLIN | (write_blocked_ ? POLLOUT : 0)), 0};
    timespec timeout{};
    // While a write is blocked, the wait is for POLLOUT rather than a deadline, since bytes that
    // come due could not be sent anyway.
    const bool deadline = !output_.empty() && !write_blocked_;
    if (deadline) {
        // If the first byte is already late, the timeout is 0 and ppoll returns at once.
        timeout = to_timespec(std::max<std::int64_t>(0, output_.front().due_ns - now_ns()));
    }
    const int ready = ppoll(&master, 1, deadline ? &timeout : nullptr, &wait_mask);
    if (ready < 0) {
        // A signal interrupted the wait; the loop checks the flags before it waits again.
        if (errno == EINTR) {
            return true;
        }
        std::perror("ppoll");
        return false;
    }
    if (master.revents & POLLOUT) {
        write_blocked_ = false;
    }
    // Input is read first, and a hang-up that comes together with input is then found by the read.
    if (master.revents & POLLIN) {
        receive(now_ns());
    } else if (master.revents & (POLLHUP | POLLERR)) {
        on_closed();
    }
    return true;
}

// Reads one batch and hands each byte to the scanner, stamping it with the time it would have
// finished arriving on a paced line.
void Board_Simulator::receive(std::int64_t now_ns) {
    std::uint8_t bytes[4096];
    const ssize_t count = read(master_, bytes, sizeof bytes);
    if (count <= 0) {
        // Zero bytes, or an error other than EAGAIN, means the client has gone.
        if (count == 0 || errno != EAGAIN) {
            on_closed();
        }
        return;
    }
    // Each byte arrives 10 bit times after the one before it on a paced line.
    std::int64_t arrival = std::max(rx_free_ns_, now_ns);
    std::vector<Input_Scanner::Message> messages;
    // Stops early if a message hung the port up, and the rest of the batch is dropped.
    for (ssize_t i = 0; i < count && client_open_; ++i) {
        arrival += byte_ns_;
        scanner_.push(bytes[i], messages);
        for (const Input_Scanner::Message &message : messages) {
            handle(message, arrival);
            if (!client_open_) {
                break;
            }
        }
        messages.clear();
    }
    rx_free_ns_ = arrival;
}

// Answers one scanned message; done_ns is the time its last byte arrived.
void Board_Simulator::handle(const Input_Scanner::Message &message, std::int64_t done_ns) {
    switch (message.kind) {
    case Input_Scanner::Kind::Frame: {
        // Offsets into the frame: byte 2 is the command and byte 5 is data byte 1, while bytes 3
        // and 4 are only logged.
        const std::uint8_t cmd = message.bytes[2];
        const std::uint8_t data1 = message.bytes[5];
        log_.received(cmd, message.bytes[3], message.bytes[4], data1);
        ++frames_received_;
        // With hangup_after set to 3, the third frame hangs the port up and gets no answer.
        if (options_.hangup_after != 0 && frames_received_ >= options_.hangup_after) {
            hang_up();
            return;
        }
        std::vector<std::uint8_t> answer = responder_.answer(cmd, data1);
        if (options_.silent || answer.empty()) {
            return;
        }
        // Noise goes in front of the first answer after each open and no other.
        if (garbage_pending_) {
            garbage_pending_ = false;
            const std::vector<std::uint8_t> noise = garbage();
            answer.insert(answer.begin(), noise.begin(), noise.end());
        }
        // Frame answers start delay_ms milliseconds after the last byte of the command arrived.
        schedule(answer, done_ns + std::int64_t{options_.delay_ms} * 1000000);
        return;
    }
    case Input_Scanner::Kind::Stk:
        if (!options_.silent) {
            schedule_at_once(bootloader_.handle(message.bytes), done_ns);
        }
        return;
    case Input_Scanner::Kind::Stk_Malformed:
        if (!options_.silent) {
            schedule_at_once(Stk500_Bootloader::no_sync(), done_ns);
        }
        return;
    }
}

// Queues the bytes one byte time apart, starting from whichever is later of the line becoming free
// and start_ns: with byte_ns_ 1000, tx_free_ns_ 5000 and start_ns 3000, two bytes are due at 6000
// and 7000.
void Board_Simulator::schedule(const std::vector<std::uint8_t> &bytes, std::int64_t start_ns) {
    // Deadlines are absolute, so pacing does not drift with wake-up latency.
    std::int64_t due = std::max(tx_free_ns_, start_ns);
    for (std::uint8_t value : bytes) {
        due += byte_ns_;
        output_.push_back({value, due});
    }
    // With byte_ns_ 0, every byte is due at the start time and tx_free_ns_ is left as it was.
    if (byte_ns_ != 0) {
        tx_free_ns_ = due;
    }
}

// The bootloader is not held up by a frame answer that waits out its delay:
// its bytes go ahead of every byte not yet due, and what they displace on
// the line follows them.
void Board_Simulator::schedule_at_once(const std::vector<std::uint8_t> &bytes,
                                       std::int64_t start_ns) {
    // Finds the first byte due after start_ns; bytes due by then stay ahead of the urgent ones.
    auto waiting = std::find_if(output_.begin(), output_.end(), [start_ns](const Out_Byte &byte) {
        return byte.due_ns > start_ns;
    });
    std::int64_t due = start_ns;
    if (waiting != output_.begin()) {
        // The urgent bytes follow the last byte that stays ahead of them, so two bytes never share
        // one byte time.
        due = std::max(due, std::prev(waiting)->due_ns);
    }
    std::vector<Out_Byte> urgent;
    for (std::uint8_t value : bytes) {
        due += byte_ns_;
        urgent.push_back({value, due});
    }
    waiting = output_.insert(waiting, urgent.begin(), urgent.end()) + urgent.size();
    for (; waiting != output_.end(); ++waiting) {
        // Each displaced byte moves to one byte time after the byte before it unless it was
        // already due later: with byte_ns_ 100, bytes due at 100, 200 and 300, and two urgent
        // bytes starting at 150, the urgent bytes go at 250 and 350 and the displaced ones at 450
        // and 550.
        due = std::max(due + byte_ns_, waiting->due_ns);
        waiting->due_ns = due;
    }
    if (byte_ns_ != 0) {
        tx_free_ns_ = std::max(tx_free_ns_, due);
    }
}

// Writes every byte now due in one call; output_ keeps due order, so the scan stops at the first
// byte that is not yet due.
void Board_Simulator::send_due(std::int64_t now_ns) {
    if (write_blocked_) {
        return;
    }
    std::vector<std::uint8_t> due;
    for (const Out_Byte &byte : output_) {
        if (byte.due_ns > now_ns) {
            break;
        }
        due.push_back(byte.value);
    }
    if (due.empty()) {
        return;
    }
    const ssize_t written = write(master_, due.data(), due.size());
    if (written < 0) {
        if (errno == EAGAIN) {
            write_blocked_ = true;
        } else {
            on_closed();
        }
        return;
    }
    // Only the bytes the terminal took are removed; a short count means the terminal is full, and
    // the rest waits for POLLOUT.
    output_.erase(output_.begin(), output_.begin() + written);
    write_blocked_ = static_cast<std::size_t>(written) < due.size();
}

void Board_Simulator::on_open() {
    log_.line("OPEN");
    client_open_ = true;
    // Garbage goes before the first answer of this session only when the option asks for at least
    // one byte.
    garbage_pending_ = options_.garbage > 0;
}

// The session ends when the client closes the port: its state is forgotten, but the master stays
// open for the next client.
void Board_Simulator::on_closed() {
    forget_session();
    flush_client_input();
    log_.line("CLOSED");
}

// Unlike a close, a hang-up closes the master itself, and from then on run only waits for signals.
void Board_Simulator::hang_up() {
    log_.line("HANGUP");
    forget_session();
    close(master_);
    master_ = -1;
}

// Clears all per-session state, so the next client starts with an empty line, no pending output
// and a fresh scanner and bootloader session.
void Board_Simulator::forget_session() {
    client_open_ = false;
    write_blocked_ = false;
    garbage_pending_ = false;
    rx_free_ns_ = 0;
    tx_free_ns_ = 0;
    output_.clear();
    scanner_.reset();
    bootloader_.reset_session();
}

// What was written towards a client that has gone would stay in the terminal
// and reach the next client; only the slave side can discard it.
void Board_Simulator::flush_client_input() const {
    // Opening the slave briefly, without blocking and without making it the controlling terminal,
    // gives a descriptor that tcflush can use to discard both directions.
    const int slave = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave >= 0) {
        tcflush(slave, TCIOFLUSH);
        close(slave);
    }
}

std::vector<std::uint8_t> Board_Simulator::garbage() const {
    // Values 0..254 only: without FF the noise can never look like a frame start.
    std::vector<std::uint8_t> noise(options_.garbage);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // For example, i = 0 gives 0x5A and i = 1 gives 0x7F.
        noise[i] = static_cast<std::uint8_t>((0x5A + 37 * i) % 255);
    }
    return noise;
}
