#pragma once

// The optional event log that scripts read while the simulator runs: one line
// per event, flushed at once.

#include <cstdint>
#include <cstdio>
#include <string>

class Frame_Log {
public:
    // An empty path logs nothing.
    explicit Frame_Log(const std::string &path);
    ~Frame_Log();
    Frame_Log(const Frame_Log &) = delete;
    Frame_Log &operator=(const Frame_Log &) = delete;

    bool ok() const { return path_empty_ || file_ != nullptr; }
    void line(const char *text);
    void received(std::uint8_t cmd, std::uint8_t len, std::uint8_t data0, std::uint8_t data1);

private:
    bool path_empty_;
    std::FILE *file_ = nullptr;
};
