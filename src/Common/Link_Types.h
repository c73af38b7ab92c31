#pragma once

// Plain records that travel between the layers of the device link and up to
// the windows. All are values: a queue hands out its own copy.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <cstdint>

// The link's clock: monotonic nanoseconds, the same on every thread.
inline std::int64_t Link_Now_Ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A received command frame that passed its marker and CRC checks.
struct Parsed_Frame {
    std::uint8_t cmd = 0;
    std::uint8_t len = 0;
    std::uint8_t data0 = 0;
    std::uint8_t data1 = 0;
    // When the device module completed the frame (Link_Now_Ns); not part of
    // the frame's value. An answer completed before a command was written
    // cannot be that command's answer.
    std::int64_t received_ns = 0;
    friend bool operator==(const Parsed_Frame &a, const Parsed_Frame &b) {
        return a.cmd == b.cmd && a.len == b.len && a.data0 == b.data0 && a.data1 == b.data1;
    }
};

// One answer of the chip to a PPC write, joined from answers 16 and 17.
struct Response_Record {
    int ack = 0;         // 0 or 1
    int parity = 0;      // 0 or 1
    int manual_data = 0; // 0..255
    int address = 0;     // 0..7
    int auto_crc = 0;    // 0..31
    friend bool operator==(const Response_Record &a, const Response_Record &b) {
        return a.ack == b.ack && a.parity == b.parity && a.manual_data == b.manual_data &&
               a.address == b.address && a.auto_crc == b.auto_crc;
    }
};

// One serial port present on the machine.
struct Port_Descriptor {
    QString device;          // the name to open, e.g. "COM7" or "/dev/ttyUSB0"
    QString description;     // human-readable, shown as a tool tip
    QString manufacturer{};  // empty when the system does not know it
    QString serial_number{}; // empty when the system does not know it
};
using Port_List = QList<Port_Descriptor>;

// A settings request: {"SET"|"GET", key[, value]}. The answer is a QVariant of
// the setting's own type; a failed request answers the empty text, QString().
using IO_Frame = QVariantList;

// Why the last open of the port failed: the serial-port facility's error
// code (QSerialPort::SerialPortError, 0 after a successful open) and its text.
struct Port_Open_Error {
    int code = 0;
    QString text;
};

Q_DECLARE_METATYPE(Port_Descriptor)
Q_DECLARE_METATYPE(Port_Open_Error)
Q_DECLARE_METATYPE(Port_List)
