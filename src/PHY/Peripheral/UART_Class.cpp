/*
 * Ties the serial port to a byte queue. UART_Open registers callbacks that run on the port thread.
 * There UART_Read_Thread_Function cuts incoming bytes into chunk_size pieces, and UART_Read_Rest
 * passes on a shorter tail once the line is quiet or the expected rest has come in. Consumers take
 * pieces with UART_Read and wait with UART_Wait_Data_Available. UART_IO_Control reads and writes
 * settings by key through a table of converting setters and getters that throw Link_Error on bad
 * values.
 */
#include "PHY/Peripheral/UART_Class.h"

#include "Common/Link_Error.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Only a value that already holds a QString passes; a number such as 4 is refused rather than
// turned into text.
QString to_text(const QVariant &value) {
    if (value.userType() != QMetaType::QString) {
        throw Link_Error("a text is required");
    }
    return value.toString();
}

double to_number(const QVariant &value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A bool is refused even though it converts to a double, and so are NaN and infinities.
    if (!ok || value.userType() == QMetaType::Bool || !std::isfinite(number)) {
        throw Link_Error("a number is required");
    }
    return number;
}

// Example: 115200.0 gives 115200, while 7.5 throws for its fraction and 3e10 for lying beyond int.
int to_integer(const QVariant &value) {
    const double number = to_number(value);
    // Checked before the conversion, which is undefined outside int's range.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max() ||
        number != std::trunc(number)) {
        throw Link_Error("a whole number within int's range is required");
    }
    return int(number);
}

// A bool is taken as it is; anything else goes through to_number, so 0 gives false and 2 or -1
// give true.
bool to_flag(const QVariant &value) {
    if (value.userType() == QMetaType::Bool) {
        return value.toBool();
    }
    return to_number(value) != 0;
}

// Not set (a null value) or a flag.
QVariant to_optional_flag(const QVariant &value) {
    return value.isNull() ? QVariant() : QVariant(to_flag(value));
}

// Entries for settings that have both operations.
template <class T, class Setter, class Getter>
UART_Class::IO_Ctrl_Entry entry(T (*convert)(const QVariant &), Setter set, Getter get) {
    // The value is converted before the setter runs, so a value of the wrong kind throws and
    // leaves the setting unchanged.
    return {[convert, set](UART_Class &u, const QVariant &v) { (u.*set)(convert(v)); },
            [get](UART_Class &u) { return QVariant((u.*get)()); }};
}
} // namespace

UART_Class::UART_Class() {
    _set_serial_port("COM7");
    _set_serial_baudrate(115200);
    _set_serial_bytesize(8);
    _set_serial_parity("N");
    _set_serial_stopbits(1);
    _set_serial_timeout(20);
    _set_serial_xonxoff(false);
    _set_serial_rtscts(false);
    _set_serial_dsrdtr(false);
    _set_serial_write_timeout(0.0);
    _set_serial_inter_byte_timeout(0.0);
    _set_serial_exclusive(QVariant());
    _set_serial_buffer_size(4096);
    UART_Queue()._set_queues_maxsize(queue_capacity);
}

UART_Class::~UART_Class() {
    // Only an instance whose own UART_Open succeeded closes the port. A Link_Error from a
    // timed-out close is logged, since it must not leave a destructor.
    if (opened_here) {
        try {
            UART_Close();
        } catch (const Link_Error &e) {
            qWarning().noquote() << "Serial port:" << e.what();
        }
    }
}

Queues_Class<QByteArray> &UART_Class::UART_Queue() {
    static Queues_Class<QByteArray> queue;
    return queue;
}

const QHash<QString, UART_Class::IO_Ctrl_Entry> &UART_Class::UART_IO_CTRL_Dict() {
    // A null set makes an entry read-only (PORTS, OPEN, OPEN ERROR, STALE BYTES), and BUFF_SIZE,
    // with a null get, is write-only; UART_IO_Control answers either gap with Link_Error.
    static const QHash<QString, IO_Ctrl_Entry> dict = {
        {"PORT", entry(to_text, &UART_Class::_set_serial_port, &UART_Class::_get_serial_port)},
        {"PORTS",
         {nullptr, [](UART_Class &u) { return QVariant::fromValue(u._get_serial_ports()); }}},
        {"BAUD",
         entry(to_integer, &UART_Class::_set_serial_baudrate, &UART_Class::_get_serial_baudrate)},
        {"BYTESIZE",
         entry(to_integer, &UART_Class::_set_serial_bytesize, &UART_Class::_get_serial_bytesize)},
        {"PARITY",
         entry(to_text, &UART_Class::_set_serial_parity, &UART_Class::_get_serial_parity)},
        {"STOPBITS",
         entry(to_number, &UART_Class::_set_serial_stopbits, &UART_Class::_get_serial_stopbits)},
        {"TIMEOUT",
         entry(to_number, &UART_Class::_set_serial_timeout, &UART_Class::_get_serial_timeout)},
        {"XONXOFF",
         entry(to_flag, &UART_Class::_set_serial_xonxoff, &UART_Class::_get_serial_xonxoff)},
        {"RTSCTS",
         entry(to_flag, &UART_Class::_set_serial_rtscts, &UART_Class::_get_serial_rtscts)},
        {"DSRDTR",
         entry(to_flag, &UART_Class::_set_serial_dsrdtr, &UART_Class::_get_serial_dsrdtr)},
        {"WRITE TIMEOUT", entry(to_number, &UART_Class::_set_serial_write_timeout,
                                &UART_Class::_get_serial_write_timeout)},
        {"INTERBYTE TIMEOUT", entry(to_number, &UART_Class::_set_serial_inter_byte_timeout,
                                    &UART_Class::_get_serial_inter_byte_timeout)},
        {"EXCLUSIVE",
         {[](UART_Class &u, const QVariant &v) { u._set_serial_exclusive(to_optional_flag(v)); },
          [](UART_Class &u) { return u._get_serial_exclusive(); }}},
        {"BUFF_SIZE",
         {[](UART_Class &u, const QVariant &v) { u._set_serial_buffer_size(to_integer(v)); },
          nullptr}},
        {"OPEN", {nullptr, [](UART_Class &u) { return QVariant(bool(u.UART_Is_Open_flg)); }}},
        {"OPEN ERROR",
         {nullptr, [](UART_Class &u) { return QVariant::fromValue(u._get_serial_open_error()); }}},
        {"STALE BYTES",
         {nullptr, [](UART_Class &u) { return QVariant(u._get_serial_stale_bytes()); }}},
    };
    return dict;
}

bool UART_Class::UART_Is_Data_Available() {
    return !UART_Queue()._get_queues_status_if_empty();
}

// Returns false on timeout and also when a wake-up, such as one from a port failure, ended the
// wait, even if items are queued.
bool UART_Class::UART_Wait_Data_Available(int timeout_ms) {
    return UART_Queue()._wait_for_data(timeout_ms);
}

void UART_Class::UART_Wake_Data_Waiter() {
    UART_Queue()._wake_consumer();
}

// bytes is clamped, so 0 becomes 1 and anything above chunk_size becomes chunk_size. A new value
// below chunk_size makes the port thread look at the waiting bytes again.
void UART_Class::UART_Expect_Rest(int bytes) {
    const int rest = std::clamp(bytes, 1, int(chunk_size));
    if (expected_rest.exchange(rest) != rest && rest < chunk_size) {
        port_object().look_again(); // the rest may have arrived already
    }
}

bool UART_Class::UART_Open() {
    if (!_open()) {
        return false;
    }
    // These are set before start_reading, because on_data runs once at once on the port thread and
    // reads them.
    UART_Read_loop_flg = true;
    UART_Is_Open_flg = true;
    expected_rest = chunk_size;
    UART_Queue()._forget_wake(); // news of an earlier session
    if (!port_object().start_reading([this] { UART_Read_Thread_Function(); },
                                     [this] { UART_Read_Rest(); },
                                     [this](const QString &text) { UART_Read_Failed(text); })) {
        // start_reading is refused when the port is no longer open; the port is then closed and
        // opened_here stays false.
        UART_Read_loop_flg = false;
        _close();
        return false;
    }
    opened_here = true;
    return true;
}

// Runs on the port thread as on_data; only reads of a full chunk are queued.
void UART_Class::UART_Read_Thread_Function() {
    while (UART_Read_loop_flg && _get_in_waiting() >= chunk_size) {
        const QByteArray chunk = _read(chunk_size);
        if (chunk.size() == chunk_size) {
            UART_Queue()._set_queues_data(chunk);
        }
    }
    // The rest of a frame that the device module has the start of.
    if (_get_in_waiting() >= expected_rest.load()) {
        // While reading goes on, this cannot hold with expected_rest at chunk_size, so the tail
        // waits for the quiet gap. After UART_Expect_Rest(5), five waiting bytes go out at once.
        UART_Read_Rest();
    }
}

// Runs as on_quiet and from the function above. It takes what waits only when that is shorter than
// a chunk; full chunks are left to UART_Read_Thread_Function.
void UART_Class::UART_Read_Rest() {
    const int waiting = _get_in_waiting();
    if (UART_Read_loop_flg && waiting > 0 && waiting < chunk_size) {
        const QByteArray rest = _read(waiting);
        if (!rest.isEmpty()) {
            expected_rest = chunk_size; // the device module says again what it lacks
            UART_Queue()._set_queues_data(rest);
        }
    }
}

// Runs on the port thread as on_failure. From here OPEN reports false, though the port counts as
// open until UART_Close.
void UART_Class::UART_Read_Failed(const QString &text) {
    UART_Is_Open_flg = false;
    qWarning().noquote() << "Serial port failure:" << text;
    // The reader of the queue passes the news on to whoever waits above it.
    UART_Queue()._wake_consumer();
}

qint64 UART_Class::UART_Dropped_Count(bool take) {
    return take ? UART_Queue()._take_queues_dropped() : UART_Queue()._get_queues_dropped();
}

void UART_Class::UART_Write(const QByteArray &bytes) {
    if (_get_is_connected()) {
        _write(bytes);
    }
}

// Returns no value both when not connected and when the queue is empty.
std::optional<QByteArray> UART_Class::UART_Read() {
    if (!_get_is_connected()) {
        return std::nullopt;
    }
    return UART_Queue()._get_queues_data();
}

bool UART_Class::UART_Close() {
    if (!_get_is_connected()) {
        return false;
    }
    // Flushing first lets written bytes reach the driver before the port thread ends; a failed
    // flush is only logged.
    if (!_flush()) {
        qWarning() << "Serial port: written bytes were not all transmitted before close";
    }
    // Cleared before _close so that a drain running on the port thread stops, and so that the
    // destructor does not close again if this throws.
    UART_Read_loop_flg = false;
    opened_here = false;
    if (!_close()) {
        throw Link_Error("the serial port did not close within 2 s");
    }
    return true;
}

void UART_Class::UART_Flush() {
    _flush();
}

// Example: {SET, BAUD, 9600} passes 9600 through to_integer and returns true, while {SET, PORTS,
// x} throws because PORTS has no setter.
QVariant UART_Class::UART_IO_Control(const IO_Frame &frame) {
    if (frame.size() < 2) {
        throw Link_Error("a settings request needs an operation and a key");
    }
    const QString operation = frame.at(0).toString();
    const QString key = frame.at(1).toString();
    const auto found = UART_IO_CTRL_Dict().constFind(key);
    const bool known = found != UART_IO_CTRL_Dict().constEnd();
    if (operation == "SET") {
        if (frame.size() < 3 || !known || !found->set) {
            throw Link_Error(("cannot set " + key).toStdString());
        }
        found->set(*this, frame.at(2));
        return true;
    }
    // OPEN is answered from the flag for any operation except SET, whether GET or not.
    if (key == "OPEN") {
        return bool(UART_Is_Open_flg);
    }
    if (operation != "GET" || !known || !found->get) {
        throw Link_Error(("cannot answer " + operation + " " + key).toStdString());
    }
    return found->get(*this);
}
