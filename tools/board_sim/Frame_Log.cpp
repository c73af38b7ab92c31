/*
 * Appends event lines to an optional log file and flushes each one, so a script reading alongside
 * sees it at once. A path that cannot be opened is reported on standard error, and later lines are
 * then skipped without notice.
 */
#include "Frame_Log.h"

Frame_Log::Frame_Log(const std::string &path)
    : path_empty_(path.empty()) {
    if (!path_empty_) {
        file_ = std::fopen(path.c_str(), "a");
        if (file_ == nullptr) {
            std::perror(path.c_str());
        }
    }
}

Frame_Log::~Frame_Log() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void Frame_Log::line(const char *text) {
    if (file_ != nullptr) {
        std::fprintf(file_, "%s\n", text);
        std::fflush(file_);
    }
}

void Frame_Log::received(std::uint8_t cmd, std::uint8_t len, std::uint8_t data0,
                         std::uint8_t data1) {
    // The longest text, with all four values at 255, is 38 characters, well inside the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "RX cmd=%u len=%u data0=%u data1=%u", unsigned{cmd},
                  unsigned{len}, unsigned{data0}, unsigned{data1});
    line(text);
}
