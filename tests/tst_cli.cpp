// The command-line companion kolvane-ppc, run as a program against the board
// simulator kolvane-board-sim, both from the build folder.

#include "Cli_Run.h"
#include "Evaluation/PPC_Calculator.h"
#include "Hex_Records.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <bitset>

using namespace cli_run;

namespace {

// The simulator's documented answer to a PPC write, as a CSV row without the
// round trip: code, VOUT1 at 24 V, ACK, parity, manual data, address, auto CRC, error.
QString Expected_Row(int code) {
    // Fields are filled from the code alone: parity is the count of set bits masked to its lowest
    // bit, address is the code's top three bits and auto CRC its low five. For code 200 (binary
    // 11001000) that gives three set bits, so parity 1, address 200 >> 5 = 6 and auto CRC 200 &
    // 0x1F = 8; the trailing 0 is the error field.
    return QStringLiteral("%1,%2,1,%3,%1,%4,%5,0")
        .arg(code)
        .arg(PPC_Calculator::Compute_VOUT(24.0, code))
        .arg(std::bitset<8>(code).count() & 1)
        .arg(code >> 5)
        .arg(code & 0x1F);
}

// A file in dir; a .hex file without given content holds a small valid image.
QString Make_File(const QTemporaryDir &dir, const QString &relative,
                  const QByteArray &content = {}) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An empty content, whether defaulted or passed, also gets the 40-byte default image, so a
    // truly empty file cannot be made here.
    const QByteArray bytes =
        content.isEmpty() ? hex_records::Image(QByteArray(40, '\x33')) : content;
    // A short write counts as failure too, and qFatal ends the whole test run rather than one
    // test, since nothing after it could use the file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A copy of the stand-in flashing program in dir, under the given name. It
// prints its arguments one a line in brackets and exits with
// KOLVANE_FAKE_FLASH_EXIT.
QString Stand_In(const QTemporaryDir &dir, const QString &name) {
    // The script is found through KOLVANE_SOURCE_DIR, so that variable must point at the source
    // tree when these tests run.
    const QString source =
        QDir(qEnvironmentVariable("KOLVANE_SOURCE_DIR")).filePath("tests/support/fake_wfsfp.sh");
    // The blank in "flash tools" makes the program path need quoting, which flash_program_ends
    // checks on the first printed line.
    const QString path = dir.filePath("flash tools/" + name);
    QDir().mkpath(QFileInfo(path).path());
    // The owner execute bit is added after copying so the script can be started as a program
    // whatever permissions the copy got.
    if (!QFile::copy(source, path) ||
        !QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner)) {
        qFatal("cannot install %s from %s", qPrintable(path), qPrintable(source));
    }
    return path;
}

// flash_with_avrdude passes neither --programmer nor --conf yet expects these two paths in the
// shown command, so the program's defaults must match them.
const QString AVRDUDE = QStringLiteral("/usr/bin/avrdude");
const QString AVRDUDE_CONF = QStringLiteral("/etc/avrdude.conf");

bool Avrdude_Installed() {
    // Both files are needed: the executable alone is not enough for the tests that skip without
    // it.
    return QFileInfo(AVRDUDE).isExecutable() && QFileInfo(AVRDUDE_CONF).isFile();
}

// Nine columns; the last, round trip, is the only one Expected_Row leaves out, because its value
// varies from run to run.
const QString HEADER =
    QStringLiteral("code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms");
// Group 1 is the number of codes answered and group 2 the number without ACK; seconds carry three
// decimals and the round trip figures two.
const QRegularExpression SUMMARY(
    "^kolvane-ppc: (\\d+) codes answered in \\d+\\.\\d{3} s, (\\d+) without ACK; round trip median "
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
    void board_of_its_own_timing_data();
    void board_of_its_own_timing();
    void flash_with_avrdude();
    void flash_bad_hex_data();
    void flash_bad_hex();
    void flash_program_ends_data();
    void flash_program_ends();
};

void tst_cli::help_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    // Each row lists texts that must appear somewhere in standard output; order and the rest of
    // the text are not checked.
    QTest::newRow("whole") << QStringList{"--help"}
                           << QStringList{"ports", "version", "write",
                                          "sweep", "flash",   "Exit status"};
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
    QTest::newRow("flash") << QStringList{"flash", "--help"}
                           << QStringList{"Usage: kolvane-ppc flash HEX --port P",
                                          "--target",
                                          "--programmer",
                                          "--conf",
                                          "--baud",
                                          "HEX"};
}

void tst_cli::help() {
    // Every help request, whole or per command, must exit 0 with nothing on standard error.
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
    // Each row names a text the single complaint line must contain, usually the option at fault.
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
    // 256 is one past the largest code, 255, used as the sweep's last code elsewhere.
    QTest::newRow("code too big") << QStringList{"write", "--port", "/dev/null", "--code", "256"}
                                  << "--code";
    QTest::newRow("vout above full scale")
        << QStringList{"write", "--port", "/dev/null", "--vout", "13", "--full-scale", "12"}
        << "--vout";
    // The code is valid here, so the complaint can only come from --full-scale.
    QTest::newRow("full scale out of range")
        << QStringList{"write", "--port", "/dev/null", "--code", "1", "--full-scale", "31"}
        << "--full-scale";
    // A range with --from above --to is blamed on --to.
    QTest::newRow("range backwards")
        << QStringList{"sweep", "--port", "/dev/null", "--from", "10", "--to", "5"} << "--to";
    QTest::newRow("timeout not a number")
        << QStringList{"sweep", "--port", "/dev/null", "--timeout", "soon"} << "--timeout";
    QTest::newRow("baud not a number")
        << QStringList{"version", "--port", "/dev/null", "--baud", "fast"} << "--baud";
    // An empty or all-blank port name is refused like a missing one, before anything is opened.
    QTest::newRow("empty port") << QStringList{"version", "--port", ""} << "--port";
    QTest::newRow("blank port") << QStringList{"version", "--port", "   "} << "--port";
    QTest::newRow("flash blank port") << QStringList{"flash", "fw.hex", "--port", " "} << "--port";
    // A hex name and a port that pass on their own, so each row built on it fails only through
    // what it adds; fw.hex need not exist.
    const QStringList flash{"flash", "fw.hex", "--port", "/dev/null"};
    QTest::newRow("flash without hex file")
        << QStringList{"flash", "--port", "/dev/null"} << "no hex file";
    // The complaint quotes the extra argument, so the expected text includes the quotation marks.
    QTest::newRow("flash two hex files") << flash + QStringList{"other.hex"} << "\"other.hex\"";
    QTest::newRow("flash without port") << QStringList{"flash", "fw.hex"} << "--port";
    QTest::newRow("flash unknown target")
        << flash + QStringList{"--target", "ATtiny85"} << "--target";
    // The programmer is judged by its file name: ATmega328P, the target when none is given, needs
    // a program called avrdude.
    QTest::newRow("programmer of another name")
        << flash + QStringList{"--programmer", "/bin/sh"} << "called avrdude";
    // The name must be avrdude exactly; a longer name beginning with it is still refused.
    QTest::newRow("programmer name with a suffix")
        << flash + QStringList{"--programmer", "/usr/bin/avrdude.sh"} << "called avrdude";
    // MerrowX takes a program called wfsfp, so avrdude is refused for it.
    QTest::newRow("avrdude for MerrowX")
        << flash + QStringList{"--target", "MerrowX", "--programmer", "/usr/bin/avrdude"}
        << "called wfsfp";
    QTest::newRow("wfsfp for ATmega328P")
        << flash + QStringList{"--programmer", "/usr/local/bin/wfsfp"} << "called avrdude";
    // The conf file's name is checked too, and any --conf is refused for MerrowX, which does not
    // use avrdude.
    QTest::newRow("conf of another name")
        << flash + QStringList{"--conf", "/etc/passwd"} << "--conf";
    QTest::newRow("conf for MerrowX")
        << flash + QStringList{"--target", "MerrowX", "--conf", "/etc/avrdude.conf"} << "--conf";
    QTest::newRow("flash baud not a number") << flash + QStringList{"--baud", "fast"} << "--baud";
}

// Rejected before any port is opened: /dev/null would not even be a port.
void tst_cli::bad_usage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const Run_Result result = Run(arguments);
    // Exit status 2 marks bad usage, apart from 1 for a failed command, 3 for no answer and 4 for
    // a port problem in the tests below.
    QCOMPARE(result.exit_code, 2);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().startsWith("kolvane-ppc: "),
             qPrintable(result.err_lines.first()));
    QVERIFY2(result.err_lines.first().contains(complaint), qPrintable(result.err_lines.first()));
    // Nothing goes to standard output, so a script reading it gets no partial result.
    QVERIFY(result.out.isEmpty());
}

void tst_cli::ports() {
    Simulator sim;
    QVERIFY(sim.path.startsWith("/dev/"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The simulator's port is added through KOLVANE_EXTRA_PORTS, so the listing can be checked for
    // a known entry.
    env.insert("KOLVANE_EXTRA_PORTS", sim.path);
    const Run_Result result = Run({"ports"}, env);
    QCOMPARE(result.exit_code, 0);
    QVERIFY(result.err_lines.isEmpty());
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    // Each line is the port path, one tab, then its description; the added port is described as
    // "Extra port".
    QVERIFY(lines.contains(sim.path + "\tExtra port"));
    for (const QString &line : lines) {
        // Exactly one tab per line keeps every line split into two fields.
        QCOMPARE(line.count('\t'), 1);
    }
}

void tst_cli::version() {
    // The simulator is told which firmware version to report, so the output can be compared
    // exactly.
    Simulator sim({"--version-fw", "4.5.16"});
    const Run_Result result = Run({"version", "--port", sim.path});
    QCOMPARE(result.exit_code, 0);
    // The version alone and a newline, nothing else.
    QCOMPARE(result.out, QString("4.5.16\n"));
    QVERIFY(result.err_lines.isEmpty());
}

void tst_cli::write_data() {
    QTest::addColumn<QStringList>("how");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("vout1");
    // For code 17 the answer shows parity 0 (binary 10001 has two set bits), address 0 and auto
    // CRC 17.
    QTest::newRow("code") << QStringList{"--code", "17"} << 17 << "1.714";
    // 12 V of 24 V: 12 * 252 / 24 - 1 = 125, as the calculator computes it.
    QTest::newRow("vout") << QStringList{"--vout", "12"} << 125 << "12.000";
    // 2.5 V of 5 V is the same fraction as 12 V of 24 V, so the code is again 125, and vout1 is
    // shown at the given full scale.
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
    // For code 125 (binary 1111101, six set bits) the line must read parity=0 address=3
    // auto_crc=29, since 125 >> 5 = 3 and 125 & 0x1F = 29.
    QCOMPARE(result.out, QString("code=%1 vout1=%2 ack=1 parity=%3 manual_data=%1 address=%4 "
                                 "auto_crc=%5\n")
                             .arg(code)
                             .arg(vout1)
                             .arg(std::bitset<8>(code).count() & 1)
                             .arg(code >> 5)
                             .arg(code & 0x1F));
    // Exactly one write of the code reached the simulator: no repeat after a good answer.
    QCOMPARE(sim.Ppc_Writes(), QList<int>{code});
}

void tst_cli::sweep_data() {
    QTest::addColumn<QStringList>("range");
    QTest::addColumn<bool>("to_file");
    QTest::addColumn<QStringList>("sim_options");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // No range means codes 0 through 255.
    QTest::newRow("all codes to a file") << QStringList{} << true << QStringList{} << 0 << 255;
    QTest::newRow("all codes to standard output, answers 17 first")
        << QStringList{} << false << QStringList{"--order", "17,16"} << 0 << 255;
    QTest::newRow("part, paced at 115200 baud")
        << QStringList{"--from", "250", "--to", "255"} << true << QStringList{"--baud", "115200"}
        << 250 << 255;
    // A range of a single code is allowed; --from equal to --to is not backwards.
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
    // The CSV file goes in a temporary folder, removed when the test ends.
    const QString csv_path = dir.filePath("sweep.csv");
    QStringList arguments = QStringList{"sweep", "--port", sim.path} + range;
    if (to_file) {
        arguments << "--csv" << csv_path;
    }
    const Run_Result result = Run(arguments);
    QCOMPARE(result.exit_code, 0);

    QString csv = result.out;
    if (to_file) {
        // With --csv, standard output stays empty and the rows go only to the file.
        QVERIFY(result.out.isEmpty());
        QFile file(csv_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        csv = QString::fromUtf8(file.readAll());
    }
    const QStringList rows = csv.split('\n', Qt::SkipEmptyParts);
    // One header line plus one row per code; for 250 to 255 that is 1 + 6 = 7 lines.
    QCOMPARE(rows.size(), 1 + last - first + 1);
    QCOMPARE(rows.first(), HEADER);
    for (int code = first; code <= last; ++code) {
        const QString row = rows.at(1 + code - first);
        // The last comma splits off the round trip, which differs between runs, from the fixed
        // fields.
        const int cut = row.lastIndexOf(',');
        QCOMPARE(row.left(cut), Expected_Row(code));
        bool ok = false;
        const double round_trip = row.mid(cut + 1).toDouble(&ok);
        // A round trip must parse and be above zero, since every row here was answered.
        QVERIFY(ok && round_trip > 0);
    }
    // Every code once, in order, each sent only once.
    QList<int> expected_writes;
    for (int code = first; code <= last; ++code) {
        expected_writes << code;
    }
    // The simulator's log must hold each code once in ascending order, so no code is skipped or
    // sent twice.
    QCOMPARE(sim.Ppc_Writes(), expected_writes);

    // Standard error holds just the summary line.
    QCOMPARE(result.err_lines.size(), 1);
    const QRegularExpressionMatch summary = SUMMARY.match(result.err_lines.first());
    QVERIFY2(summary.hasMatch(), qPrintable(result.err_lines.first()));
    // The answered count equals the range size, 6 for codes 250 to 255, and no code lacks an ACK.
    QCOMPARE(summary.captured(1).toInt(), last - first + 1);
    QCOMPARE(summary.captured(2).toInt(), 0);
}

void tst_cli::error_answer_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("csv");
    // The simulator's error byte 42 is shown in hex as 0x2a.
    QTest::newRow("write") << QStringList{"write", "--code", "9"}
                           << "kolvane-ppc: PPC code 9: the board answered with error 0x2a."
                           << QString();
    // A sweep from 3 stops at its first code, so the CSV holds the header and one row.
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
    // An error answer gives exit status 1.
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(result.err_lines, QStringList{line});
    // The sweep keeps what it has: the error answer itself, with its round trip.
    QVERIFY2(result.out.startsWith(csv), qPrintable(result.out));
    // Nothing is sent after the error answer: the write and the sweep each stop at one frame.
    QCOMPARE(sim.Ppc_Writes().size(), 1);
}

void tst_cli::silent_board_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("line");
    // The default limit is 1 s.
    QTest::newRow("version") << QStringList{"version"}
                             << "No answer to the firmware version request within 1 s.";
    QTest::newRow("write") << QStringList{"write", "--code", "200"}
                           << "No answer to PPC code 200 within 1 s.";
    QTest::newRow("sweep") << QStringList{"sweep"}
                           << "No answer to PPC code 0 within 1 s; sweep stopped.";
    // The limit is printed as given: 0.25 appears as 0.25 s.
    QTest::newRow("sweep, shorter limit") << QStringList{"sweep", "--timeout", "0.25"}
                                          << "No answer to PPC code 0 within 0.25 s; sweep "
                                             "stopped.";
}

void tst_cli::silent_board() {
    QFETCH(QStringList, command);
    QFETCH(QString, line);
    Simulator sim({"--silent"});
    const Run_Result result = Run(command + QStringList{"--port", sim.path});
    // No answer gives exit status 3 and a single line on standard error.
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
    // Checked before the flashing program is started.
    QTest::newRow("flash") << QStringList{"flash", "fw.hex"};
}

void tst_cli::missing_port() {
    QFETCH(QStringList, command);
    // A path under /dev that does not exist, so opening it fails.
    const QString port = "/dev/kolvane-no-such-port";
    const Run_Result result = Run(command + QStringList{"--port", port});
    // Every command, flash included, gives exit status 4 for a missing port.
    QCOMPARE(result.exit_code, 4);
    QCOMPARE(result.err_lines.size(), 1);
    // The system's own reason comes first, then a hint about the name and the cable.
    QCOMPARE(result.err_lines.first(),
             "kolvane-ppc: " + port +
                 ": No such file or directory: check the name, and that the board is plugged in");
    QVERIFY(result.out.isEmpty());
}

// The board goes away in the middle of a sweep: the sweep ends at once, not
// at its time limit, with what it had.
void tst_cli::lost_port() {
    // Answers codes 0 to 3 and hangs up on the fifth frame, code 4.
    Simulator sim({"--hangup-after", "5"});
    // A 30 s limit, so a sweep that waited it out would fail the bound below.
    const Run_Result sweep = Run({"sweep", "--port", sim.path, "--timeout", "30"});
    // A lost port gives the same exit status 4 as a missing one.
    QCOMPARE(sweep.exit_code, 4);
    QCOMPARE(sweep.err_lines,
             QStringList{"kolvane-ppc: PPC code 4: the port was lost; sweep stopped."});
    // 25 s is below the 30 s limit, so passing shows the sweep ended without waiting for it.
    QVERIFY2(sweep.ms < 25000, qPrintable(QString::number(sweep.ms)));
    const QStringList rows = sweep.out.split('\n', Qt::SkipEmptyParts);
    // Header, the four answered rows for codes 0 to 3, and the row of code 4.
    QCOMPARE(rows.size(), 1 + 5);
    for (int code = 0; code < 4; ++code) {
        QVERIFY(rows.at(1 + code).startsWith(Expected_Row(code)));
    }
    // Code 4 was written and got no answer: its row has no answer fields.
    QCOMPARE(rows.last().section(',', 0, 0), QString("4"));
    // No error and no round trip either: "0" would say the board answered.
    QCOMPARE(rows.last().section(',', 2, 8), QString(",,,,,,"));
}

// The real avrdude speaks STK500v1 to the simulator: the command is shown
// first, then avrdude's own lines, one line per finished stage, the verdict;
// the simulator's flash then holds the hex file's bytes.
void tst_cli::board_of_its_own_timing_data() {
    QTest::addColumn<QStringList>("sim_options");
    // The simulator waits 20 ms before each answer, slower than its wire.
    QTest::newRow("20 ms per answer") << QStringList{"--delay-ms", "20"};
    // Baud 0 lets the simulator answer without pacing to a wire speed.
    QTest::newRow("faster than the wire") << QStringList{"--baud", "0"};
}

// A board slower than its wire, and one faster than it (native USB): every
// command gives the right values and succeeds.
void tst_cli::board_of_its_own_timing() {
    QFETCH(QStringList, sim_options);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Only the row without pacing is skipped under a sanitizer; the 20 ms row still runs.
    if (sim_options.contains(QStringLiteral("--baud"))) {
        QSKIP("a sanitizer slows the instrumented program's reading so much that a board faster "
              "than the wire is measured no faster than one on it");
    }
#endif
    Simulator sim(sim_options + QStringList{"--version-fw", "4.5.16"});
    // Each command below is its own run of the program against the one simulator, with the same
    // port and --settle 0.
    const QStringList port{"--port", sim.path, "--settle", "0"};

    const Run_Result version = Run(QStringList{"version"} + port);
    QCOMPARE(version.exit_code, 0);
    QCOMPARE(version.out, QString("4.5.16\n"));

    const Run_Result write = Run(QStringList{"write", "--code", "17"} + port);
    QCOMPARE(write.exit_code, 0);
    QVERIFY2(write.out.contains("manual_data=17 "), qPrintable(write.out));

    const Run_Result sweep = Run(QStringList{"sweep", "--to", "20"} + port);
    QCOMPARE(sweep.exit_code, 0);
    const QStringList rows = sweep.out.split('\n', Qt::SkipEmptyParts);
    // Codes 0 to 20 make 21 rows after the header.
    QCOMPARE(rows.size(), 1 + 21);
    for (int code = 0; code <= 20; ++code) {
        // The trailing comma makes the row go on past the error field, where the round trip
        // stands.
        QVERIFY2(rows.at(1 + code).startsWith(Expected_Row(code) + ","),
                 qPrintable(rows.at(1 + code)));
    }
}

void tst_cli::flash_with_avrdude() {
    if (!Avrdude_Installed()) {
        QSKIP("avrdude is not installed");
    }
    QTemporaryDir dir;
    const QString image = dir.filePath("flash.bin");
    // The simulator writes its flash contents to this file, read once it has finished.
    Simulator sim({"--flash-out", image});
    QByteArray firmware(700, Qt::Uninitialized);
    // A fixed seed gives the same 700 bytes on every run, so a failure can be repeated.
    QRandomGenerator random(328);
    for (char &byte : firmware) {
        byte = char(random.bounded(256));
    }
    // A blank in the path: the command shown must still be one to paste.
    const QString hex = Make_File(dir, "release 1/relay fw.hex", hex_records::Image(firmware));

    // No target, programmer, conf or baud is given: the defaults must give the command checked
    // next.
    const Run_Result result = Run({"flash", hex, "--port", sim.path});
    QVERIFY2(result.exit_code == 0, qPrintable(result.out + result.err_lines.join('\n')));
    QVERIFY2(result.err_lines.isEmpty(), qPrintable(result.err_lines.join('\n')));
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    // The -U argument is single-quoted because the hex path inside it has blanks; the other parts
    // need no quotes here.
    QCOMPARE(lines.first(), QString("%1 -C %2 -p atmega328p -c arduino -P %3 -b 115200 -D "
                                    "'-Uflash:w:%4:i'")
                                .arg(AVRDUDE, AVRDUDE_CONF, sim.path, hex));
    // avrdude's own line confirms it verified all 700 bytes.
    QVERIFY2(
        result.out.contains(QString("avrdude: %1 bytes of flash verified\n").arg(firmware.size())),
        qPrintable(result.out));
    // The last line is the verdict, with the time to one decimal.
    QVERIFY2(QRegularExpression("^Firmware upload finished \\(\\d+\\.\\d s\\)\\.$")
                 .match(lines.constLast())
                 .hasMatch(),
             qPrintable(lines.constLast()));
    // Progress: one line for each stage run to its end, no redraws or bare bars.
    const QStringList stages = lines.filter(QRegularExpression("^\\w+ \\| "));
    // Exactly one finished Writing stage at 100%, and at least one Reading stage.
    QCOMPARE(stages.filter(QRegularExpression("^Writing \\| #+ \\| 100%$")).size(), 1);
    QVERIFY(!stages.filter(QRegularExpression("^Reading \\| #+ \\| 100%$")).isEmpty());
    // Every stage line ends in %, at most three appear, and no line is a bare row of #: one line
    // per finished stage.
    QCOMPARE(stages.filter(QRegularExpression("%$")).size(), stages.size());
    QVERIFY2(stages.size() <= 3, qPrintable(stages.join('\n')));
    QVERIFY(lines.filter(QRegularExpression("^#+$")).isEmpty());

    // The simulator is stopped and awaited before its flash file is read.
    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(wait_ms));
    QFile flashed(image);
    QVERIFY(flashed.open(QIODevice::ReadOnly));
    const QByteArray flash = flashed.readAll();
    // 32 KiB, the ATmega328P's flash size: the file holds the whole flash, not only the firmware.
    QCOMPARE(flash.size(), 32 * 1024);
    // The written bytes start at address 0 and match the firmware exactly.
    QCOMPARE(flash.left(firmware.size()), firmware);
}

void tst_cli::flash_bad_hex_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fault");
    // A valid image of 64 bytes, each wrong row made from it by one change.
    const QByteArray good = hex_records::Image(QByteArray(64, '\x5A'));
    QByteArray wrong_sum = good;
    // The third record's checksum, one off.
    const int third = good.indexOf('\n', good.indexOf('\n') + 1) + 1;
    const int sum_at = good.indexOf('\n', third) - 1;
    // The character before the third line's newline is set to '0', or to '1' if it already was
    // '0', so it always changes.
    wrong_sum[sum_at] = wrong_sum[sum_at] == '0' ? '1' : '0';
    QTest::newRow("checksum") << wrong_sum << "line 3: checksum is 0x";
    QByteArray not_hex = good;
    // In an Intel HEX record index 9 follows the colon, byte count, address and type, so it is the
    // first data character.
    not_hex.replace(third + 9, 1, "G");
    QTest::newRow("not a hex digit") << not_hex << "line 3: 'G' is not a hexadecimal digit";
    // A single data record with no end-of-file record after it.
    QTest::newRow("no end record")
        << hex_records::Record(0, 0, QByteArray(16, '\x01')) << "no end-of-file record";
    QTest::newRow("past the ATmega328P's application flash")
        << hex_records::Image(QByteArray(16, '\x01'), 0x7F00) << "line 1: data up to address";
}

// A file that fails the check starts nothing: the board's port is never
// opened and nothing is written to its flash.
void tst_cli::flash_bad_hex() {
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);
    // These cases run only where avrdude is installed, like the real upload.
    if (!Avrdude_Installed()) {
        QSKIP("avrdude is not installed");
    }
    QTemporaryDir dir;
    const QString image = dir.filePath("flash.bin");
    Simulator sim({"--flash-out", image});
    const QString hex = Make_File(dir, "bad.hex", content);
    const Run_Result result = Run({"flash", hex, "--port", sim.path});
    // A bad hex file gives exit status 1 and one line naming the file and the fault.
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(result.err_lines.size(), 1);
    const QString prefix = "kolvane-ppc: Firmware upload not started: " + hex + " ";
    QVERIFY2(result.err_lines.first().startsWith(prefix + fault),
             qPrintable(result.err_lines.first()));
    QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
    // The simulator logged no frames and wrote no flash file, so the port was never opened.
    QCOMPARE(sim.Frame_Log().join('\n'), QByteArray());
    QVERIFY(!QFileInfo::exists(image));
}

void tst_cli::flash_program_ends_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("exit_status");
    QTest::addColumn<int>("exit_code");
    // A failed flashing program gives exit status 1, whatever nonzero status it returned: both 1
    // and 3 map to 1.
    QTest::newRow("avrdude fails") << "ATmega328P"
                                   << "1" << 1;
    QTest::newRow("wfsfp fails") << "MerrowX"
                                 << "3" << 1;
    QTest::newRow("wfsfp succeeds") << "MerrowX"
                                    << "0" << 0;
}

// The stand-in program runs in the flashing program's place: its lines are
// shown, and its exit status makes the verdict and the exit code.
void tst_cli::flash_program_ends() {
    QFETCH(QString, target);
    QFETCH(QString, exit_status);
    QFETCH(int, exit_code);
    const bool atmega = target == "ATmega328P";
    QTemporaryDir dir;
    // The copied script runs under the name the target requires: avrdude for ATmega328P, wfsfp for
    // MerrowX.
    const QString program = Stand_In(dir, atmega ? "avrdude" : "wfsfp");
    const QString hex = Make_File(dir, "fw.hex");
    // /dev/null exists, so the port check passes without a board.
    QStringList arguments{"flash",    hex,    "--port",       "/dev/null",
                          "--target", target, "--programmer", program};
    if (atmega) {
        // The conf file must be named avrdude.conf; its content is never read as a real
        // configuration here.
        arguments << "--conf" << Make_File(dir, "avrdude.conf", "# stand-in\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script's exit status is set through the environment, one per row.
    env.insert("KOLVANE_FAKE_FLASH_EXIT", exit_status);
    const Run_Result result = Run(arguments, env);
    QCOMPARE(result.exit_code, exit_code);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.size() > 2, qPrintable(result.out));
    // The shown command starts with the program path in single quotes, since its folder name has a
    // blank.
    QVERIFY2(lines.first().startsWith("'" + program + "' "), qPrintable(lines.first()));
    // The script prints each argument in brackets: the hex path stands alone for wfsfp and inside
    // the -U argument for avrdude.
    QVERIFY2(lines.contains("[" + hex + "]") || lines.contains("[-Uflash:w:" + hex + ":i]"),
             qPrintable(result.out));
    // The port is passed on to the flashing program unchanged.
    QVERIFY(lines.contains("[/dev/null]"));
    if (exit_code == 0) {
        QVERIFY(result.err_lines.isEmpty());
        QVERIFY2(lines.constLast().startsWith("Firmware upload finished ("),
                 qPrintable(lines.constLast()));
    } else {
        QCOMPARE(result.err_lines.size(), 1);
        // For the wfsfp row this reads "... exited with code 3.", naming the program by its path.
        const QString verdict = QString("kolvane-ppc: Firmware upload failed: %1 exited with code "
                                        "%2.")
                                    .arg(program, exit_status);
        QVERIFY2(result.err_lines.first().startsWith(verdict),
                 qPrintable(result.err_lines.first()));
    }
}

QTEST_GUILESS_MAIN(tst_cli)
#include "tst_cli.moc"
