#pragma once

// A real "file too large" (EFBIG) without root: the process's file size
// limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so that a write past the limit
// fails instead of ending the process. Limited_Process puts it on a child;
// File_Size_Limit on this process while it lives.

#include <QProcess>

#include <csignal>

#include <sys/resource.h>

namespace file_size_limit {

inline bool Set(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace file_size_limit

// A child process that may write no file beyond bytes.
class Limited_Process : public QProcess {
public:
    explicit Limited_Process(rlim_t bytes)
        : bytes_(bytes) {}

protected:
    // Runs in the child between fork and exec: only calls that are safe there.
    void setupChildProcess() override { file_size_limit::Set(bytes_); }

private:
    rlim_t bytes_;
};

// This process may write no file beyond bytes until it goes.
class File_Size_Limit {
public:
    explicit File_Size_Limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        set_ = file_size_limit::Set(bytes);
    }
    ~File_Size_Limit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    File_Size_Limit(const File_Size_Limit &) = delete;
    File_Size_Limit &operator=(const File_Size_Limit &) = delete;
    bool ok() const { return set_; }

private:
    struct rlimit before_ = {};
    bool set_ = false;
};
