#pragma once

#include "APP/APP_Wrapper.h"

#include <QObject>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

// Turns the board's answers into results for the main window. Runs doWork on
// a thread of its own; talks to the GUI thread only through its signals.
class gui_worker : public QObject {
    Q_OBJECT
public:
    explicit gui_worker(APP_Wrapper &uart_obj);

    // Written by the GUI thread before every start and to stop the loop.
    std::atomic<bool> pause{true};

    // The connection that this run's results belong to; every signal carries
    // it. Written by the GUI thread before every start.
    std::atomic<int> connection{0};

    // Sets pause; true also wakes the loop wherever it waits.
    void Set_Pause(bool value);

    // Returns once doWork is not running. After QThread::wait() this returns
    // at once; taking the lock that doWork held orders everything the loop
    // did before what the caller does next, in a way that tools see too
    // (QThread's own wait goes through Qt's futex-based primitives).
    void Wait_Until_Stopped();

public slots:
    void doWork();

signals:
    void logbox_signal(int connection);
    void version_signal(int major, int feature, int minor, int connection);
    void ver_cmd_signal(int version_cmd, int connection);
    void disconnect_signal(int connection);
    // An answer 16 carried a non-zero error byte; no record follows it.
    void error_signal(int error_byte, int connection);

private:
    void Handle_Frame(const Parsed_Frame &frame);
    bool Port_Open();

    APP_Wrapper &uart_obj_;
    int response_error = 0;
    // ACK, parity, manual data, address, auto CRC.
    std::array<std::optional<int>, 5> response_arr;
    // Major, feature, minor.
    std::array<std::optional<int>, 3> version_arr;

    std::mutex run_mutex; // held by doWork while it runs
    std::mutex pause_mutex;
    std::condition_variable pause_cv;
};
