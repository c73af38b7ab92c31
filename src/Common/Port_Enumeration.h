#pragma once

// The system's serial port enumeration (QSerialPortInfo, through libudev on
// Linux) keeps shared state that two threads must not use at once: every
// listing, and every lookup of one port's information, holds this lock.

#include <QSerialPortInfo>
#include <QString>

#include <mutex>

inline std::mutex &Port_Enumeration_Lock() {
    static std::mutex lock;
    return lock;
}

// One port's information as the system tells it (null when it lists no such
// port), looked up under the lock.
inline QSerialPortInfo Port_Info(const QString &port) {
    const std::lock_guard<std::mutex> hold(Port_Enumeration_Lock());
    return QSerialPortInfo(port);
}
