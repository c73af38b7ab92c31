#include "Evaluation/Interrupt_Watch.h"

#include <QtGlobal>

#include <atomic>
#include <csignal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <QMetaObject>
#include <QPointer>
#endif

namespace {
const int WATCHED[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

std::atomic<int> last_signal{0};

#ifdef Q_OS_UNIX
// Qt's own recipe for Unix signals: the handler only writes a byte to a
// socket pair, and the event loop reads it.
int wake_fds[2] = {-1, -1};

extern "C" void On_Signal(int number) {
    last_signal.store(number);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wake_fds[0], &byte, 1);
}
#else
// Elsewhere the handler runs on a thread of its own and may post an event.
QPointer<Interrupt_Watch> active_watch;

extern "C" void On_Signal(int number) {
    last_signal.store(number);
    std::signal(number, On_Signal);
    if (Interrupt_Watch *watch = active_watch.data()) {
        QMetaObject::invokeMethod(watch, &Interrupt_Watch::Deliver, Qt::QueuedConnection);
    }
}
#endif
} // namespace

Interrupt_Watch::Interrupt_Watch(QObject *parent)
    : QObject(parent) {
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wake_fds) != 0) {
        return;
    }
    // With a standard stream closed, the pair would get its number, and what
    // the program writes there would look like a signal. Above 2 it is safe,
    // and no program started from here inherits it.
    for (int &fd : wake_fds) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (moved >= 0) {
            ::close(fd);
            fd = moved;
        }
    }
    notifier_ = new QSocketNotifier(wake_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(wake_fds[1], &byte, 1);
        Deliver();
    });
    struct sigaction action = {};
    action.sa_handler = On_Signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : WATCHED) {
        sigaction(number, &action, nullptr);
    }
#else
    active_watch = this;
    for (const int number : WATCHED) {
        std::signal(number, On_Signal);
    }
#endif
}

Interrupt_Watch::~Interrupt_Watch() {
    for (const int number : WATCHED) {
        std::signal(number, SIG_DFL);
    }
#ifdef Q_OS_UNIX
    delete notifier_;
    for (int &fd : wake_fds) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
#endif
}

void Interrupt_Watch::Deliver() {
    signal_number_ = last_signal.load();
    emit interrupted(signal_number_);
}
