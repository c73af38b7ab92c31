/*
 * Checks Intel HEX text record by record before anything is flashed. Check_File refuses an empty
 * path, a folder, a pipe, a socket or a device, reads no more than just past 16 MiB, and hands the
 * bytes to Check_Text. Check_Text stops at the first fault and reports it with its 1-based line
 * number. A good file returns ok, with image_end and data_bytes taken from its data records. Each
 * record must start with ':', have an even number of hex digits, and agree with its own length
 * byte and checksum. Its type must be known and carry the payload length that type requires, and
 * no record may follow the end-of-file record.
 */
#include "Evaluation/Hex_File_Check.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cctype>

namespace {

enum Record_Type : int {
    DATA = 0,
    END_OF_FILE = 1,
    EXTENDED_SEGMENT_ADDRESS = 2,
    START_SEGMENT_ADDRESS = 3,
    EXTENDED_LINEAR_ADDRESS = 4,
    START_LINEAR_ADDRESS = 5,
};

Hex_File_Check::Result Fault(int line, const QString &fault) {
    Hex_File_Check::Result result;
    result.line = line;
    result.fault = fault;
    return result;
}

QString Hex_Byte(int value) {
    // Always two uppercase digits after 0x, zero-padded: 10 becomes 0x0A.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, '0');
}

// A byte as it can be shown in a line of text: anything but printable ASCII
// (a control byte a terminal would act on or a string would end at, half a
// character) as "\x00".
QString Shown_Byte(char byte) {
    // Compared as unsigned, so bytes from 0x80 up are escaped rather than read as negative; a
    // carriage return shows as \x0D.
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value >= 0x7F) {
        return QStringLiteral("\\x") + Hex_Byte(value).mid(2);
    }
    return QString::fromLatin1(&byte, 1);
}

// The payload length each fixed-size record type must carry; -1 for any.
int Required_Length(int type) {
    // Data records (type 0) get -1, since their length may vary.
    switch (type) {
    case END_OF_FILE:
        return 0;
    case EXTENDED_SEGMENT_ADDRESS:
    case EXTENDED_LINEAR_ADDRESS:
        return 2;
    case START_SEGMENT_ADDRESS:
    case START_LINEAR_ADDRESS:
        return 4;
    default:
        return -1;
    }
}

} // namespace

QString Hex_File_Check::Result::Describe() const {
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(fault) : fault;
}

Hex_File_Check::Result Hex_File_Check::Check_Text(const QByteArray &text, qint64 flash_limit) {
    Result result;
    qint64 base = 0;
    bool ended = false;
    // Some editors begin a UTF-8 file with a byte-order mark.
    static const QByteArray byte_order_mark("\xEF\xBB\xBF");
    // Split on '\n' only; a trailing '\r' is chopped from each line below, so LF and CRLF files
    // give the same line numbers.
    const QList<QByteArray> lines =
        (text.startsWith(byte_order_mark) ? text.mid(byte_order_mark.size()) : text).split('\n');
    for (int index = 0; index < lines.size(); ++index) {
        const int number = index + 1;
        QByteArray line = lines[index];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // Blank or whitespace-only lines are skipped but still counted, so fault numbers match the
        // lines an editor shows.
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // Tested after the blank check, so empty lines after the end-of-file record are allowed.
        if (ended) {
            return Fault(number, QStringLiteral("record after the end-of-file record"));
        }
        if (!line.startsWith(':')) {
            return Fault(number, QStringLiteral("record does not start with ':' but with '%1'")
                                     .arg(Shown_Byte(line.at(0))));
        }
        // Whitespace inside or after a record is not stripped, so a trailing space fails below as
        // a non-hex digit.
        const QByteArray digits = line.mid(1);
        for (char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                return Fault(number,
                             QStringLiteral("'%1' is not a hexadecimal digit").arg(Shown_Byte(c)));
            }
        }
        if (digits.size() % 2 != 0) {
            return Fault(number, QStringLiteral("odd number of hexadecimal digits"));
        }
        const QByteArray bytes = QByteArray::fromHex(digits);
        // Five bytes is the smallest record: length, two address bytes, type and checksum, with no
        // payload.
        if (bytes.size() < 5) {
            return Fault(number, QStringLiteral("record is too short"));
        }
        const int length = quint8(bytes[0]);
        // Example: length byte 0x10 needs 21 bytes in all, 16 of payload plus the five framing
        // bytes.
        if (bytes.size() != length + 5) {
            return Fault(number, QStringLiteral("record length %1 does not match its %2 data bytes")
                                     .arg(length)
                                     .arg(bytes.size() - 5));
        }
        // All bytes of a record, checksum included, must sum to zero modulo 256: if the other
        // bytes sum to 0xC3, the checksum must be 0x3D.
        quint8 sum = 0;
        for (int i = 0; i < bytes.size() - 1; ++i) {
            sum += quint8(bytes[i]);
        }
        const int expected = quint8(-sum);
        const int checksum = quint8(bytes[bytes.size() - 1]);
        if (checksum != expected) {
            return Fault(number, QStringLiteral("checksum is %1, the record needs %2")
                                     .arg(Hex_Byte(checksum), Hex_Byte(expected)));
        }
        const int type = quint8(bytes[3]);
        // Only types 0 to 5 are known; anything above is refused.
        if (type > START_LINEAR_ADDRESS) {
            return Fault(number, QStringLiteral("unknown record type %1").arg(Hex_Byte(type)));
        }
        const int required = Required_Length(type);
        if (required >= 0 && length != required) {
            return Fault(number, QStringLiteral("record type %1 must carry %2 bytes, not %3")
                                     .arg(Hex_Byte(type))
                                     .arg(required)
                                     .arg(length));
        }
        // The offset is big-endian from bytes 1 and 2. word is the first two payload bytes, read
        // only when there are at least two; the length check above guarantees two for the address
        // record types.
        const int offset = (quint8(bytes[1]) << 8) | quint8(bytes[2]);
        const int word = length >= 2 ? (quint8(bytes[4]) << 8) | quint8(bytes[5]) : 0;
        switch (type) {
        case DATA: {
            // Example: after an extended linear address record with word 0x0001, base is 0x10000,
            // so a 16-byte record at offset 0x0020 has start 0x10020 and an exclusive end of
            // 0x10030. With a limit of 32256, a record ending at 32257 is refused, and the message
            // names 0x7e00 as its last address.
            const qint64 start = base + offset;
            const qint64 end = start + length;
            if (flash_limit > 0 && end > flash_limit) {
                return Fault(number, QStringLiteral("data up to address 0x%1 does not fit the %2 "
                                                    "bytes of application flash")
                                         .arg(end - 1, 4, 16, QLatin1Char('0'))
                                         .arg(flash_limit));
            }
            // image_end keeps the highest end because records may come in any address order;
            // data_bytes adds every record's length, so overlapping bytes count twice.
            result.image_end = std::max(result.image_end, end);
            result.data_bytes += length;
            break;
        }
        case END_OF_FILE:
            ended = true;
            break;
        case EXTENDED_SEGMENT_ADDRESS:
            // A segment base is the word times 16 and a linear base is the word times 65536;
            // either one replaces the previous base.
            base = qint64(word) << 4;
            break;
        case EXTENDED_LINEAR_ADDRESS:
            base = qint64(word) << 16;
            break;
        // Start address records only name an entry point and change nothing checked here.
        default:
            break;
        }
    }
    // A file with data but no end record may be cut short, so it is refused.
    if (!ended) {
        return Fault(0, QStringLiteral("no end-of-file record"));
    }
    if (result.data_bytes == 0) {
        return Fault(0, QStringLiteral("no data records"));
    }
    result.ok = true;
    return result;
}

Hex_File_Check::Result Hex_File_Check::Check_File(const QString &path, qint64 flash_limit) {
    if (path.isEmpty()) {
        return Fault(0, QStringLiteral("cannot be read: no file named"));
    }
    // Known before opening: opening a pipe waits for a writer, and a device
    // may never end.
    const QString not_a_file = QStringLiteral("is a pipe, socket or device, not a file");
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return Fault(0, info.isDir() ? QStringLiteral("is a folder, not a file") : not_a_file);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fault(0, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    }
    if (file.isSequential()) { // replaced since it was looked at
        return Fault(0, not_a_file);
    }
    // A hex image of the largest flash is well under this; anything bigger is
    // not one. Read to the cap, since a size is only known for regular files.
    constexpr qint64 largest = 16 * 1024 * 1024;
    QByteArray text;
    // Reading goes on until the text is over the cap, so a file exactly at 16 MiB is accepted and
    // one byte more is refused; at most one extra chunk is read.
    while (text.size() <= largest) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty()) {
            break;
        }
        text += chunk;
    }
    // A read error ends the loop just as end-of-file does, so it is checked here rather than
    // taking partial text as the whole file.
    if (file.error() != QFileDevice::NoError) {
        return Fault(0, QStringLiteral("cannot be read: %1").arg(file.errorString()));
    }
    if (text.size() > largest) {
        return Fault(0, QStringLiteral("is larger than %1 bytes").arg(largest));
    }
    return Check_Text(text, flash_limit);
}
