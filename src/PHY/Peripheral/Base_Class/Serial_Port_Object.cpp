#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cmath>
#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif
#include <utility>

namespace {
// A queued call by name to ring() runs the jobs: Qt makes the call itself, so
// it carries nothing that the ringing thread wrote.
class Port_Doorbell : public QObject {
    Q_OBJECT
public:
    Port_Doorbell(std::function<void()> on_ring, QObject *parent)
        : QObject(parent)
        , on_ring_(std::move(on_ring)) {}

public slots:
    void ring() { on_ring_(); }

private:
    std::function<void()> on_ring_;
};
} // namespace

namespace {
// The port is asked to open within this time; the device opens non-blocking.
constexpr int open_timeout_ms = 10000;
// The line counts as quiet after this many character times without a byte.
constexpr double quiet_characters = 4;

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

Serial_Port_Object::Serial_Port_Object() = default;

Serial_Port_Object::~Serial_Port_Object() {
    close(2000);
    if (thread_ && thread_->isRunning()) {
        // Destroying a running QThread aborts the process; at exit a port
        // thread that does not end is left to the operating system.
        (void)thread_.release();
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
    post([this, now](QSerialPort &port) { apply_line_settings(port, now); });
}

int Serial_Port_Object::quiet_gap_ms(const Serial_Settings &settings) {
    const double bits_per_character =
        1 + settings.bytesize + (settings.parity == "N" ? 0 : 1) + settings.stopbits;
    const double ms = quiet_characters * bits_per_character * 1000.0 / settings.baudrate;
    return std::max(1, int(std::ceil(ms)));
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
    if (quiet_timer_) {
        quiet_timer_->setInterval(quiet_gap_ms(settings));
    }
}

bool Serial_Port_Object::on_port_thread() const {
    return QThread::currentThread() == port_thread_.load();
}

Port_Open_Error Serial_Port_Object::open_error() const {
    std::lock_guard<std::mutex> lock(settings_mutex_);
    return {open_result_.error, open_result_.text};
}

qint64 Serial_Port_Object::stale_bytes() const {
    std::lock_guard<std::mutex> lock(settings_mutex_);
    return open_result_.stale_bytes;
}

void Serial_Port_Object::set_open_result(const Serial_Open_Result &result) {
    std::lock_guard<std::mutex> lock(settings_mutex_);
    open_result_ = result;
}

bool Serial_Port_Object::open() {
    std::lock_guard<std::mutex> life(life_mutex_);
    if (open_) {
        set_open_result(
            {false, QSerialPort::OpenError, QStringLiteral("the port is already open")});
        return false;
    }
    Serial_Open_Result result{false, QSerialPort::ResourceError,
                              QStringLiteral("the port's previous use has not ended")};
    // A port thread that missed the time limit of an earlier close or open
    // must be gone before another one starts.
    if (end_port_thread(open_timeout_ms)) {
        const Serial_Settings now = settings();
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("kolvane-port"));
        auto *port = new QSerialPort;
        // Rung from any thread, it runs the jobs on the port thread; it ends
        // with the port.
        auto *doorbell = new Port_Doorbell([this, port] { run_jobs(*port); }, port);
        port->moveToThread(thread_.get());
        QObject::connect(thread_.get(), &QThread::finished, port, &QObject::deleteLater);
        {
            std::lock_guard<std::mutex> lock(post_mutex_);
            port_ = port;
            doorbell_ = doorbell;
            jobs_.clear();
        }
        port_thread_ = thread_.get();
        // The thread's event loop is set up before `started`; waiting for it
        // orders that set-up before the first queued call in a way that
        // thread checkers see (Qt's own hand-over is hidden from them).
        auto started = std::make_shared<std::promise<void>>();
        std::future<void> running = started->get_future();
        QObject::connect(
            thread_.get(), &QThread::started, thread_.get(), [started] { started->set_value(); },
            Qt::DirectConnection);
        thread_->start();
        running.wait_for(std::chrono::milliseconds(open_timeout_ms));
        result =
            call<Serial_Open_Result>(
                [this, now](QSerialPort &p) { return open_on_port_thread(p, now); },
                open_timeout_ms)
                .value_or(Serial_Open_Result{false, QSerialPort::TimeoutError,
                                             QStringLiteral("the port did not open within %1 s")
                                                 .arg(open_timeout_ms / 1000)});
        if (!result.opened) {
            // Queued after the open: closes the port if it opened late.
            end_port_thread(open_timeout_ms);
        }
    }
    set_open_result(result);
    open_ = result.opened;
    return result.opened;
}

// A USB serial adapter holds what it received until its latency timer runs
// out (16 ms on many), which would make every answer wait for it. Where the
// driver offers it, the port asks to have bytes handed on at once; a port
// that does not offer it (a pseudo-terminal, most others) is left as it is.
void Serial_Port_Object::request_low_latency(QSerialPort &port) {
#ifdef Q_OS_LINUX
    const int fd = int(port.handle());
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0 && (serial.flags & ASYNC_LOW_LATENCY) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        (void)::ioctl(fd, TIOCSSERIAL, &serial);
    }
#else
    (void)port;
#endif
}

Serial_Open_Result Serial_Port_Object::open_on_port_thread(QSerialPort &port,
                                                           const Serial_Settings &settings) {
    quiet_timer_ = nullptr;
    port.setPortName(settings.port);
    apply_line_settings(port, settings);
    if (!port.open(QIODevice::ReadWrite)) {
        return {false, port.error(), port.errorString()};
    }
    // What the system buffered before the open (a late answer to an earlier
    // program, say) is no answer to anything written from now on.
    qint64 stale = 0;
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (::ioctl(int(port.handle()), FIONREAD, &waiting) == 0) {
        stale = waiting;
    }
#endif
    port.clear(QSerialPort::Input);
    request_low_latency(port);
    quiet_timer_ = new QTimer(&port);
    quiet_timer_->setSingleShot(true);
    quiet_timer_->setTimerType(Qt::PreciseTimer);
    quiet_timer_->setInterval(quiet_gap_ms(settings));
    QObject::connect(quiet_timer_, &QTimer::timeout, &port, [this, &port] {
        if (reading_ && port.bytesAvailable() > 0) {
            on_quiet_();
        }
    });
    QObject::connect(&port, &QSerialPort::readyRead, &port, [this, &port] { bytes_arrived(port); });
    QObject::connect(&port, &QSerialPort::errorOccurred, &port,
                     [this, &port](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ReadError ||
                             error == QSerialPort::ResourceError) {
                             port_failed(port);
                         }
                     });
    reading_ = false;
    failure_.clear();
    return {true, QSerialPort::NoError, QString(), stale};
}

bool Serial_Port_Object::close(int timeout_ms) {
    std::lock_guard<std::mutex> life(life_mutex_);
    if (!open_) {
        return false;
    }
    if (!end_port_thread(timeout_ms)) {
        return false;
    }
    open_ = false;
    return true;
}

bool Serial_Port_Object::end_port_thread(int timeout_ms) {
    if (!thread_) {
        return true;
    }
    post([this](QSerialPort &port) {
        port.close();
        std::lock_guard<std::mutex> lock(post_mutex_);
        port_ = nullptr; // no job is accepted from here on
        doorbell_ = nullptr;
        jobs_.clear(); // callers still waiting see a broken promise
        reading_ = false;
        on_data_ = nullptr;
        on_quiet_ = nullptr;
        on_failure_ = nullptr;
        quiet_timer_ = nullptr;           // goes with the port
        QThread::currentThread()->quit(); // the port is deleted as the thread ends
    });
    if (!thread_->wait(QDeadlineTimer(timeout_ms))) {
        return false;
    }
    thread_.reset();
    port_thread_ = nullptr;
    return true;
}

bool Serial_Port_Object::post(Port_Job job) {
    std::lock_guard<std::mutex> lock(post_mutex_);
    if (!port_) {
        return false;
    }
    jobs_.push_back(std::move(job));
    // The port thread runs the list until it is empty: ring only for the first.
    // The queued call runs the list itself, with no timer in between, so that
    // a write goes out on the port thread's first wake-up. It is made by name,
    // so that it carries nothing written here: the list is the hand-over.
    return jobs_.size() > 1 || QMetaObject::invokeMethod(doorbell_, "ring", Qt::QueuedConnection);
}

void Serial_Port_Object::run_jobs(QSerialPort &port) {
    for (;;) {
        Port_Job job;
        {
            std::lock_guard<std::mutex> lock(post_mutex_);
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(port);
    }
}

void Serial_Port_Object::bytes_arrived(QSerialPort &port) {
    if (!reading_) {
        return;
    }
    on_data_();
    // Bytes left over wait for more; if none come, the line has gone quiet.
    if (reading_ && port.bytesAvailable() > 0) {
        quiet_timer_->start();
    } else {
        quiet_timer_->stop();
    }
}

bool Serial_Port_Object::look_again() {
    return post([this](QSerialPort &port) { bytes_arrived(port); });
}

bool Serial_Port_Object::wait_until(QSerialPort &port, const std::function<bool()> &done,
                                    int timeout_ms) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto look = [&] {
        if (done()) {
            loop.quit();
        }
    };
    QObject::connect(&port, &QSerialPort::readyRead, &loop, look);
    QObject::connect(&port, &QSerialPort::bytesWritten, &loop, look);
    QObject::connect(&port, &QSerialPort::errorOccurred, &loop, look);
    QObject::connect(&port, &QSerialPort::aboutToClose, &loop, &QEventLoop::quit);
    limit.start(timeout_ms);
    loop.exec();
    return done();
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
        quiet_timer_->stop();
        on_failure_(failure_);
    }
}

bool Serial_Port_Object::start_reading(std::function<void()> on_data,
                                       std::function<void()> on_quiet,
                                       std::function<void(const QString &)> on_failure) {
    return post([this, on_data = std::move(on_data), on_quiet = std::move(on_quiet),
                 on_failure = std::move(on_failure)](QSerialPort &port) {
        on_data_ = on_data;
        on_quiet_ = on_quiet;
        on_failure_ = on_failure;
        reading_ = true;
        if (!failure_.isEmpty()) {
            reading_ = false;
            on_failure_(failure_);
        } else {
            bytes_arrived(port);
        }
    });
}

bool Serial_Port_Object::flush(int timeout_ms) {
    const auto flushed = call<bool>(
        [timeout_ms](QSerialPort &port) {
            if (!port.isOpen()) {
                return true;
            }
            port.flush();
            return wait_until(
                       port, [&port] { return port.bytesToWrite() == 0 || !port.isOpen(); },
                       timeout_ms) &&
                   port.isOpen();
        },
        timeout_ms + 1000);
    return flushed.value_or(false);
}

#include "Serial_Port_Object.moc"
