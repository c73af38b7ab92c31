#pragma once

// The system's serial port enumeration (QSerialPortInfo, through libudev on
// Linux) keeps shared state that two threads must not use at once: every
// listing, and every lookup of one port's information, holds this lock.

#include <mutex>

inline std::mutex &Port_Enumeration_Lock() {
    static std::mutex lock;
    return lock;
}
