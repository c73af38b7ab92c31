// kolvane-ppc: the command-line companion of Kolvane PPC Control.

#include "CLI/Cli_App.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <csignal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

int main(int argc, char *argv[]) {
#ifdef Q_OS_UNIX
    // A standard stream closed by the caller would be taken by the next file
    // the program opens, and results written "to standard output" would go
    // there. Held by /dev/null, read-only, every such write fails instead.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            ::open("/dev/null", O_RDONLY);
        }
    }
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolvane-ppc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    // The device link's own diagnostics are for its developers; a script gets
    // one line per failure. QT_LOGGING_RULES in the environment still wins.
    QLoggingCategory::setFilterRules(
        QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
#ifdef SIGPIPE
    // A reader that went away is a failed write with its own status, not a
    // silent death after a success line.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    Cli_App cli;
    return cli.Run(QCoreApplication::arguments());
}
