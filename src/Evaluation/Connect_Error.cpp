/*
 * Sorts a failed open of a serial port into a cause and words it as one line for the user.
 * Cause_Of reads the Qt error and, for a permission error, checks the device file's access to tell
 * a denied user from a port held elsewhere. For a held port, Lock_Holder walks the lock files that
 * serial programs leave, keeps the first one whose PID still runs, and reads that process's name.
 * Explain builds the line from the cause, the device's owner and group, the holder and the reader,
 * and falls back to the driver's own text.
 */
#include "Evaluation/Connect_Error.h"

#include "Common/Port_Enumeration.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

namespace {
// The device node behind a port name ("ttyUSB0" and "/dev/ttyUSB0" alike).
QString Device_Path(const QString &port) {
    // Whatever location Port_Info reports wins; otherwise, on Unix, a bare name is put under /dev,
    // so "ttyUSB0" becomes "/dev/ttyUSB0", and a name that already starts with '/' is kept.
    const QString location = Port_Info(port).systemLocation();
    if (!location.isEmpty()) {
        return location;
    }
#if defined(Q_OS_UNIX)
    if (!port.startsWith(QLatin1Char('/'))) {
        return QStringLiteral("/dev/") + port;
    }
#endif
    return port;
}

// The first line of at most a few bytes of a small system file, trimmed.
QByteArray First_Line(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    // Only the first 256 bytes are read; an empty array comes back when the file cannot be opened
    // or its first line is blank.
    return file.read(256).split('\n').value(0).trimmed();
}

// The lock files serial programs leave for a port ("LCK..ttyUSB0"; Qt names
// /dev/pts/3 "LCK..pts_3"), in the folders they use, Qt's own among them.
QStringList Lock_Files(const QString &port) {
    // The name drops its "/dev/" and turns its other slashes into '_': "/dev/pts/3" becomes
    // "pts_3", and each folder then gives one candidate such as "/var/lock/LCK..pts_3".
    QString name = Device_Path(port);
    if (name.startsWith(QLatin1String("/dev/"))) {
        name.remove(0, 5);
    }
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    static const QStringList folders{
        QStringLiteral("/var/lock"),       QStringLiteral("/run/lock"),
        QStringLiteral("/etc/locks"),      QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"),
        QStringLiteral("/var/tmp"),        QStringLiteral("/var/lock/lockdev")};
    QStringList files;
    for (const QString &folder : folders) {
        files << folder + QStringLiteral("/LCK..") + name;
    }
    return files;
}

QString Account(const QString &name, uint id) {
    // A user or group without a name is shown by its number, for example "1000".
    return name.isEmpty() ? QString::number(id) : name;
}
} // namespace

QString Connect_Error::Holder::Describe() const {
    // An empty program name reads "a program (PID 4242)".
    return QStringLiteral("%1 (PID %2)")
        .arg(program.isEmpty() ? QStringLiteral("a program") : program)
        .arg(pid);
}

Connect_Error::Cause Connect_Error::Cause_Of(const QString &port, const Port_Open_Error &error) {
    // A blank or all-whitespace port is No_Port whatever the error says.
    if (port.trimmed().isEmpty()) {
        return Cause::No_Port;
    }
    switch (error.code) {
    case QSerialPort::DeviceNotFoundError:
        return Cause::Not_Found;
    case QSerialPort::PermissionError: {
        const QFileInfo device(Device_Path(port));
        // A device that exists but lacks read or write access for this user is a denied
        // permission; every other permission error, including one on a path that does not exist,
        // is taken as a port in use.
        if (device.exists() && !(device.isReadable() && device.isWritable())) {
            return Cause::Permission_Denied;
        }
        return Cause::In_Use;
    }
    default:
        return Cause::Other;
    }
}

std::optional<Connect_Error::Holder> Connect_Error::Lock_Holder(const QString &port) {
    // Whether a process still runs is known only where /proc shows it.
    if (!QFileInfo::exists(QStringLiteral("/proc/self"))) {
        return std::nullopt;
    }
    // Folders are tried in the listed order, and the first lock file with a live process wins;
    // later files are not read.
    for (const QString &path : Lock_Files(port)) {
        if (!QFileInfo(path).isFile()) {
            continue;
        }
        // UUCP lock files hold the PID as text ("      4242\n"), Qt's as its first line.
        bool number = false;
        // The first line is trimmed before parsing, so "      4242" parses as 4242.
        const qint64 pid = First_Line(path).toLongLong(&number);
        const QString process = QStringLiteral("/proc/%1").arg(pid);
        if (!number || pid <= 0 || !QFileInfo::exists(process)) {
            continue; // stale: nobody holds the port by it
        }
        // The running process's own name, from its /proc entry, is preferred over what the lock
        // file says.
        QByteArray program = First_Line(process + QStringLiteral("/comm"));
        if (program.isEmpty()) { // Qt's lock files name the program on their second line
            QFile lock(path);
            if (lock.open(QIODevice::ReadOnly)) {
                // The second line of a Qt lock file is taken only when /proc gave no name; it
                // stays empty if the file cannot be opened.
                program = lock.read(4096).split('\n').value(1).trimmed();
            }
        }
        return Holder{pid, QString::fromLocal8Bit(program)};
    }
    return std::nullopt;
}

QString Connect_Error::Explain(const QString &port, const Port_Open_Error &error, Reader reader) {
    // The window's line offers to connect again; the command line's only asks to close the other
    // program first.
    const QString again = reader == Reader::Window ? QStringLiteral("close it and connect again")
                                                   : QStringLiteral("close it first");
    switch (Cause_Of(port, error)) {
    case Cause::No_Port:
        return QStringLiteral("no port chosen");
    case Cause::Permission_Denied: {
        const QFileInfo device(Device_Path(port));
        const QString group = Account(device.group(), device.groupId());
        // Only the "dialout" group gets the adduser hint; for any other group the line names owner
        // and group and asks for access.
        if (group == QLatin1String("dialout")) {
            return QStringLiteral("you may not open %1: run sudo adduser $USER dialout, then log "
                                  "out and in again")
                .arg(port);
        }
        return QStringLiteral("you may not open %1 (owner %2, group %3): ask its owner or an "
                              "administrator for read and write access")
            .arg(port, Account(device.owner(), device.ownerId()), group);
    }
    case Cause::In_Use:
        // A named holder makes the line precise; without one, the line lists the usual kinds of
        // program that hold a port.
        if (const std::optional<Holder> holder = Lock_Holder(port)) {
            return QStringLiteral("%1 is using %2: %3").arg(holder->Describe(), port, again);
        }
        return QStringLiteral("another program is using %1 (a serial monitor, a terminal, the "
                              "flashing program): %2")
            .arg(port, again);
    case Cause::Not_Found:
        return QStringLiteral("%1: No such file or directory: check the name, and that the "
                              "board is plugged in")
            .arg(port);
    case Cause::Other:
        break;
    }
    // Other causes fall through to the driver's text, or to a plain line when the driver gave
    // none.
    if (error.text.isEmpty()) {
        return QStringLiteral("%1 could not be opened").arg(port);
    }
    return QStringLiteral("%1: %2").arg(port, error.text);
}
