/*
 * Plays a controller board on the master side of a pseudo-terminal, whose slave path the program
 * opens as its serial port. The constructor picks a terminal whose lock is not held elsewhere,
 * makes it raw and starts a reader thread that polls the master and an eventfd. The reader cuts
 * incoming bytes into fixed-size frames under mutex_, wakes waitForFrames and, in auto-answer
 * mode, answers each frame through sendPaced, which sleeps until line timing and adapter ticks
 * allow each frame out. Every write passes through send, whose write_mutex_ keeps the test's and
 * the threads' writes whole. hangUp stops the reader through the eventfd, joins sendLater's
 * threads and closes both ends.
 */
#include "FakeBoard.h"

#include "Common/Line_Timing.h"
#include "MW/Frame_Protocol_Parser.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {
// QSerialPort keeps a lock file per device name while a port is open, and on
// close it releases the device before the lock file. A pseudo-terminal just
// closed by another process can therefore come back to us under a name whose
// lock is still held for a moment; such a terminal is skipped.
bool lockedElsewhere(const QString &portPath) {
    // A path such as /dev/pts/5 gives the name /LCK..pts_5.
    const QString name = "/LCK.." + portPath.mid(QStringLiteral("/dev/").size()).replace('/', '_');
    const QStringList directories{"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                  QDir::tempPath()};
    // Only the first directory that is readable and either already holds the lock or is writable
    // decides the answer; later ones are not looked at.
    for (const QString &directory : directories) { // the directory QSerialPort picks
        const QFileInfo info(directory);
        if (info.isReadable() && (QFile::exists(directory + name) || info.isWritable())) {
            QLockFile lock(directory + name);
            // A lock taken here is released at once so the board never holds it itself; only a
            // lock held by another process counts as locked, and any other failure counts as free.
            if (lock.tryLock(0)) {
                lock.unlock();
                return false;
            }
            return lock.error() == QLockFile::LockFailedError;
        }
    }
    return false;
}
} // namespace

FakeBoard::FakeBoard()
    : line_baud_(Line_Timing::DEFAULT_BAUD) {
    QList<std::pair<int, int>> skipped;
    // After eight locked terminals in a row the board gives up, leaving master_fd_ at -1 and
    // isValid() false.
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[256] = {};
        if (openpty(&master_fd_, &slave_fd_, name, nullptr, nullptr) != 0) {
            qWarning() << "FakeBoard: openpty failed:" << strerror(errno);
            master_fd_ = slave_fd_ = -1;
            break;
        }
        port_path_ = QString::fromLocal8Bit(name);
        if (!lockedElsewhere(port_path_)) {
            break;
        }
        skipped.append({master_fd_, slave_fd_}); // held, so openpty does not hand it out again
        master_fd_ = slave_fd_ = -1;
    }
    // Skipped terminals are closed only after the loop, so none of them can come back from openpty
    // during it.
    for (const auto &fds : skipped) {
        close(fds.first);
        close(fds.second);
    }
    // On failure no reader thread and no eventfd exist; the destructor copes with both.
    if (master_fd_ < 0) {
        port_path_.clear();
        return;
    }
    // Raw mode on the slave, so frame bytes cross the terminal unchanged and are not echoed back
    // to the program.
    termios raw{};
    tcgetattr(slave_fd_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_fd_, TCSANOW, &raw);
    // The reader polls this eventfd next to the master; stopReader writes to it to end the loop.
    stop_fd_ = eventfd(0, EFD_CLOEXEC);
    reader_ = std::thread(&FakeBoard::readLoop, this);
}

// stop_fd_ is closed only after hangUp, because stopReader writes to it.
FakeBoard::~FakeBoard() {
    hangUp();
    if (stop_fd_ >= 0) {
        close(stop_fd_);
    }
}

// The joinable check makes repeated calls do nothing, as when hangUp runs again from the
// destructor.
void FakeBoard::stopReader() {
    if (reader_.joinable()) {
        const std::uint64_t one = 1;
        (void)!write(stop_fd_, &one, sizeof one);
        reader_.join();
    }
}

void FakeBoard::hangUp() {
    stopReader();
    // The threads are taken out under mutex_ and joined without it, so setters are not held up
    // while a delayed send sleeps.
    std::vector<std::thread> later;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        later.swap(later_);
    }
    for (std::thread &thread : later) {
        thread.join();
    }
    // Closing under write_mutex_ lets no write run on a descriptor being closed; later sends see
    // -1 and write nothing.
    std::lock_guard<std::mutex> lock(write_mutex_);
    if (master_fd_ >= 0) {
        close(master_fd_);
        master_fd_ = -1;
    }
    if (slave_fd_ >= 0) {
        close(slave_fd_);
        slave_fd_ = -1;
    }
}

void FakeBoard::readLoop() {
    pthread_setname_np(pthread_self(), "fake-board");
    pollfd fds[2] = {{master_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    char buffer[512];
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The stop signal is checked before data, so the loop ends even while bytes are waiting.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master_fd_, buffer, sizeof buffer);
            if (n > 0) {
                handleBytes(QByteArray(buffer, int(n)));
                continue;
            }
        }
        // A read that yields nothing falls through to here; only an error or hang-up on the master
        // ends the loop.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return;
        }
    }
}

// pending_ carries a partial frame across reads: with 10-byte frames, 23 bytes give two frames and
// keep 3 bytes.
void FakeBoard::handleBytes(const QByteArray &bytes) {
    QList<QByteArray> complete;
    bool auto_answer = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.append(bytes);
        while (pending_.size() >= Frame_Protocol_Parser::FP_Frame_Size) {
            complete.append(pending_.left(Frame_Protocol_Parser::FP_Frame_Size));
            pending_.remove(0, Frame_Protocol_Parser::FP_Frame_Size);
        }
        if (!complete.isEmpty()) {
            // sendAnswer measures its pacing from this time.
            last_frame_at_ = std::chrono::steady_clock::now();
        }
        frames_.append(complete);
        auto_answer = auto_answer_;
    }
    // Answers run outside mutex_ because sendPaced sleeps and takes mutex_ itself.
    frames_cv_.notify_all();
    if (auto_answer) {
        for (const QByteArray &f : complete) {
            answer(f);
        }
    }
}

// Frames that fail the marker or CRC check get no answer at all.
void FakeBoard::answer(const QByteArray &received) {
    const auto received_at = std::chrono::steady_clock::now();
    Frame_Protocol_Parser parser;
    parser.FP_Set_Elements(received);
    if (!parser.FP_Check_Format() || !parser.FP_Check_CRC()) {
        return;
    }
    const Parsed_Frame command = parser.FP_Get_Elements();
    std::uint8_t version[3];
    std::uint8_t error_byte;
    QByteArray stray;
    Ppc_Script script;
    int nth = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::copy(std::begin(version_), std::end(version_), version);
        error_byte = error_byte_;
        stray.swap(stray_);
        script = ppc_script_;
        if (command.cmd == Frame_Protocol_Parser::CMD_PPC_WRITE) {
            nth = ppc_writes_++;
        }
    }
    if (!stray.isEmpty()) {
        send(stray);
    }
    switch (command.cmd) {
    case Frame_Protocol_Parser::CMD_VERSION_MAJOR:
    case Frame_Protocol_Parser::CMD_VERSION_FEATURE:
    case Frame_Protocol_Parser::CMD_VERSION_MINOR:
        // The answer command is the command plus one, and (cmd - major command) / 2 picks the
        // version byte: 80, 82 and 84 give indices 0, 1 and 2.
        sendPaced(frame(command.cmd + 1,
                        version[(command.cmd - Frame_Protocol_Parser::CMD_VERSION_MAJOR) / 2], 0),
                  received_at);
        break;
    case Frame_Protocol_Parser::CMD_PPC_WRITE: {
        const std::uint8_t code = command.data1;
        // A script fully replaces the default answer; an empty result sends nothing.
        if (script) {
            const QByteArray bytes = script(code, nth);
            if (!bytes.isEmpty()) {
                sendPaced(bytes, received_at);
            }
            break;
        }
        // Status and data frames go as one paced 20-byte answer, status first.
        sendPaced(status16(code, error_byte) + data17(code), received_at);
        break;
    }
    default:
        break;
    }
}

void FakeBoard::setPpcScript(Ppc_Script script) {
    std::lock_guard<std::mutex> lock(mutex_);
    ppc_script_ = std::move(script);
    ppc_writes_ = 0;
}

QByteArray FakeBoard::status16(std::uint8_t code, std::uint8_t error) {
    // data1 is the ACK bit 0x02 with the code's parity: code 0x0B has three set bits, giving 0x03.
    return frame(Frame_Protocol_Parser::RSP_PPC_STATUS, error, 0x02 | parityOf(code));
}

QByteArray FakeBoard::data17(std::uint8_t code) {
    // The code's low three bits go to bits 5 to 7 and the rest to the low bits: code 0x0B gives 3
    // << 5 | 1 = 0x61.
    return frame(Frame_Protocol_Parser::RSP_PPC_DATA, code,
                 std::uint8_t(addressOf(code) << 5 | autoCrcOf(code)));
}

void FakeBoard::sendPaced(const QByteArray &bytes, std::chrono::steady_clock::time_point received) {
    using namespace std::chrono;
    int baud = 0;
    int tick_ms = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        baud = line_baud_;
        tick_ms = tick_ms_;
        // The extra answer time moves the reference point, so it delays every frame of the answer.
        received += microseconds(answer_delay_us_);
    }
    // Ten 10-bit bytes a frame: the command crosses the line, then the k-th
    // answer frame follows it.
    const nanoseconds frame_time(baud > 0 ? 100LL * 1'000'000'000 / baud : 0);
    for (int at = 0, k = 1; at < bytes.size(); at += 10, ++k) {
        // One frame time for the command plus k for the answer frames: at 9600 baud the first
        // answer frame is due about 20.8 ms after the reference.
        std::this_thread::sleep_until(Next_Tick(received + frame_time * (1 + k), tick_ms));
        send(bytes.mid(at, 10));
    }
}

// Behind a USB adapter, bytes reach the program only at its ticks.
std::chrono::steady_clock::time_point
FakeBoard::Next_Tick(std::chrono::steady_clock::time_point due, int tick_ms) {
    using namespace std::chrono;
    if (tick_ms <= 0) {
        return due;
    }
    const nanoseconds tick = milliseconds(tick_ms);
    // Rounds up to the next multiple of the tick counted from the clock's epoch; a time already on
    // a tick stays: tick 16 ms, due 33 ms gives 48 ms.
    return steady_clock::time_point(((due.time_since_epoch() + tick - nanoseconds(1)) / tick) *
                                    tick);
}

void FakeBoard::sendLater(const QByteArray &bytes, int delay_ms) {
    // A deep copy, so the thread shares no Qt reference count with the caller.
    const QByteArray copy(bytes.constData(), bytes.size());
    std::lock_guard<std::mutex> lock(mutex_);
    // What the board sends late crosses the same adapter as its answers.
    const auto due =
        Next_Tick(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms), tick_ms_);
    // Started under mutex_ so hangUp's swap takes every thread made before it.
    later_.emplace_back([this, copy, due] {
        std::this_thread::sleep_until(due);
        send(copy);
    });
}

void FakeBoard::setAnswerDelayUs(int us) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_delay_us_ = us;
}

void FakeBoard::setTickMs(int tick_ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    tick_ms_ = tick_ms;
}

void FakeBoard::sendAnswer(const QByteArray &bytes) {
    std::chrono::steady_clock::time_point received;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Before any frame has arrived this is the clock's epoch, so every due time has passed and
        // the frames go out at once.
        received = last_frame_at_;
    }
    sendPaced(bytes, received);
}

void FakeBoard::setLineBaud(int baud) {
    std::lock_guard<std::mutex> lock(mutex_);
    line_baud_ = baud;
}

void FakeBoard::send(const QByteArray &bytes) {
    std::lock_guard<std::mutex> lock(write_mutex_);
    writeAll(bytes);
}

void FakeBoard::writeAll(const QByteArray &bytes) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // Loops over partial writes and stops as soon as hangUp has closed the master.
    while (master_fd_ >= 0 && left > 0) {
        const ssize_t n = write(master_fd_, data, size_t(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero write or any error other than EINTR drops the rest of the bytes.
        if (n <= 0) {
            qWarning() << "FakeBoard: write failed:" << strerror(errno);
            return;
        }
        data += n;
        left -= n;
    }
}

QByteArray FakeBoard::frame(std::uint8_t cmd, std::uint8_t d0, std::uint8_t d1, std::uint8_t len) {
    // The builder takes the length before the two data bytes.
    return Frame_Protocol_Parser::FP_Build_Frame(cmd, len, d0, d1);
}

Parsed_Frame FakeBoard::parsed(std::uint8_t cmd, std::uint8_t d0, std::uint8_t d1,
                               std::uint8_t len) {
    Parsed_Frame f;
    f.cmd = cmd;
    f.len = len;
    f.data0 = d0;
    f.data1 = d1;
    return f;
}

QList<QByteArray> FakeBoard::receivedFrames() const {
    // Deep copies: Qt's implicit sharing would otherwise leave the list and
    // its frames shared between the test and the reading thread, whose
    // reference counts ThreadSanitizer rightly does not take as ordering.
    std::lock_guard<std::mutex> lock(mutex_);
    QList<QByteArray> copy;
    copy.reserve(frames_.size());
    for (const QByteArray &frame : frames_) {
        copy.append(QByteArray(frame.constData(), frame.size()));
    }
    return copy;
}

bool FakeBoard::waitForFrames(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate guards against spurious wake-ups; false means fewer frames than count when the
    // time ran out.
    return frames_cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return frames_.size() >= count; });
}

void FakeBoard::clearReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.clear();
    // Dropping pending_ as well keeps a half frame from joining the next bytes.
    pending_.clear();
}

void FakeBoard::setAutoAnswer(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto_answer_ = on;
}

void FakeBoard::setVersion(std::uint8_t major, std::uint8_t feature, std::uint8_t minor) {
    std::lock_guard<std::mutex> lock(mutex_);
    version_[0] = major;
    version_[1] = feature;
    version_[2] = minor;
}

void FakeBoard::setStrayBeforeNextAnswer(const QByteArray &bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    stray_ = QByteArray(bytes.constData(), bytes.size());
}

void FakeBoard::setErrorByte(std::uint8_t error) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_byte_ = error;
}

std::uint8_t FakeBoard::parityOf(std::uint8_t code) {
    // XOR of all bits: 0x0B (binary 1011) gives 1.
    std::uint8_t parity = 0;
    for (; code != 0; code >>= 1) {
        parity ^= code & 1;
    }
    return parity;
}
