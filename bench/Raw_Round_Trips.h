#pragma once

// The floor of the sweep and session benchmarks: write a PPC frame straight
// to the simulator's terminal and read its two answers, one code after the
// other, with nothing of the program in between.

#include "FakeBoard.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <optional>
#include <termios.h>
#include <unistd.h>

// The seconds the round trips of codes 0..writes-1 took; none (and the reason
// in error) when the terminal failed.
inline std::optional<double> Raw_Round_Trips(const QString &path, int writes, const char **error) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        *error = "cannot open the simulator's terminal";
        return std::nullopt;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    QElapsedTimer clock;
    clock.start();
    for (int code = 0; code < writes; ++code) {
        const QByteArray frame = FakeBoard::frame(15, 0, std::uint8_t(code));
        if (::write(fd, frame.constData(), frame.size()) != frame.size()) {
            *error = "raw write failed";
            ::close(fd);
            return std::nullopt;
        }
        char answers[20];
        for (int got = 0; got < 20;) {
            const ssize_t n = ::read(fd, answers + got, sizeof answers - got);
            if (n <= 0) {
                *error = "raw read failed";
                ::close(fd);
                return std::nullopt;
            }
            got += int(n);
        }
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    ::close(fd);
    return seconds;
}
