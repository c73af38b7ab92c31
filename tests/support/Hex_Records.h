#pragma once

// Writes Intel HEX text for tests: single records with a correct checksum,
// and whole images of data records followed by the end record.

#include <QByteArray>

namespace hex_records {

inline QByteArray Record(int type, int address, const QByteArray &payload) {
    QByteArray record;
    record.append(char(payload.size()));
    record.append(char((address >> 8) & 0xFF));
    record.append(char(address & 0xFF));
    record.append(char(type));
    record.append(payload);
    quint8 sum = 0;
    for (char byte : record) {
        sum += quint8(byte);
    }
    record.append(char(quint8(-sum)));
    return ':' + record.toHex().toUpper() + '\n';
}

inline QByteArray End_Record() {
    return Record(1, 0, QByteArray());
}

// 16 data bytes a record from address `start`, then the end record.
inline QByteArray Image(const QByteArray &data, int start = 0) {
    QByteArray hex;
    for (int offset = 0; offset < data.size(); offset += 16) {
        hex += Record(0, start + offset, data.mid(offset, 16));
    }
    return hex + End_Record();
}

} // namespace hex_records
