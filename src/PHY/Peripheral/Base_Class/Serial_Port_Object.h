#pragma once

// The one serial port of the process. QSerialPort belongs to the thread that
// created it, while the GUI thread writes and the reader reads at the same
// time; so the port lives on a QThread of its own (its event loop runs from
// open to close) and every other thread hands work over to it: a job list
// under a mutex, and a queued call that makes the port thread run the list.
// Every wait for that thread has a time limit. The line settings are kept
// here too, so that every Serial_Class sees the same ones.

#include "Common/Link_Types.h"

#include <QByteArray>
#include <QSerialPort>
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

class QObject;
class QThread;
class QTimer;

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

// What the latest open() found.
struct Serial_Open_Result {
    bool opened = false;
    QSerialPort::SerialPortError error = QSerialPort::NoError;
    QString text; // the port's own words; empty after a successful open
    // Bytes that lay in the port before it opened, discarded unread.
    qint64 stale_bytes = 0;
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
    // thread is left running. open_error() tells why.
    bool open();
    // Open from a successful open() to the end of close(), even after the
    // device itself has failed.
    bool is_open() const { return open_; }
    // Why the last open() failed; code 0 after a successful one.
    Port_Open_Error open_error() const;
    // Bytes the system had buffered for the port before the last open; they
    // were discarded, since nothing written on this connection asked for them.
    qint64 stale_bytes() const;
    // Ends the port thread, which closes the port. false when not open, or
    // when the thread did not end within timeout_ms (it stays open then).
    bool close(int timeout_ms);

    // Runs job later on the port thread; false (job dropped) when not open.
    bool post(Port_Job job);
    // Runs job on the port thread and returns its result; on that thread at
    // once. No value when not open or when timeout_ms passes first.
    template <class R>
    std::optional<R> call(const std::function<R(QSerialPort &)> &job, int timeout_ms);
    bool on_port_thread() const;

    // From now on, on the port thread: on_data runs whenever bytes arrive
    // (and once at once); on_quiet runs when received bytes are still waiting
    // and the line has been quiet for quiet_gap_ms(); on_failure runs once if
    // the port fails (at once if it already has). A failed port is closed at
    // the device to stop Qt from retrying the failing read, but counts as
    // open until close().
    bool start_reading(std::function<void()> on_data, std::function<void()> on_quiet,
                       std::function<void(const QString &)> on_failure);

    // Runs on_data once more on the port thread, for bytes that already wait
    // but were not wanted when they arrived. false when the port is not open.
    bool look_again();

    // Waits until the bytes handed to the port have been taken by the
    // driver, at most timeout_ms.
    bool flush(int timeout_ms);

    // On the port thread: runs the thread's events until done() holds (asked
    // whenever bytes arrive or go out, the port fails or closes) or
    // timeout_ms has passed; done() at the end. Qt's own waitFor... calls
    // read the device behind the event loop's back, whose stale readiness
    // then shows as a read error.
    static bool wait_until(QSerialPort &port, const std::function<bool()> &done, int timeout_ms);

    // Four character times at the line's speed, at least 1 ms (the finest
    // step of Qt's timers).
    static int quiet_gap_ms(const Serial_Settings &settings);

private:
    Serial_Port_Object();
    ~Serial_Port_Object();

    Serial_Open_Result open_on_port_thread(QSerialPort &port, const Serial_Settings &settings);
    static void request_low_latency(QSerialPort &port);
    // Asks the port thread to close the port and end; true once it has.
    bool end_port_thread(int timeout_ms);
    void set_open_result(const Serial_Open_Result &result);
    void run_jobs(QSerialPort &port);
    void port_failed(QSerialPort &port);
    void bytes_arrived(QSerialPort &port);
    void apply_line_settings(QSerialPort &port, const Serial_Settings &settings);

    mutable std::mutex settings_mutex_;
    Serial_Settings settings_;
    Serial_Open_Result open_result_; // guarded by settings_mutex_

    std::mutex life_mutex_; // one open or close at a time
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> open_{false};
    std::atomic<QThread *> port_thread_{nullptr};

    // The job list is the hand-over itself (rather than data carried in Qt's
    // queued calls) so that the order of writes and reads between the
    // threads is one that thread checkers can see.
    std::mutex post_mutex_;
    QSerialPort *port_ = nullptr; // accepts jobs while set; lives on the port thread
    QObject *doorbell_ = nullptr; // on the port thread: a queued call to it runs the jobs
    std::deque<Port_Job> jobs_;

    // Touched only on the port thread.
    QTimer *quiet_timer_ = nullptr;
    bool reading_ = false;
    QString failure_;
    std::function<void()> on_data_;
    std::function<void()> on_quiet_;
    std::function<void(const QString &)> on_failure_;
};

template <class R>
std::optional<R> Serial_Port_Object::call(const std::function<R(QSerialPort &)> &job,
                                          int timeout_ms) {
    if (on_port_thread()) {
        // Only this thread clears port_, so no lock is needed to read it here.
        if (!port_) {
            return std::nullopt;
        }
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
