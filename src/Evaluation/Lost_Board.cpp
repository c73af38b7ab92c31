/*
 * Remembers a board whose port was lost and matches the ports now present against it: by its
 * adapter's serial number when one was known, otherwise by its path. Once the found board has
 * answered, Back_Line words the log line. Back_Line_Warns tells whether that line is a warning,
 * which happens when the board cannot be proven the same or its firmware version changed.
 */
#include "Evaluation/Lost_Board.h"

#include <utility>

Lost_Board::Lost_Board(QString path, QString serial_number, QString version)
    : path_(std::move(path))
    , serial_(std::move(serial_number))
    , version_(std::move(version)) {}

std::optional<QString> Lost_Board::Find(const Port_List &ports) const {
    for (const Port_Descriptor &port : ports) {
        // A known adapter is recognised by itself only: another adapter that
        // takes its path is another board.
        const bool same = Has_Serial_Number() ? port.serial_number == serial_
                                              : !path_.isEmpty() && port.device == path_;
        // The first match in list order wins; with a serial number the path is ignored, so the
        // board may come back under a new path.
        if (same) {
            return port.device;
        }
    }
    return std::nullopt;
}

bool Lost_Board::Back_Line_Warns(const QString &version) const {
    // Without a serial number the board is never proven the same. With one, a version change warns
    // only when the lost board's version was known.
    return !Has_Serial_Number() || (!version_.isEmpty() && version != version_);
}

QString Lost_Board::Back_Line(const QString &port, const QString &version) const {
    if (Has_Serial_Number()) {
        QString line = QStringLiteral("Board back on %1 (adapter serial number %2): reconnected, "
                                      "firmware version %3.")
                           .arg(port, serial_, version);
        if (Back_Line_Warns(version)) {
            line += QStringLiteral(" The lost board had firmware version %1.").arg(version_);
        }
        return line;
    }
    // Example: lost version 1.2.3 and answered version 1.2.4 end the line with "firmware version
    // 1.2.4; the lost board had 1.2.3."
    QString line = QStringLiteral("A board came on %1 and was connected: its adapter tells no "
                                  "serial number, so it may be another board than the one "
                                  "lost. It has firmware version %2")
                       .arg(port, version);
    if (!version_.isEmpty()) {
        line += QStringLiteral("; the lost board had %1").arg(version_);
    }
    return line + QLatin1Char('.');
}
