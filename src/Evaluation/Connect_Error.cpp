#include "Evaluation/Connect_Error.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace {
// The device node behind a port name ("ttyUSB0" and "/dev/ttyUSB0" alike).
QString Device_Path(const QString &port) {
    const QString location = QSerialPortInfo(port).systemLocation();
    return location.isEmpty() ? port : location;
}
} // namespace

Connect_Error::Cause Connect_Error::Cause_Of(const QString &port, const Port_Open_Error &error) {
    if (port.trimmed().isEmpty()) {
        return Cause::No_Port;
    }
    switch (error.code) {
    case QSerialPort::DeviceNotFoundError:
        return Cause::Not_Found;
    case QSerialPort::PermissionError: {
        const QFileInfo device(Device_Path(port));
        if (device.exists() && !(device.isReadable() && device.isWritable())) {
            return Cause::Permission_Denied;
        }
        return Cause::In_Use;
    }
    default:
        return Cause::Other;
    }
}

QString Connect_Error::Explain(const QString &port, const Port_Open_Error &error) {
    switch (Cause_Of(port, error)) {
    case Cause::No_Port:
        return QStringLiteral("no port chosen");
    case Cause::Permission_Denied:
        return QStringLiteral("you may not open %1: run sudo adduser $USER dialout, then log "
                              "out and in again")
            .arg(port);
    case Cause::In_Use:
        return QStringLiteral("another program is using %1 (a serial monitor, a terminal, the "
                              "flashing program): close it and connect again")
            .arg(port);
    case Cause::Not_Found:
        return QStringLiteral("%1 is no longer there: is the board plugged in?").arg(port);
    case Cause::Other:
        break;
    }
    if (error.text.isEmpty()) {
        return QStringLiteral("%1 could not be opened").arg(port);
    }
    return QStringLiteral("%1: %2").arg(port, error.text);
}
