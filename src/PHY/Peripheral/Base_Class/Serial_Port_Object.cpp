#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QSocketNotifier>

#include <cstdint>
#include <utility>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {
// The port is asked to open within this time; the device opens non-blocking.
constexpr int open_timeout_ms = 10000;

QSerialPort::Parity parity_of(const QString &code) {
    if (code == "E") {
        return QSerialPort::EvenParity;
    }
    if (code == "O") {
        return QSerialPort::OddParity;
    }
    if (code == "M") {
        return QSerialPort::MarkParity;
    }
    if (code == "S") {
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits stop_bits_of(double stopbits) {
    if (stopbits == 2) {
        return QSerialPort::TwoStop;
    }
    return stopbits == 1.5 ? QSerialPort::OneAndHalfStop : QSerialPort::OneStop;
}
} // namespace

Serial_Port_Object &Serial_Port_Object::instance() {
    static Serial_Port_Object object;
    return object;
}

Serial_Port_Object::Serial_Port_Object()
    : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Serial_Port_Object::~Serial_Port_Object() {
    close(2000);
    if (wake_fd_ >= 0) {
        ::close(wake_fd_);
    }
}

Serial_Settings Serial_Port_Object::settings() const {
    std::lock_guard<std::mutex> lock(settings_mutex_);
    return settings_;
}

void Serial_Port_Object::change_settings(const std::function<void(Serial_Settings &)> &change) {
    Serial_Settings now;
    {
        std::lock_guard<std::mutex> lock(settings_mutex_);
        change(settings_);
        now = settings_;
    }
    post([now](QSerialPort &port) { apply_line_settings(port, now); });
}

void Serial_Port_Object::apply_line_settings(QSerialPort &port, const Serial_Settings &settings) {
    port.setBaudRate(settings.baudrate);
    port.setDataBits(static_cast<QSerialPort::DataBits>(settings.bytesize));
    port.setParity(parity_of(settings.parity));
    port.setStopBits(stop_bits_of(settings.stopbits));
    port.setFlowControl(settings.rtscts    ? QSerialPort::HardwareControl
                        : settings.xonxoff ? QSerialPort::SoftwareControl
                                           : QSerialPort::NoFlowControl);
    port.setReadBufferSize(settings.buffer_size);
}

Port_Open_Error Serial_Port_Object::open_error() const {
    std::lock_guard<std::mutex> lock(settings_mutex_);
    return open_error_;
}

void Serial_Port_Object::set_open_error(int code, const QString &text) {
    std::lock_guard<std::mutex> lock(settings_mutex_);
    open_error_ = {code, text};
}

bool Serial_Port_Object::open() {
    std::lock_guard<std::mutex> life(life_mutex_);
    if (open_) {
        set_open_error(QSerialPort::OpenError, QStringLiteral("the port is already open"));
        return false;
    }
    const Serial_Settings now = settings();
    auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> result = opened->get_future();
    try {
        thread_.start([this, now, opened] { run(now, *opened); });
    } catch (const std::system_error &e) {
        set_open_error(QSerialPort::UnknownError, QString::fromLocal8Bit(e.what()));
        return false;
    }
    result.wait_for(std::chrono::milliseconds(open_timeout_ms));
    bool opened_here = false;
    {
        // The port thread gives its answer under this lock, so it either has
        // answered or learns that nobody waits any more and closes again.
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            opened_here = result.get();
        } else {
            open_abandoned_ = true;
            set_open_error(
                QSerialPort::TimeoutError,
                QStringLiteral("the port did not open within %1 s").arg(open_timeout_ms / 1000));
        }
    }
    if (!opened_here) {
        thread_.join_for(open_timeout_ms);
        return false;
    }
    open_ = true;
    return true;
}

bool Serial_Port_Object::close(int timeout_ms) {
    std::lock_guard<std::mutex> life(life_mutex_);
    if (!open_) {
        return false;
    }
    post([this](QSerialPort &) { quit_ = true; });
    if (!thread_.join_for(timeout_ms)) {
        return false;
    }
    open_ = false;
    return true;
}

bool Serial_Port_Object::post(Port_Job job) {
    {
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        if (!accepting_) {
            return false;
        }
        jobs_.push_back(std::move(job));
    }
    const std::uint64_t one = 1;
    return ::write(wake_fd_, &one, sizeof one) == sizeof one;
}

bool Serial_Port_Object::run_jobs(QSerialPort &port) {
    for (;;) {
        Port_Job job;
        {
            std::lock_guard<std::mutex> lock(jobs_mutex_);
            if (jobs_.empty()) {
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(port);
    }
    return !quit_;
}

void Serial_Port_Object::run(const Serial_Settings &settings, std::promise<bool> &opened) {
    QEventLoop loop; // gives this thread an event dispatcher
    QSerialPort port;
    port.setPortName(settings.port);
    apply_line_settings(port, settings);
    if (!port.open(QIODevice::ReadWrite)) {
        set_open_error(port.error(), port.errorString());
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        open_abandoned_ = false;
        opened.set_value(false);
        return;
    }
    QSocketNotifier wake(wake_fd_, QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, &loop, [this, &port, &loop] {
        std::uint64_t count = 0;
        (void)!::read(wake_fd_, &count, sizeof count);
        if (!run_jobs(port)) {
            loop.quit();
        }
    });
    QObject::connect(&port, &QSerialPort::readyRead, &loop, [this] {
        if (reading_) {
            on_data_();
        }
    });
    QObject::connect(&port, &QSerialPort::errorOccurred, &loop,
                     [this, &port](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ReadError ||
                             error == QSerialPort::ResourceError) {
                             port_failed(port);
                         }
                     });
    set_open_error(QSerialPort::NoError, QString());
    port_ = &port;
    port_thread_id_ = std::this_thread::get_id();
    quit_ = false;
    reading_ = false;
    failure_.clear();
    {
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        if (std::exchange(open_abandoned_, false)) {
            port_ = nullptr;
            port_thread_id_ = std::thread::id();
            return;
        }
        accepting_ = true;
        opened.set_value(true);
    }

    if (run_jobs(port)) {
        loop.exec();
    }

    {
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        accepting_ = false;
        jobs_.clear(); // callers still waiting see a broken promise
    }
    reading_ = false;
    on_data_ = nullptr;
    on_failure_ = nullptr;
    port_ = nullptr;
    port_thread_id_ = std::thread::id();
    port.close();
}

void Serial_Port_Object::port_failed(QSerialPort &port) {
    if (!failure_.isEmpty()) {
        return;
    }
    failure_ = port.errorString().isEmpty()
                   ? QStringLiteral("serial port error %1").arg(port.error())
                   : port.errorString();
    // Closing here would pull the device out from under the read that is
    // reporting the error; the loop closes it right after.
    QMetaObject::invokeMethod(
        &port, [&port] { port.close(); }, Qt::QueuedConnection);
    if (reading_) {
        reading_ = false;
        on_failure_(failure_);
    }
}

bool Serial_Port_Object::start_reading(std::function<void()> on_data,
                                       std::function<void(const QString &)> on_failure) {
    return post(
        [this, on_data = std::move(on_data), on_failure = std::move(on_failure)](QSerialPort &) {
            on_data_ = on_data;
            on_failure_ = on_failure;
            reading_ = true;
            if (!failure_.isEmpty()) {
                reading_ = false;
                on_failure_(failure_);
            } else {
                on_data_();
            }
        });
}

bool Serial_Port_Object::flush(int timeout_ms) {
    const auto flushed = call<bool>(
        [timeout_ms](QSerialPort &port) {
            if (!port.isOpen()) {
                return true;
            }
            const QDeadlineTimer deadline(timeout_ms);
            while (port.bytesToWrite() > 0 &&
                   port.waitForBytesWritten(int(deadline.remainingTime()))) {
            }
            return port.bytesToWrite() == 0 && port.isOpen() && tcdrain(port.handle()) == 0;
        },
        timeout_ms + 1000);
    return flushed.value_or(false);
}
