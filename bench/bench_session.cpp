// Times 100 PPC writes through one kolvane-ppc session against the board
// simulator paced at 115200 baud, from the first command written to the last
// answer read, beside the floor of 100 raw write-and-read round trips on the
// same pseudo-terminal.
//
//   bench_session [--runs N]
//
// The session is driven as a script that pipes its commands drives it: all
// written at once and the answers read as they come ("all at once", the
// target); and, for comparison, a command, then its answer ("one by one"),
// where each answer waits its quiet time before it is confirmed. The
// session is opened with
// --settle 0: the simulator does not restart when its port opens, and the
// one settle of a real board comes on top, once per session.

#include "Cli_Run.h"
#include "FakeBoard.h"
#include "Raw_Round_Trips.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WRITES = 100;
constexpr int PACED_BAUD = 115200;
constexpr double TARGET_RATIO = 1.1;

[[noreturn]] void Fail(const char *what) {
    std::fprintf(stderr, "bench_session: %s\n", what);
    std::exit(1);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The simulator drops what waits in the terminal when it sees a client go;
// the next client waits for that.
void Wait_Until_Closed(const cli_run::Simulator &sim, int closed_before) {
    QElapsedTimer clock;
    clock.start();
    while (sim.Frame_Log().count("CLOSED") <= closed_before) {
        if (clock.elapsed() > 10000) {
            Fail("the board simulator did not see the port close");
        }
        usleep(1000);
    }
}

// The floor: write a PPC frame, read its two answers, WRITES times.
double Raw_Loop(const cli_run::Simulator &sim) {
    const int closed = sim.Frame_Log().count("CLOSED");
    const char *error = nullptr;
    const std::optional<double> seconds = Raw_Round_Trips(sim.path, WRITES, &error);
    if (!seconds) {
        Fail(error);
    }
    Wait_Until_Closed(sim, closed);
    return *seconds;
}

QByteArray Read_Answer(QProcess &session) {
    while (!session.canReadLine()) {
        if (!session.waitForReadyRead(10000)) {
            Fail("the session gave no answer");
        }
    }
    const QByteArray line = session.readLine();
    if (!line.startsWith("{\"command\":\"write\",") || line.contains("\"status\"")) {
        Fail("the session answered with a failure");
    }
    return line;
}

struct Session_Times {
    double one_by_one;
    double all_at_once;
};

// One session: a first command that shows it is ready, then the writes one
// by one, then all at once.
Session_Times Session(const cli_run::Simulator &sim) {
    const int closed = sim.Frame_Log().count("CLOSED");
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    session.start(
        cli_run::Build_Path("kolvane-ppc"),
        {"session", "--port", sim.path, "--baud", QString::number(PACED_BAUD), "--settle", "0"});
    session.write("write --code 255\n");
    Read_Answer(session);

    QElapsedTimer clock;
    clock.start();
    for (int code = 0; code < WRITES; ++code) {
        session.write(QByteArray("write --code ") + QByteArray::number(code) + '\n');
        Read_Answer(session);
    }
    const double one_by_one = clock.nsecsElapsed() / 1e9;

    QByteArray commands;
    for (int code = 0; code < WRITES; ++code) {
        commands += QByteArray("write --code ") + QByteArray::number(code) + '\n';
    }
    clock.restart();
    session.write(commands);
    for (int code = 0; code < WRITES; ++code) {
        Read_Answer(session);
    }
    const double all_at_once = clock.nsecsElapsed() / 1e9;

    session.write("quit\n");
    session.closeWriteChannel();
    if (!session.waitForFinished(10000) || session.exitCode() != 0) {
        Fail("the session did not end with status 0");
    }
    Wait_Until_Closed(sim, closed);
    return {one_by_one, all_at_once};
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--runs"));
    if (at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args.at(at + 1).toInt());
    }
    cli_run::Simulator sim({"--baud", QString::number(PACED_BAUD)});
    if (sim.path.isEmpty()) {
        Fail("the board simulator did not start; build kolvane-board-sim and kolvane-ppc first");
    }
    std::vector<double> raw;
    std::vector<double> one_by_one;
    std::vector<double> all_at_once;
    for (int run = 0; run < runs; ++run) {
        raw.push_back(Raw_Loop(sim));
        const Session_Times times = Session(sim);
        one_by_one.push_back(times.one_by_one);
        all_at_once.push_back(times.all_at_once);
    }
    const double floor = Median(raw);
    const double wire = WRITES * 30 * 10.0 / PACED_BAUD;
    std::printf("\n%d PPC writes at %d baud, median of %d runs (settle 0)\n\n", WRITES, PACED_BAUD,
                runs);
    std::printf("%-34s %10s %8s\n", "", "seconds", "ratio");
    std::printf("%-34s %10.3f %8s\n", "raw write-and-read loop", floor, "1.00");
    // Written all at once, each write's answer is confirmed by the next
    // one's; one by one, each waits its quiet time (5 ms) before it is
    // printed, since nothing later can confirm it sooner.
    const double ratio = Median(all_at_once) / floor;
    std::printf("%-34s %10.3f %8.2f\n", "session, one by one (quiet time)", Median(one_by_one),
                Median(one_by_one) / floor);
    std::printf("%-34s %10.3f %8.2f  (target <= %.2f: %s)\n", "session, all at once",
                Median(all_at_once), ratio, TARGET_RATIO, ratio <= TARGET_RATIO ? "yes" : "NO");
    std::printf("\nwire time: %d x 30 bytes x 10 bits = %.3f s; a real board adds one settle "
                "(2 s by default) per session\n",
                WRITES, wire);
    return ratio <= TARGET_RATIO ? 0 : 2;
}
