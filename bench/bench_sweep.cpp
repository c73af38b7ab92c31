// Times a full 256-code sweep through the real main window, and one through
// the command-line companion kolvane-ppc, against the board simulator, beside
// the floor of a raw write-and-read loop on the same pseudo-terminal, and
// measures the CPU the program uses while a sweep waits for a board that
// never answers.
//
//   bench_sweep [--runs N]
//
// The simulator and the companion are KOLVANE_BUILD_DIR/kolvane-board-sim and
// kolvane-ppc, or the same names in the folder above this program's.

#include "FakeBoard.h"
#include "Raw_Round_Trips.h"
#include "MainWindow_Form.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/TextEdit_Class.h"
#include "APP/Log_Box.h"
#include "APP/MainWindow_Designer.h"
#include "APP/PortWindow_Form.h"
#include "APP/Results_Window.h"
#include "PHY/Peripheral/UART_Class.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int CODES = 256;
constexpr int PACED_BAUD = 115200;

double Cpu_Seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

[[noreturn]] void Fail(const char *what) {
    std::fprintf(stderr, "bench_sweep: %s\n", what);
    std::exit(1);
}

QString Build_Path(const char *program) {
    const QString build_dir = qEnvironmentVariable("KOLVANE_BUILD_DIR");
    const QString dir =
        build_dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : build_dir;
    return QDir::cleanPath(dir + "/" + program);
}

QString Simulator_Path() {
    return Build_Path("kolvane-board-sim");
}

bool Wait_For(const std::function<bool()> &condition, int ms = 10000) {
    return QTest::qWaitFor(condition, ms);
}

// One simulator process; its first line of output is the terminal's path.
class Simulator {
public:
    explicit Simulator(QStringList arguments) {
        arguments << QStringLiteral("--frame-log") << log_dir.filePath(QStringLiteral("frames"));
        process.start(Simulator_Path(), arguments);
        if (!process.waitForStarted(5000)) {
            Fail("the board simulator did not start");
        }
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(5000)) {
                Fail("the board simulator printed no terminal path");
            }
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~Simulator() {
        process.terminate();
        process.waitForFinished(5000);
    }

    // The simulator drops what is waiting in the terminal when it sees a
    // client go; a client that opens before then could lose its first frame.
    void Wait_Until_Closed() {
        if (!Wait_For([this] { return Log().count(QStringLiteral("CLOSED")) > closed_seen; })) {
            Fail("the board simulator did not see the port close");
        }
        ++closed_seen;
    }

    QString path;

private:
    QString Log() const {
        QFile file(log_dir.filePath(QStringLiteral("frames")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir log_dir;
    QProcess process;
    int closed_seen = 0;
};

// The floor: write a PPC frame, read its two answers, 256 times.
double Raw_Loop(Simulator &sim) {
    const char *error = nullptr;
    const std::optional<double> seconds = Raw_Round_Trips(sim.path, CODES, &error);
    if (!seconds) {
        Fail(error);
    }
    sim.Wait_Until_Closed();
    return *seconds;
}

PortWindow_Form *Port_Window() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<PortWindow_Form *>(widget);
        if (window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Connects as the user does: connect button, port list, Connect.
void Connect(MainWindow_Form &mw, const QString &path) {
    qputenv("KOLVANE_EXTRA_PORTS", path.toLocal8Bit());
    QTest::mouseClick(mw.ui_main->connect_button, Qt::LeftButton);
    PortWindow_Form *window = Port_Window();
    if (!window) {
        Fail("no port window");
    }
    ComboBoxClass *list = window->ui_port->port_combobox;
    // The list opens once its ports are listed.
    list->showPopup();
    if (!QTest::qWaitFor([list] { return list->view()->isVisible(); }, 5000)) {
        Fail("port list did not open");
    }
    list->hidePopup();
    list->setCurrentIndex(list->findText(path));
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
}

struct Sweep_Figures {
    double seconds;
    double cpu_share; // of one core
};

// Runs the event loop from a click on the sweep button until the sweep has
// ended, which brings the sweep button back.
class Sweep_End : public QObject {
public:
    explicit Sweep_End(QWidget *sweep_button)
        : button_(sweep_button) {
        button_->installEventFilter(this);
    }
    ~Sweep_End() override { button_->removeEventFilter(this); }
    void Click_And_Wait() {
        QTest::mouseClick(button_, Qt::LeftButton);
        if (!button_->isVisibleTo(button_->window())) {
            loop_.exec();
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // Sent also while the window is not shown.
        if (event->type() == QEvent::ShowToParent) {
            loop_.quit();
        }
        return false;
    }

private:
    QWidget *button_;
    QEventLoop loop_;
};

Sweep_Figures Gui_Sweep(MainWindow_Form &mw) {
    mw.Log().Flush();
    const int done_before =
        mw.ui_main->logbox_textedit->toPlainText().count(QStringLiteral("Sweep Done!"));
    Sweep_End end(mw.ui_main->sweep_button);
    const double cpu = Cpu_Seconds();
    QElapsedTimer clock;
    clock.start();
    end.Click_And_Wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu_used = Cpu_Seconds() - cpu;
    // The code from before the sweep goes back to the chip; not timed.
    if (!QTest::qWaitFor([&mw] { return !mw.Session().Busy(); }, 5000)) {
        Fail("the code from before the sweep was not written back");
    }
    mw.Log().Flush();
    if (mw.ui_main->logbox_textedit->toPlainText().count(QStringLiteral("Sweep Done!")) !=
        done_before + 1) {
        Fail("the sweep did not end with \"Sweep Done!\"");
    }
    return {seconds, cpu_used / seconds};
}

// One run of "kolvane-ppc sweep": the sweep's own time from its first write
// to its last answer, which its summary line gives. The program's start and
// the 2 s the port is given to settle after opening are not part of it.
double Cli_Sweep(Simulator &sim) {
    QProcess cli;
    cli.start(Build_Path("kolvane-ppc"),
              {QStringLiteral("sweep"), QStringLiteral("--port"), sim.path, QStringLiteral("--csv"),
               QStringLiteral("/dev/null")});
    if (!cli.waitForFinished(60000) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0) {
        Fail("kolvane-ppc sweep failed");
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^kolvane-ppc: 256 codes answered in (\\d+\\.\\d+) s"))
            .match(QString::fromLocal8Bit(cli.readAllStandardError()));
    if (!match.hasMatch()) {
        Fail("kolvane-ppc sweep printed no summary");
    }
    sim.Wait_Until_Closed();
    return match.captured(1).toDouble();
}

struct Row {
    const char *name;
    double raw;
    double gui;
    double cpu_share;
    double target_ratio;
};

// target_ratio 0: a row for comparison only. A window that is not shown lays
// out and paints nothing, which shows what the log box costs per answer.
// The raw loop and the window's sweep take turns on one simulator, so that
// both see the same load of the machine: the window connects for each
// sweep and lets the port go for the raw loop. With results_open the
// results window is open and fills as the sweep runs.
Row Measure(const char *name, int baud, int runs, double target_ratio, bool shown = true,
            bool results_open = false) {
    Simulator sim({QStringLiteral("--baud"), QString::number(baud)});
    std::vector<double> raw_times;
    std::vector<double> gui_times;
    std::vector<double> cpu_shares;
    MainWindow_Form mw;
    if (shown) {
        mw.show();
    }
    if (results_open) {
        mw.Show_Results();
    }
    for (int run = 0; run < runs; ++run) {
        raw_times.push_back(Raw_Loop(sim));
        Connect(mw, sim.path);
        if (!Wait_For([&] { return mw.ui_main->version_label->text().startsWith("FW version"); })) {
            Fail("no firmware version from the simulator");
        }
        const Sweep_Figures figures = Gui_Sweep(mw);
        gui_times.push_back(figures.seconds);
        cpu_shares.push_back(figures.cpu_share);
        QTest::mouseClick(mw.ui_main->disconnect_button, Qt::LeftButton);
        // The window says it is disconnected once the port is really closed.
        if (!Wait_For(
                [&] { return !mw.ui_main->version_label->text().startsWith("FW version"); })) {
            Fail("the window did not say it was disconnected");
        }
        sim.Wait_Until_Closed();
    }
    mw.close();
    return {name, Median(raw_times), Median(gui_times), Median(cpu_shares), target_ratio};
}

// Raw loop and companion's sweep, alternating on one simulator.
Row Measure_Cli(const char *name, int baud, int runs, double target_ratio) {
    Simulator sim({QStringLiteral("--baud"), QString::number(baud)});
    std::vector<double> raw_times;
    std::vector<double> cli_times;
    for (int run = 0; run < runs; ++run) {
        raw_times.push_back(Raw_Loop(sim));
        cli_times.push_back(Cli_Sweep(sim));
    }
    return {name, Median(raw_times), Median(cli_times), 0, target_ratio};
}

// CPU share of one core while a sweep waits for an answer that never comes,
// from 0.1 s after its start until it gives up at its 1 s limit.
double Silent_Wait_Share() {
    Simulator sim({QStringLiteral("--silent")});
    MainWindow_Form mw;
    mw.show();
    Connect(mw, sim.path);
    // A silent board never completes the version handshake, which is what
    // enables the sweep button; enable it here to start the sweep anyway.
    if (!Wait_For([&] { return !Port_Window(); })) {
        Fail("the port window did not close");
    }
    mw.ui_main->sweep_button->setEnabled(true);
    double share = -1;
    double cpu = 0;
    QElapsedTimer clock;
    QTimer::singleShot(100, &mw, [&] {
        // The sweep has written code 0 and waits for its answer.
        cpu = Cpu_Seconds();
        clock.start();
    });
    // Returns when the sweep has given up.
    Sweep_End(mw.ui_main->sweep_button).Click_And_Wait();
    if (clock.isValid()) {
        share = (Cpu_Seconds() - cpu) / (clock.nsecsElapsed() / 1e9);
    }
    mw.close();
    return share;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    int runs = 3;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--runs"));
    if (at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args.at(at + 1).toInt());
    }
    if (!QFileInfo::exists(Simulator_Path()) || !QFileInfo::exists(Build_Path("kolvane-ppc"))) {
        Fail("kolvane-board-sim or kolvane-ppc not found; build them first");
    }
    // The simulator needs no time to settle after the port opens.
    Board_Session::Set_Default_Settle_Ms(0);

    // The program takes answers faster than the line could carry them for
    // surplus ones, so every row is paced as a real line.
    const Row rows[] = {Measure("paced 115200 baud", PACED_BAUD, runs, 1.05),
                        Measure("paced, results open", PACED_BAUD, runs, 1.05, true, true),
                        Measure("paced, hidden", PACED_BAUD, runs, 0, false),
                        Measure_Cli("CLI paced 115200", PACED_BAUD, runs, 1.05)};
    const double silent_share = Silent_Wait_Share();

    const double wire = CODES * 30 * 10.0 / PACED_BAUD;
    std::printf("\nFull sweep of %d codes, median of %d runs\n\n", CODES, runs);
    std::printf("%-20s %12s %12s %8s %8s %10s %6s\n", "line", "raw loop s", "sweep s", "ratio",
                "target", "CPU/core", "ok");
    bool all_ok = true;
    for (const Row &row : rows) {
        const double ratio = row.gui / row.raw;
        if (row.target_ratio == 0) {
            std::printf("%-20s %12.3f %12.3f %8.2f %8s %9.1f%% %6s\n", row.name, row.raw, row.gui,
                        ratio, "-", row.cpu_share * 100, "-");
            continue;
        }
        const bool ok = ratio <= row.target_ratio;
        all_ok = all_ok && ok;
        std::printf("%-20s %12.3f %12.3f %8.2f %7.2fx %9.1f%% %6s\n", row.name, row.raw, row.gui,
                    ratio, row.target_ratio, row.cpu_share * 100, ok ? "yes" : "NO");
    }
    std::printf("\nwire time at %d baud: %d x 30 bytes x 10 bits = %.3f s\n", PACED_BAUD, CODES,
                wire);
    const bool silent_ok = silent_share >= 0 && silent_share < 0.02;
    all_ok = all_ok && silent_ok;
    std::printf("CPU while a sweep waits for a silent board: %.2f%% of one core (target < 2%%) "
                "%s\n",
                silent_share * 100, silent_ok ? "yes" : "NO");
    return all_ok ? 0 : 2;
}
