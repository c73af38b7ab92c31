// The command-line companion kolvane-ppc, run as a program against the board
// simulator kolvane-board-sim, both from the build folder.

#include "APP/PPC_Calculator.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <bitset>

namespace {

constexpr int wait_ms = 60000;

QString Build_Path(const QString &program) {
    return qEnvironmentVariable("KOLVANE_BUILD_DIR",
                                QCoreApplication::applicationDirPath() + "/..") +
           "/" + program;
}

// One simulator process with a frame log; stopped with the test.
class Simulator {
public:
    explicit Simulator(QStringList arguments = {}) {
        arguments << "--frame-log" << dir.filePath("frames");
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(Build_Path("kolvane-board-sim"), arguments);
        QDeadlineTimer deadline(wait_ms);
        while (!process.canReadLine() && process.waitForReadyRead(deadline.remainingTime())) {
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~Simulator() {
        process.terminate();
        process.waitForFinished(wait_ms);
    }
    // The codes of the PPC writes the simulator received, in order.
    QList<int> Ppc_Writes() const {
        QFile file(dir.filePath("frames"));
        QList<int> codes;
        if (!file.open(QIODevice::ReadOnly)) {
            return codes;
        }
        const QRegularExpression write("^RX cmd=15 len=2 data0=0 data1=(\\d+)$");
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QRegularExpressionMatch match = write.match(QString::fromUtf8(line));
            if (match.hasMatch()) {
                codes << match.captured(1).toInt();
            }
        }
        return codes;
    }

    QTemporaryDir dir;
    QProcess process;
    QString path;
};

struct Run_Result {
    int exit_code = -1;
    QString out;
    QStringList err_lines;
    qint64 ms = 0;
};

Run_Result Run(const QStringList &arguments, const QProcessEnvironment &env = {}) {
    QProcess cli;
    if (!env.isEmpty()) {
        cli.setProcessEnvironment(env);
    }
    // Never prompts: nothing ever comes on standard input.
    cli.setInputChannelMode(QProcess::ManagedInputChannel);
    QElapsedTimer clock;
    clock.start();
    cli.start(Build_Path("kolvane-ppc"), arguments);
    cli.closeWriteChannel();
    Run_Result result;
    if (!cli.waitForFinished(wait_ms) || cli.exitStatus() != QProcess::NormalExit) {
        cli.kill();
        cli.waitForFinished();
        return result;
    }
    result.ms = clock.elapsed();
    result.exit_code = cli.exitCode();
    result.out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    result.err_lines =
        QString::fromLocal8Bit(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return result;
}

// The simulator's documented answer to a PPC write, as a CSV row without the
// round trip: code, VOUT1 at 24 V, ACK, parity, manual data, address, auto CRC, error.
QString Expected_Row(int code) {
    return QStringLiteral("%1,%2,1,%3,%1,%4,%5,0")
        .arg(code)
        .arg(PPC_Calculator::Compute_VOUT(24.0, code))
        .arg(std::bitset<8>(code).count() & 1)
        .arg(code >> 5)
        .arg(code & 0x1F);
}

const QString HEADER =
    QStringLiteral("code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms");
const QRegularExpression
    SUMMARY("^(\\d+) codes answered in \\d+\\.\\d{3} s, (\\d+) without ACK; round trip median "
            "\\d+\\.\\d\\d ms, slowest \\d+\\.\\d\\d ms\\.$");

} // namespace

class tst_cli : public QObject {
    Q_OBJECT
private slots:
    void help_data();
    void help();
    void bad_usage_data();
    void bad_usage();
    void ports();
    void version();
    void write_data();
    void write();
    void sweep_data();
    void sweep();
    void error_answer_data();
    void error_answer();
    void silent_board_data();
    void silent_board();
    void missing_port_data();
    void missing_port();
    void lost_port();
};

void tst_cli::help_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("whole") << QStringList{"--help"}
                           << QStringList{"ports", "version", "write", "sweep", "Exit status"};
    QTest::newRow("ports") << QStringList{"ports", "--help"}
                           << QStringList{"Usage: kolvane-ppc ports", "--help"};
    QTest::newRow("version") << QStringList{"version", "--help"}
                             << QStringList{"Usage: kolvane-ppc version --port P", "--baud",
                                            "--timeout"};
    QTest::newRow("write") << QStringList{"write", "--help"}
                           << QStringList{"Usage: kolvane-ppc write", "--code", "--vout",
                                          "--full-scale", "--timeout"};
    QTest::newRow("sweep")
        << QStringList{"sweep", "--help"}
        << QStringList{
               "Usage: kolvane-ppc sweep", "--from", "--to", "--csv", "--baud", "--timeout"};
}

void tst_cli::help() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    const Run_Result result = Run(arguments);
    QCOMPARE(result.exit_code, 0);
    QVERIFY(result.err_lines.isEmpty());
    for (const QString &text : expected) {
        QVERIFY2(result.out.contains(text), qPrintable(text + " missing in:\n" + result.out));
    }
}

void tst_cli::bad_usage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("no command") << QStringList{} << "no command";
    QTest::newRow("unknown command") << QStringList{"reboot"} << "unknown command";
    QTest::newRow("unknown option") << QStringList{"ports", "--colour"} << "colour";
    QTest::newRow("stray argument")
        << QStringList{"version", "--port", "/dev/null", "now"} << "unexpected argument";
    QTest::newRow("no port") << QStringList{"version"} << "--port";
    QTest::newRow("code and vout")
        << QStringList{"write", "--port", "/dev/null", "--code", "1", "--vout", "3"}
        << "either --code or --vout";
    QTest::newRow("neither code nor vout")
        << QStringList{"write", "--port", "/dev/null"} << "either --code or --vout";
    QTest::newRow("code too big") << QStringList{"write", "--port", "/dev/null", "--code", "256"}
                                  << "--code";
    QTest::newRow("vout above full scale")
        << QStringList{"write", "--port", "/dev/null", "--vout", "13", "--full-scale", "12"}
        << "--vout";
    QTest::newRow("full scale out of range")
        << QStringList{"write", "--port", "/dev/null", "--code", "1", "--full-scale", "31"}
        << "--full-scale";
    QTest::newRow("range backwards")
        << QStringList{"sweep", "--port", "/dev/null", "--from", "10", "--to", "5"} << "--to";
    QTest::newRow("timeout not a number")
        << QStringList{"sweep", "--port", "/dev/null", "--timeout", "soon"} << "--timeout";
    QTest::newRow("baud not a number")
        << QStringList{"version", "--port", "/dev/null", "--baud", "fast"} << "--baud";
    QTest::newRow("csv not writable")
        << QStringList{"sweep", "--port", "/dev/null", "--csv", "/nonexistent-dir/out.csv"}
        << "/nonexistent-dir/out.csv";
}

// Rejected before any port is opened: /dev/null would not even be a port.
void tst_cli::bad_usage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const Run_Result result = Run(arguments);
    QCOMPARE(result.exit_code, 2);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().startsWith("kolvane-ppc: "),
             qPrintable(result.err_lines.first()));
    QVERIFY2(result.err_lines.first().contains(complaint), qPrintable(result.err_lines.first()));
    QVERIFY(result.out.isEmpty());
}

void tst_cli::ports() {
    Simulator sim;
    QVERIFY(sim.path.startsWith("/dev/"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KOLVANE_EXTRA_PORTS", sim.path);
    const Run_Result result = Run({"ports"}, env);
    QCOMPARE(result.exit_code, 0);
    QVERIFY(result.err_lines.isEmpty());
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains(sim.path + "\tExtra port"));
    for (const QString &line : lines) {
        QCOMPARE(line.count('\t'), 1);
    }
}

void tst_cli::version() {
    Simulator sim({"--version-fw", "4.5.16"});
    const Run_Result result = Run({"version", "--port", sim.path});
    QCOMPARE(result.exit_code, 0);
    QCOMPARE(result.out, QString("4.5.16\n"));
    QVERIFY(result.err_lines.isEmpty());
}

void tst_cli::write_data() {
    QTest::addColumn<QStringList>("how");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("vout1");
    QTest::newRow("code") << QStringList{"--code", "17"} << 17 << "1.714";
    // 12 V of 24 V: 12 * 252 / 24 - 1 = 125, as the calculator computes it.
    QTest::newRow("vout") << QStringList{"--vout", "12"} << 125 << "12.000";
    QTest::newRow("vout at full scale 5")
        << QStringList{"--vout", "2.5", "--full-scale", "5"} << 125 << "2.500";
}

void tst_cli::write() {
    QFETCH(QStringList, how);
    QFETCH(int, code);
    QFETCH(QString, vout1);
    Simulator sim;
    const Run_Result result = Run(QStringList{"write", "--port", sim.path} + how);
    QCOMPARE(result.exit_code, 0);
    QVERIFY(result.err_lines.isEmpty());
    QCOMPARE(result.out, QString("code=%1 vout1=%2 ack=1 parity=%3 manual_data=%1 address=%4 "
                                 "auto_crc=%5\n")
                             .arg(code)
                             .arg(vout1)
                             .arg(std::bitset<8>(code).count() & 1)
                             .arg(code >> 5)
                             .arg(code & 0x1F));
    QCOMPARE(sim.Ppc_Writes(), QList<int>{code});
}

void tst_cli::sweep_data() {
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<bool>("to_file");
    QTest::addColumn<QStringList>("sim_options");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("all codes to a file") << QStringList{} << true << QStringList{} << 0 << 255;
    QTest::newRow("all codes to standard output, answers 17 first")
        << QStringList{} << false << QStringList{"--order", "17,16"} << 0 << 255;
    QTest::newRow("part, paced at 115200 baud")
        << QStringList{"--from", "250", "--to", "255"} << true << QStringList{"--baud", "115200"}
        << 250 << 255;
    QTest::newRow("one code") << QStringList{"--from", "7", "--to", "7"} << false << QStringList{}
                              << 7 << 7;
}

void tst_cli::sweep() {
    QFETCH(QStringList, range);
    QFETCH(bool, to_file);
    QFETCH(QStringList, sim_options);
    QFETCH(int, first);
    QFETCH(int, last);
    Simulator sim(sim_options);
    QTemporaryDir dir;
    const QString csv_path = dir.filePath("sweep.csv");
    QStringList arguments = QStringList{"sweep", "--port", sim.path} + range;
    if (to_file) {
        arguments << "--csv" << csv_path;
    }
    const Run_Result result = Run(arguments);
    QCOMPARE(result.exit_code, 0);

    QString csv = result.out;
    if (to_file) {
        QVERIFY(result.out.isEmpty());
        QFile file(csv_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        csv = QString::fromUtf8(file.readAll());
    }
    const QStringList rows = csv.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 1 + last - first + 1);
    QCOMPARE(rows.first(), HEADER);
    for (int code = first; code <= last; ++code) {
        const QString row = rows.at(1 + code - first);
        const int cut = row.lastIndexOf(',');
        QCOMPARE(row.left(cut), Expected_Row(code));
        bool ok = false;
        const double round_trip = row.mid(cut + 1).toDouble(&ok);
        QVERIFY(ok && round_trip > 0);
    }
    // Every code once, in order, each sent only once.
    QList<int> expected_writes;
    for (int code = first; code <= last; ++code) {
        expected_writes << code;
    }
    QCOMPARE(sim.Ppc_Writes(), expected_writes);

    QCOMPARE(result.err_lines.size(), 1);
    const QRegularExpressionMatch summary = SUMMARY.match(result.err_lines.first());
    QVERIFY2(summary.hasMatch(), qPrintable(result.err_lines.first()));
    QCOMPARE(summary.captured(1).toInt(), last - first + 1);
    QCOMPARE(summary.captured(2).toInt(), 0);
}

void tst_cli::error_answer_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("csv");
    QTest::newRow("write") << QStringList{"write", "--code", "9"}
                           << "kolvane-ppc: PPC code 9: the board answered with error 0x2a."
                           << QString();
    QTest::newRow("sweep") << QStringList{"sweep", "--from", "3"}
                           << "kolvane-ppc: PPC code 3: the board answered with error 0x2a; "
                              "sweep stopped."
                           << HEADER + "\n3," + PPC_Calculator::Compute_VOUT(24.0, 3) + ",,,,,,42,";
}

void tst_cli::error_answer() {
    QFETCH(QStringList, command);
    QFETCH(QString, line);
    QFETCH(QString, csv);
    Simulator sim({"--error-byte", "42"});
    const Run_Result result = Run(command + QStringList{"--port", sim.path});
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(result.err_lines, QStringList{line});
    // The sweep keeps what it has: the error answer itself, with its round trip.
    QVERIFY2(result.out.startsWith(csv), qPrintable(result.out));
    QCOMPARE(sim.Ppc_Writes().size(), 1);
}

void tst_cli::silent_board_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("line");
    QTest::newRow("version") << QStringList{"version"}
                             << "No answer to the firmware version request within 1 s.";
    QTest::newRow("write") << QStringList{"write", "--code", "200"}
                           << "No answer to PPC code 200 within 1 s.";
    QTest::newRow("sweep") << QStringList{"sweep"}
                           << "No answer to PPC code 0 within 1 s; sweep stopped.";
    QTest::newRow("sweep, shorter limit") << QStringList{"sweep", "--timeout", "0.25"}
                                          << "No answer to PPC code 0 within 0.25 s; sweep "
                                             "stopped.";
}

void tst_cli::silent_board() {
    QFETCH(QStringList, command);
    QFETCH(QString, line);
    Simulator sim({"--silent"});
    const Run_Result result = Run(command + QStringList{"--port", sim.path});
    QCOMPARE(result.exit_code, 3);
    QCOMPARE(result.err_lines, QStringList{"kolvane-ppc: " + line});
    // The board settles for 2 s after the port opens; then the limit runs.
    // The bound only shows that the program gives up instead of waiting.
    QVERIFY2(result.ms < 20000, qPrintable(QString::number(result.ms)));
}

void tst_cli::missing_port_data() {
    QTest::addColumn<QStringList>("command");
    QTest::newRow("version") << QStringList{"version"};
    QTest::newRow("write") << QStringList{"write", "--code", "1"};
    QTest::newRow("sweep") << QStringList{"sweep"};
}

void tst_cli::missing_port() {
    QFETCH(QStringList, command);
    const QString port = "/dev/kolvane-no-such-port";
    const Run_Result result = Run(command + QStringList{"--port", port});
    QCOMPARE(result.exit_code, 4);
    QCOMPARE(result.err_lines.size(), 1);
    QCOMPARE(result.err_lines.first(), "kolvane-ppc: cannot open port " + port + ": " + port +
                                           " is no longer there: is the board plugged in?");
    QVERIFY(result.out.isEmpty());
}

// The board goes away in the middle of a sweep: the sweep ends at once, not
// at its time limit, with what it had.
void tst_cli::lost_port() {
    // Answers codes 0 to 3 and hangs up on the fifth frame, code 4.
    Simulator sim({"--hangup-after", "5"});
    const Run_Result sweep = Run({"sweep", "--port", sim.path, "--timeout", "30"});
    QCOMPARE(sweep.exit_code, 4);
    QCOMPARE(sweep.err_lines, QStringList{"kolvane-ppc: the port was lost"});
    QVERIFY2(sweep.ms < 25000, qPrintable(QString::number(sweep.ms)));
    const QStringList rows = sweep.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 1 + 4);
    for (int code = 0; code < 4; ++code) {
        QVERIFY(rows.at(1 + code).startsWith(Expected_Row(code)));
    }
}

QTEST_GUILESS_MAIN(tst_cli)
#include "tst_cli.moc"
