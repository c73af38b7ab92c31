/*
 * Settings accessors and port actions over the single Serial_Port_Object instance. Getters read
 * its settings, and setters check the value and then store it through change_settings. Port work
 * either runs on the port object's thread via call(), waiting for an answer up to a limit, or is
 * posted there without waiting. Blocking reads loop on that thread through wait_until until a stop
 * condition holds or the read time-out ends. Because every instance shares that port object, the
 * constructor and the destructor both reset it to defaults, so destroying one instance also resets
 * the settings another one uses.
 */
#include "PHY/Peripheral/Base_Class/Serial_Class.h"

#include "Common/Link_Error.h"
#include "Common/Port_Enumeration.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <cmath>

namespace {
constexpr int flush_timeout_ms = 2000;
constexpr int close_timeout_ms = 2000;
// Answers that need no waiting for bytes come back within this time.
constexpr int query_timeout_ms = 2000;

// The throw comes before anything is stored, so a refused value leaves the settings as they were.
void require(bool ok, const char *what) {
    if (!ok) {
        throw Link_Error(what);
    }
}

// setting() and store() take a pointer to a Serial_Settings member, so one helper serves every
// field, and store changes the shared settings through change_settings.
template <class T> T setting(T Serial_Settings::*field) {
    return Serial_Port_Object::instance().settings().*field;
}

template <class T> void store(T Serial_Settings::*field, const T &value) {
    Serial_Port_Object::instance().change_settings([&](Serial_Settings &s) { s.*field = value; });
}

// Negative, NaN and infinite seconds are refused, while zero is accepted.
void store_seconds(double Serial_Settings::*field, double seconds) {
    require(seconds >= 0 && std::isfinite(seconds),
            "time-out must be a finite, non-negative number");
    store(field, seconds);
}

// Seconds become whole milliseconds by truncation: 0.0015 s gives 1 ms, and the default 0.0 gives
// 0.
int read_timeout_ms() {
    return int(Serial_Port_Object::instance().settings().timeout * 1000);
}

// Reads on the port's thread until stop(bytes so far) or the read time-out.
QByteArray read_while(const std::function<bool(const QByteArray &)> &done) {
    const int timeout_ms = read_timeout_ms();
    // The call is allowed the read time-out plus query_timeout_ms; with the default timeout of 0
    // that is 0 ms for wait_until and 2000 ms for the call.
    const auto bytes = Serial_Port_Object::instance().call<QByteArray>(
        [timeout_ms, done](QSerialPort &port) {
            QByteArray got;
            // Bytes are taken one at a time so reading stops exactly where done() first holds:
            // with five bytes waiting, _read(2) takes two and leaves three in the port.
            const auto take = [&] {
                while (port.bytesAvailable() > 0 && !done(got)) {
                    got.append(port.read(1));
                }
                // A port that closes also ends the wait, and the bytes read so far are returned.
                return done(got) || !port.isOpen();
            };
            Serial_Port_Object::wait_until(port, take, timeout_ms);
            return got;
        },
        timeout_ms + query_timeout_ms);
    // When call() gives no value, the read answers an empty array.
    return bytes.value_or(QByteArray());
}
} // namespace

Serial_Port_Object &Serial_Class::port_object() {
    return Serial_Port_Object::instance();
}

Serial_Class::Serial_Class() {
    apply_defaults();
}

Serial_Class::~Serial_Class() {
    apply_defaults();
}

void Serial_Class::apply_defaults() {
    // Parity, stop bits and buffer size are not set here, so they keep whatever the shared
    // settings already held.
    port_object().change_settings([](Serial_Settings &s) {
        s.port = "COM4";
        s.baudrate = 115200;
        s.bytesize = 8;
        s.timeout = 0.0;
        s.xonxoff = false;
        s.rtscts = false;
        s.dsrdtr = false;
        s.write_timeout = 0.0;
        s.inter_byte_timeout = 0.0;
        s.exclusive = QVariant();
    });
}

QString Serial_Class::_get_serial_port() const {
    return setting(&Serial_Settings::port);
}

void Serial_Class::_set_serial_port(const QString &port) {
    store(&Serial_Settings::port, port);
}

void Serial_Class::_set_serial_buffer_size(int size) {
    require(size > 0, "buffer size must be positive");
    store(&Serial_Settings::buffer_size, size);
}

Port_List Serial_Class::Available_Ports() {
    Port_List ports;
    QList<QSerialPortInfo> infos;
    {
        // Only the enumeration itself runs under the lock; filtering and reading the environment
        // happen after the lock is released.
        const std::lock_guard<std::mutex> hold(Port_Enumeration_Lock());
        infos = QSerialPortInfo::availablePorts();
    }
    for (const QSerialPortInfo &info : infos) {
        if (QFileInfo(info.systemLocation()).isSymLink()) {
            continue;
        }
        // A port with an empty description is listed as "n/a".
        ports.append({info.systemLocation(),
                      info.description().isEmpty() ? QStringLiteral("n/a") : info.description(),
                      info.manufacturer(), info.serialNumber()});
    }
    const QString extra = qEnvironmentVariable("KOLVANE_EXTRA_PORTS");
    // Empty pieces are skipped, so a doubled or trailing separator adds no blank entries; the
    // paths are added without checking that they exist.
    for (const QString &path : extra.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        ports.append({path, QStringLiteral("Extra port")});
    }
    return ports;
}

qint32 Serial_Class::_get_serial_baudrate() const {
    return setting(&Serial_Settings::baudrate);
}

void Serial_Class::_set_serial_baudrate(qint32 baudrate) {
    require(baudrate > 0, "baud rate must be positive");
    store(&Serial_Settings::baudrate, baudrate);
}

int Serial_Class::_get_serial_bytesize() const {
    return setting(&Serial_Settings::bytesize);
}

void Serial_Class::_set_serial_bytesize(int bytesize) {
    require(bytesize >= 5 && bytesize <= 8, "data bits must be 5 to 8");
    store(&Serial_Settings::bytesize, bytesize);
}

QString Serial_Class::_get_serial_parity() const {
    return setting(&Serial_Settings::parity);
}

void Serial_Class::_set_serial_parity(const QString &parity) {
    require(QStringList{"N", "E", "O", "M", "S"}.contains(parity),
            "parity must be N, E, O, M or S");
    store(&Serial_Settings::parity, parity);
}

double Serial_Class::_get_serial_timeout() const {
    return setting(&Serial_Settings::timeout);
}

void Serial_Class::_set_serial_timeout(double seconds) {
    store_seconds(&Serial_Settings::timeout, seconds);
}

double Serial_Class::_get_serial_stopbits() const {
    return setting(&Serial_Settings::stopbits);
}

void Serial_Class::_set_serial_stopbits(double stopbits) {
    require(stopbits == 1 || stopbits == 1.5 || stopbits == 2, "stop bits must be 1, 1.5 or 2");
    store(&Serial_Settings::stopbits, stopbits);
}

bool Serial_Class::_get_serial_xonxoff() const {
    return setting(&Serial_Settings::xonxoff);
}

void Serial_Class::_set_serial_xonxoff(bool on) {
    store(&Serial_Settings::xonxoff, on);
}

bool Serial_Class::_get_serial_rtscts() const {
    return setting(&Serial_Settings::rtscts);
}

void Serial_Class::_set_serial_rtscts(bool on) {
    store(&Serial_Settings::rtscts, on);
}

bool Serial_Class::_get_serial_dsrdtr() const {
    return setting(&Serial_Settings::dsrdtr);
}

void Serial_Class::_set_serial_dsrdtr(bool on) {
    store(&Serial_Settings::dsrdtr, on);
}

double Serial_Class::_get_serial_write_timeout() const {
    return setting(&Serial_Settings::write_timeout);
}

void Serial_Class::_set_serial_write_timeout(double seconds) {
    store_seconds(&Serial_Settings::write_timeout, seconds);
}

double Serial_Class::_get_serial_inter_byte_timeout() const {
    return setting(&Serial_Settings::inter_byte_timeout);
}

void Serial_Class::_set_serial_inter_byte_timeout(double seconds) {
    store_seconds(&Serial_Settings::inter_byte_timeout, seconds);
}

QVariant Serial_Class::_get_serial_exclusive() const {
    return setting(&Serial_Settings::exclusive);
}

void Serial_Class::_set_serial_exclusive(const QVariant &exclusive) {
    // Any text converts to a flag in QVariant; only a flag is taken.
    require(exclusive.isNull() || exclusive.userType() == QMetaType::Bool,
            "exclusive must be on, off or not set");
    // A null input is stored as a plain QVariant(), so the getter reports "not set" the same way
    // whatever the input carried.
    store(&Serial_Settings::exclusive, exclusive.isNull() ? QVariant() : exclusive);
}

bool Serial_Class::_get_is_connected() const {
    return port_object().is_open();
}

Port_Open_Error Serial_Class::_get_serial_open_error() const {
    return port_object().open_error();
}

qint64 Serial_Class::_get_serial_stale_bytes() const {
    return port_object().stale_bytes();
}

int Serial_Class::_get_in_waiting() const {
    // If the port's thread gives no answer within query_timeout_ms, this reports 0 bytes.
    return int(
        port_object()
            .call<qint64>([](QSerialPort &port) { return port.bytesAvailable(); }, query_timeout_ms)
            .value_or(0));
}

int Serial_Class::_get_out_waiting() const {
    return int(
        port_object()
            .call<qint64>([](QSerialPort &port) { return port.bytesToWrite(); }, query_timeout_ms)
            .value_or(0));
}

bool Serial_Class::_get_ri() const {
    return port_object()
        .call<bool>(
            [](QSerialPort &port) {
                // isOpen is checked first, so a closed port reports false without asking for
                // pinout signals.
                return port.isOpen() &&
                       (port.pinoutSignals() & QSerialPort::RingIndicatorSignal) != 0;
            },
            query_timeout_ms)
        .value_or(false);
}

bool Serial_Class::_open() {
    return port_object().open();
}

void Serial_Class::_write(const QByteArray &bytes) {
    // post() does not wait, and bytes for a port that is closed by the time the job runs are
    // dropped without an error.
    port_object().post([bytes](QSerialPort &port) {
        if (port.isOpen()) {
            // flush() hands the bytes to the driver now, instead of on the
            // port's next write notification; it does not wait for them.
            port.write(bytes);
            port.flush();
        }
    });
}

// Each line is written exactly as given; no line ending is added.
void Serial_Class::_writeline(const QList<QByteArray> &lines) {
    for (const QByteArray &line : lines) {
        _write(line);
    }
}

QByteArray Serial_Class::_read(int size) {
    // On the port's own thread this skips the wait loop and returns at most size bytes already
    // buffered, possibly fewer or none.
    if (port_object().on_port_thread()) { // bytes known to be waiting: no wait
        return port_object()
            .call<QByteArray>([size](QSerialPort &port) { return port.read(size); }, 0)
            .value_or(QByteArray());
    }
    // On any other thread it waits until size bytes have arrived or the read time-out ends.
    return read_while([size](const QByteArray &got) { return got.size() >= size; });
}

QByteArray Serial_Class::_readline() {
    return _read_until("\n");
}

QByteArray Serial_Class::_read_until(const QByteArray &terminator, int size) {
    return read_while([terminator, size](const QByteArray &got) {
        // A terminator or, for a non-negative size, a byte count ends the read: with "\n" and size
        // 3, incoming "abcd\n" gives "abc", while size -1 waits only for the terminator or the
        // time-out.
        return got.endsWith(terminator) || (size >= 0 && got.size() >= size);
    });
}

bool Serial_Class::_flush() {
    return port_object().flush(flush_timeout_ms);
}

bool Serial_Class::_close() {
    return port_object().close(close_timeout_ms);
}
