#pragma once

// Turns a failed open of the board's port into one line that names the cause
// and the fix, for the log box and for the command-line companion alike.

#include "Common/Link_Types.h"

#include <QString>

class Connect_Error {
public:
    enum class Cause {
        No_Port,           // nothing chosen
        Permission_Denied, // the user may not open the device
        In_Use,            // another program holds the port
        Not_Found,         // the device is gone
        Other,             // the driver's own text tells
    };

    // The cause of error for port. A permission error on a device that the
    // user may read and write means that another program holds it (a lock
    // file or an exclusive open).
    static Cause Cause_Of(const QString &port, const Port_Open_Error &error);
    // The line for the user, naming the port.
    static QString Explain(const QString &port, const Port_Open_Error &error);
};
