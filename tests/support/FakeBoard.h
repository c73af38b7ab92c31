#pragma once

// A controller board on a pseudo-terminal. The program opens portPath()
// through QSerialPort like a real port; the test sends the board's bytes with
// send() and sees the frames the program wrote in receivedFrames().
//
// Auto-answer mode plays the relay firmware:
//   80 / 82 / 84        -> 81 / 83 / 85 with data0 = major / feature / minor (setVersion)
//   15 with code c      -> 16: data0 = error byte (setErrorByte, default 0),
//                              data1 = 0x02 (ACK) | parityOf(c)
//                          17: data0 = c,
//                              data1 = addressOf(c) << 5 | autoCrcOf(c)
// Only frames that pass the marker and CRC checks are answered, and no sooner
// than a real line could carry the command and each answer frame (its own
// reckoning of 10-bit bytes at the line's baud rate; setLineBaud(0) answers
// at once). A board of its own timing adds its answer time (setAnswerDelay,
// setAnswerDelayUs) and, behind a USB adapter, releases bytes only at the
// adapter's ticks (setTickMs). What a test sends with send() goes out at once.

#include "Common/Link_Types.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class FakeBoard {
public:
    FakeBoard();
    ~FakeBoard();
    FakeBoard(const FakeBoard &) = delete;
    FakeBoard &operator=(const FakeBoard &) = delete;

    // false when no pseudo-terminal could be opened.
    bool isValid() const { return master_fd_ >= 0; }
    // The slave device, e.g. /dev/pts/5.
    QString portPath() const { return port_path_; }

    // Writes bytes as the board; does nothing after hangUp().
    void send(const QByteArray &bytes);
    // Sends bytes after delay_ms, from a thread of its own, as a board that
    // speaks late (held to the adapter's ticks, setTickMs); the threads end
    // with the board.
    void sendLater(const QByteArray &bytes, int delay_ms);
    // Auto answers wait this much longer than the line needs (default 0).
    void setAnswerDelay(int ms) { setAnswerDelayUs(ms * 1000); }
    void setAnswerDelayUs(int us);
    // Answer bytes reach the program only at multiples of tick_ms (0: at once),
    // as through a USB adapter's latency timer.
    void setTickMs(int tick_ms);
    // Sends bytes as the answer to the last frame received: each 10-byte
    // frame no sooner than the line could carry it (waits for that).
    void sendAnswer(const QByteArray &bytes);
    // A correct frame with its CRC, high byte first.
    static QByteArray frame(std::uint8_t cmd, std::uint8_t d0, std::uint8_t d1,
                            std::uint8_t len = 2);
    // The Parsed_Frame that frame() with the same values becomes on the program's side.
    static Parsed_Frame parsed(std::uint8_t cmd, std::uint8_t d0, std::uint8_t d1,
                               std::uint8_t len = 2);

    // 10-byte frames the program has written, oldest first.
    QList<QByteArray> receivedFrames() const;
    bool waitForFrames(int count, int timeoutMs);
    void clearReceived();

    void setAutoAnswer(bool on);
    void setLineBaud(int baud);
    void setVersion(std::uint8_t major, std::uint8_t feature, std::uint8_t minor);
    void setErrorByte(std::uint8_t error);
    // Bytes sent once, in a write of their own, just before the next auto
    // answer: what a board that resets when its port opens may send.
    void setStrayBeforeNextAnswer(const QByteArray &bytes);
    // Replaces the answer to the n-th (from 0) PPC write of auto-answer mode:
    // what the function gives is sent instead (nothing for an empty array).
    using Ppc_Script = std::function<QByteArray(std::uint8_t code, int nth)>;
    void setPpcScript(Ppc_Script script);
    // The two frames that answer a PPC write of code, as auto-answer sends them.
    static QByteArray status16(std::uint8_t code, std::uint8_t error = 0);
    static QByteArray data17(std::uint8_t code);
    // The answer rules of auto-answer mode, for tests that check what arrives.
    static std::uint8_t parityOf(std::uint8_t code);
    static std::uint8_t addressOf(std::uint8_t code) { return code & 0x07; }
    static std::uint8_t autoCrcOf(std::uint8_t code) { return code >> 3; }

    // Closes the board's side: the program's port then fails.
    void hangUp();

private:
    void readLoop();
    void stopReader();
    void handleBytes(const QByteArray &bytes);
    void answer(const QByteArray &frame);
    void writeAll(const QByteArray &bytes);
    static std::chrono::steady_clock::time_point
    Next_Tick(std::chrono::steady_clock::time_point due, int tick_ms);
    // Sends an answer's frames each when the line could have carried it.
    void sendPaced(const QByteArray &bytes, std::chrono::steady_clock::time_point received);

    int master_fd_ = -1;
    int slave_fd_ = -1; // held so the master never sees a hang-up while the program is closed
    int stop_fd_ = -1;
    QString port_path_;
    std::thread reader_;

    mutable std::mutex mutex_; // guards everything below
    std::condition_variable frames_cv_;
    QByteArray pending_;
    QList<QByteArray> frames_;
    bool auto_answer_ = false;
    std::chrono::steady_clock::time_point last_frame_at_{};
    int answer_delay_us_ = 0;
    int tick_ms_ = 0;
    std::vector<std::thread> later_;
    int line_baud_;
    std::uint8_t version_[3] = {1, 2, 3};
    std::uint8_t error_byte_ = 0;
    QByteArray stray_;
    Ppc_Script ppc_script_;
    int ppc_writes_ = 0;

    std::mutex write_mutex_; // keeps each write whole between the test and the reader thread
};
