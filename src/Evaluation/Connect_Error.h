#pragma once

// Turns a failed open of the board's port into one line that names the cause
// and the fix, for the log box and for the command-line companion alike.

#include "Common/Link_Types.h"

#include <QString>

#include <optional>

class Connect_Error {
public:
    enum class Cause {
        No_Port,           // nothing chosen
        Permission_Denied, // the user may not open the device
        In_Use,            // another program holds the port
        Not_Found,         // no device by that name
        Other,             // the driver's own text tells
    };

    // Where the line is shown: the window offers to connect again, the
    // command line is simply run again.
    enum class Reader { Window, Command_Line };

    // A process that holds a port by its lock file.
    struct Holder {
        qint64 pid = 0;
        QString program; // empty when the system does not tell

        // "minicom (PID 4242)", or "a program (PID 4242)".
        QString Describe() const;
    };

    // The cause of error for port. A permission error on a device that the
    // user may read and write means that another program holds it (a lock
    // file or an exclusive open).
    static Cause Cause_Of(const QString &port, const Port_Open_Error &error);
    // The running process that port's lock file names, if the system can tell.
    static std::optional<Holder> Lock_Holder(const QString &port);
    // The line for the user, naming the port once.
    static QString Explain(const QString &port, const Port_Open_Error &error,
                           Reader reader = Reader::Window);
};
