#pragma once

// The one serial port of the process. QSerialPort belongs to the thread that
// created it, while the GUI thread writes and the reader reads at the same
// time; so the port lives on a thread of its own (an event loop started at
// open, ended at close) and every other thread hands work over to it through
// a mutex-guarded job list and an eventfd that wakes that loop. The line
// settings are kept here too, so that every Serial_Class sees the same ones.

#include "Common/Link_Thread.h"
#include "Common/Link_Types.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QSerialPort;

struct Serial_Settings {
    QString port = "COM4";
    qint32 baudrate = 9600;
    int bytesize = 8;
    QString parity = "N"; // N, E, O, M or S
    double stopbits = 1;  // 1, 1.5 or 2
    double timeout = 0.0; // seconds, for the blocking read operations
    bool xonxoff = false;
    bool rtscts = false;
    bool dsrdtr = false;
    double write_timeout = 0.0;
    double inter_byte_timeout = 0.0;
    QVariant exclusive;  // null: not set; otherwise on or off
    int buffer_size = 0; // 0: not set
};

class Serial_Port_Object {
public:
    using Port_Job = std::function<void(QSerialPort &)>;

    static Serial_Port_Object &instance();

    Serial_Settings settings() const;
    // Line settings take effect on an open port too; the name at the next open.
    void change_settings(const std::function<void(Serial_Settings &)> &change);

    // Starts the port thread and opens the port with the current settings.
    // false when already open or when the port cannot be opened; then no
    // thread is left running.
    bool open();
    // Open from a successful open() to the end of close(), even after the
    // device itself has failed.
    bool is_open() const { return open_; }
    // Why the last open() failed; code 0 after a successful one.
    Port_Open_Error open_error() const;
    // Ends the port thread, which closes the port. false when not open, or
    // when the thread did not end within timeout_ms (it stays open then).
    bool close(int timeout_ms);

    // Runs job later on the port thread; false (job dropped) when not open.
    bool post(Port_Job job);
    // Runs job on the port thread and returns its result; on that thread at
    // once. No value when not open or when timeout_ms passes first.
    template <class R>
    std::optional<R> call(const std::function<R(QSerialPort &)> &job, int timeout_ms);
    bool on_port_thread() const { return std::this_thread::get_id() == port_thread_id_.load(); }

    // From now on on_data runs on the port thread whenever bytes arrive (and
    // once at once), and on_failure runs once if the port fails (at once if
    // it already has). A failed port is closed at the device to stop Qt
    // from retrying the failing read, but counts as open until close().
    bool start_reading(std::function<void()> on_data,
                       std::function<void(const QString &)> on_failure);

    // Waits until the bytes handed to the port have been transmitted, at most timeout_ms.
    bool flush(int timeout_ms);

private:
    Serial_Port_Object();
    ~Serial_Port_Object();

    void run(const Serial_Settings &settings, std::promise<bool> &opened);
    void set_open_error(int code, const QString &text);
    bool run_jobs(QSerialPort &port); // false once asked to quit
    void port_failed(QSerialPort &port);
    static void apply_line_settings(QSerialPort &port, const Serial_Settings &settings);

    mutable std::mutex settings_mutex_;
    Serial_Settings settings_;
    Port_Open_Error open_error_; // guarded by settings_mutex_

    std::mutex life_mutex_; // one open or close at a time
    Link_Thread thread_;
    std::atomic<bool> open_{false};
    std::atomic<std::thread::id> port_thread_id_{};
    int wake_fd_ = -1;

    std::mutex jobs_mutex_;
    std::deque<Port_Job> jobs_;
    bool accepting_ = false;
    bool open_abandoned_ = false;

    // Touched only on the port thread.
    QSerialPort *port_ = nullptr;
    bool quit_ = false;
    bool reading_ = false;
    QString failure_;
    std::function<void()> on_data_;
    std::function<void(const QString &)> on_failure_;
};

template <class R>
std::optional<R> Serial_Port_Object::call(const std::function<R(QSerialPort &)> &job,
                                          int timeout_ms) {
    if (on_port_thread()) {
        return job(*port_);
    }
    auto result = std::make_shared<std::promise<R>>();
    std::future<R> future = result->get_future();
    if (!post([job, result](QSerialPort &port) { result->set_value(job(port)); })) {
        return std::nullopt;
    }
    if (future.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
        return std::nullopt;
    }
    try {
        return future.get();
    } catch (const std::future_error &) { // the port closed before the job ran
        return std::nullopt;
    }
}
