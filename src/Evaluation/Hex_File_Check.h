#pragma once

// Reads an Intel HEX file the way a flashing program will, before one is
// started: a file that is corrupt, of an unknown dialect or too large for the
// target is refused with the line and the reason, so no board is half-written.

#include <QByteArray>
#include <QString>

class Hex_File_Check {
public:
    // ATmega328P: 32 KiB of flash less the 512-byte bootloader at its top.
    static constexpr int ATMEGA328P_APP_FLASH = 32256;

    struct Result {
        bool ok = false;
        int line = 0;         // 1-based line of the fault; 0 when it is not on one line
        QString fault;        // what is wrong, empty when ok
        qint64 image_end = 0; // one past the highest byte address the data records write
        int data_bytes = 0;   // bytes the data records carry

        // "line 7: checksum is 0x3C, the record needs 0x3D" or the fault alone.
        QString Describe() const;
    };

    // flash_limit: bytes of application flash the image must fit; 0 checks no size.
    static Result Check_Text(const QByteArray &text, qint64 flash_limit);
    static Result Check_File(const QString &path, qint64 flash_limit);
};
