#pragma once

// A board whose port was lost, waited for so that only the same board is
// taken back: where its USB adapter told a serial number, only a port with
// that serial number (under any path); where it told none, whatever comes
// back on the same path, which may be another board and is said to be so.

#include "Common/Link_Types.h"

#include <QString>

#include <optional>

class Lost_Board {
public:
    Lost_Board() = default;
    // The port's path, its adapter's serial number (empty when unknown) and
    // the firmware version the board had ("1.2.3"; empty when unknown).
    Lost_Board(QString path, QString serial_number, QString version);

    const QString &Path() const { return path_; }
    bool Has_Serial_Number() const { return !serial_.isEmpty(); }

    // The port to try among those present, if the board may be back.
    std::optional<QString> Find(const Port_List &ports) const;
    // What the log says once the board on port answered with version.
    QString Back_Line(const QString &port, const QString &version) const;
    // Whether the log's line is a warning: the board may be another one.
    bool Back_Line_Warns(const QString &version) const;

private:
    QString path_;
    QString serial_;
    QString version_;
};
