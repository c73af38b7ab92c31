// kolvane-ppc when its output cannot be written, when it is interrupted and
// when its numbers are not numbers: run as a program against the board
// simulator kolvane-board-sim, both from the build folder.

#include "Cli_Run.h"
#include "File_Size_Limit.h"
#include "Evaluation/PPC_Calculator.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <bitset>
#include <csignal>

#include <sys/stat.h>

using namespace cli_run;

namespace {

const QString NO_SUCH_PORT = QStringLiteral("/dev/kolvane-no-such-port");
const QString HEADER =
    QStringLiteral("code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms");
const QRegularExpression SUMMARY("codes answered in");
const QByteArray OLD_RESULTS = "code,vout1_v\nyesterday's results, to be kept\n";

bool Is_Character_Device(const char *path) {
    struct stat info = {};
    return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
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

QByteArray Read_File(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write_File(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// A stand-in flashing program called wfsfp and a small good hex file.
void Put_Fake_Flash(const QString &program, const QString &hex) {
    Write_File(program, Read_File(qEnvironmentVariable("KOLVANE_SOURCE_DIR") +
                                  "/tests/support/fake_wfsfp.sh"));
    if (!QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner)) {
        qFatal("cannot make %s runnable", qPrintable(program));
    }
    Write_File(hex, ":0100000000FF\n:00000001FF\n");
}

// Where sweep's results go and what happens to them on the way.
enum class Output {
    Csv_Device_Full,     // --csv /dev/full
    Stdout_Device_Full,  // standard output is /dev/full
    Stdout_Closed,       // standard output is not open at all
    Stdin_Stdout_Closed, // neither standard input nor standard output is open
    Stdout_No_Reader,    // standard output is a pipe whose reader has gone
    Folder_Removed,      // --csv into a folder removed while the sweep runs
    Folder_Moved,        // --csv into a folder renamed while the sweep runs
    Csv_Size_Limit,      // --csv, with a file size limit on the program (EFBIG)
};

} // namespace
Q_DECLARE_METATYPE(Output)

class tst_cli_robustness : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase();
    void output_failure_data();
    void output_failure();
    void version_output_closed_data();
    void version_output_closed();
    void csv_kept_when_port_cannot_open();
    void interrupted_sweep_data();
    void interrupted_sweep();
    void bad_number_data();
    void bad_number();
    void interrupted_flash();
    void parser_messages_data();
    void parser_messages();
    void bad_target_data();
    void bad_target();
    void interrupted_settle();
    void full_tmpfs();
    void flash_output_failure();
};

void tst_cli_robustness::cleanupTestCase() {
    QVERIFY(Is_Character_Device("/dev/full"));
}

void tst_cli_robustness::output_failure_data() {
    QTest::addColumn<Output>("output");
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("limit"); // bytes a file may have; 0 for no limit
    QTest::newRow("--csv /dev/full") << Output::Csv_Device_Full << "/dev/full" << 0;
    QTest::newRow("standard output /dev/full")
        << Output::Stdout_Device_Full << "standard output" << 0;
    QTest::newRow("standard output closed") << Output::Stdout_Closed << "standard output" << 0;
    QTest::newRow("standard input and output closed")
        << Output::Stdin_Stdout_Closed << "standard output" << 0;
    QTest::newRow("standard output a pipe without reader")
        << Output::Stdout_No_Reader << "standard output" << 0;
    QTest::newRow("--csv folder removed before the commit") << Output::Folder_Removed << "" << 0;
    QTest::newRow("--csv folder moved before the commit") << Output::Folder_Moved << "" << 0;
    // The whole CSV is less than the 16 KiB a file device keeps in its
    // buffer: without a checked flush it would fail only at the commit.
    QTest::newRow("--csv past a file size limit of 4 KiB")
        << Output::Csv_Size_Limit << "sweep.csv" << 4096;
    QTest::newRow("--csv past a file size limit within the first rows")
        << Output::Csv_Size_Limit << "sweep.csv" << 200;
}

// Every way the results can fail to arrive is status 6 and one line that
// names where they were going, never the success summary.
void tst_cli_robustness::output_failure() {
    QFETCH(Output, output);
    QFETCH(QString, named);
    QFETCH(int, limit);
    const bool into_folder = output == Output::Folder_Removed || output == Output::Folder_Moved;
    // Slow enough for the folder to go while the sweep runs.
    Simulator sim(into_folder ? QStringList{"--delay-ms", "20"} : QStringList{});
    QVERIFY(sim.path.startsWith("/dev/"));
    QTemporaryDir dir;
    const QString folder = dir.filePath("results");
    const QString csv = folder + "/sweep.csv";
    Write_File(csv, OLD_RESULTS);
    if (into_folder) {
        named = csv;
    }

    QStringList arguments{"sweep", "--port", sim.path, "--settle", "0"};
    if (output == Output::Csv_Device_Full) {
        arguments << "--csv"
                  << "/dev/full";
    } else if (into_folder) {
        arguments << "--to"
                  << "60"
                  << "--csv" << csv;
    } else if (output == Output::Csv_Size_Limit) {
        arguments << "--csv" << csv;
    }
    Limited_Process cli(limit > 0 ? rlim_t(limit) : RLIM_INFINITY);
    switch (output) {
    case Output::Stdout_Device_Full:
        cli.setStandardOutputFile("/dev/full");
        Start(cli, Cli(), arguments);
        break;
    case Output::Stdout_Closed:
        Start(cli, "/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" >&-", Cli()} + arguments);
        break;
    case Output::Stdin_Stdout_Closed:
        Start(cli, "/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" <&- >&-", Cli()} + arguments);
        break;
    case Output::Stdout_No_Reader:
        // The program starts only once a write into the pipe has failed, so
        // its reader is surely gone; SIGPIPE is back to its default then.
        Start(cli, "/bin/bash",
              QStringList{"-c",
                          "set -o pipefail; { trap '' PIPE; while printf x 2>/dev/null; do "
                          "sleep 0.01; done; trap - PIPE; exec \"$0\" \"$@\"; } | true",
                          Cli()} +
                  arguments);
        break;
    default:
        Start(cli, Cli(), arguments);
        break;
    }
    if (into_folder) {
        QVERIFY(sim.Wait_For_Writes(3));
        if (output == Output::Folder_Removed) {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            QVERIFY(QDir().rename(folder, folder + ".moved"));
        }
    }
    const Run_Result result = Finish(cli);

    QVERIFY(Is_Character_Device("/dev/full"));
    QCOMPARE(result.exit_code, 6);
    QCOMPARE(result.err_lines.size(), 1);
    const QString line = result.err_lines.first();
    QVERIFY2(line.startsWith("kolvane-ppc: ") && line.contains(named), qPrintable(line));
    QVERIFY2(!line.contains(SUMMARY), qPrintable(line));
    if (output != Output::Stdout_Device_Full) {
        QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
    }
    switch (output) {
    case Output::Folder_Removed:
        QVERIFY(!QFileInfo::exists(folder));
        break;
    case Output::Folder_Moved:
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(Read_File(folder + ".moved/sweep.csv"), OLD_RESULTS);
        QCOMPARE(QDir(folder + ".moved").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"sweep.csv"});
        break;
    default:
        QCOMPARE(Read_File(csv), OLD_RESULTS);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"sweep.csv"});
        break;
    }
}

void tst_cli_robustness::version_output_closed_data() {
    QTest::addColumn<QString>("firmware");
    QTest::newRow("6 bytes") << "1.2.3";
    QTest::newRow("8 bytes") << "10.20.3";
}

// The answer has nowhere to go: status 6, whatever the length of the line.
void tst_cli_robustness::version_output_closed() {
    QFETCH(QString, firmware);
    Simulator sim({"--version-fw", firmware});
    QVERIFY(sim.path.startsWith("/dev/"));
    QProcess cli;
    Start(cli, "/bin/sh",
          {"-c", "exec \"$0\" \"$@\" >&-", Cli(), "version", "--port", sim.path, "--settle", "0"});
    const Run_Result result = Finish(cli);
    // A closed standard output would be taken by the next descriptor the
    // program opens (the event loop's own accepts a write of 8 bytes).
    QCOMPARE(result.exit_code, 6);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().contains("standard output"),
             qPrintable(result.err_lines.first()));
}

// A typo in --port costs nothing: the file from before stays as it was, and
// no temporary file is left beside it.
void tst_cli_robustness::csv_kept_when_port_cannot_open() {
    QTemporaryDir dir;
    const QString csv = dir.filePath("sweep.csv");
    Write_File(csv, OLD_RESULTS);
    const Run_Result result = Run({"sweep", "--port", NO_SUCH_PORT, "--settle", "0", "--csv", csv});
    QCOMPARE(result.exit_code, 4);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().contains(NO_SUCH_PORT), qPrintable(result.err_lines.first()));
    QCOMPARE(Read_File(csv), OLD_RESULTS);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"sweep.csv"});
}

void tst_cli_robustness::interrupted_sweep_data() {
    QTest::addColumn<int>("signal_number");
    QTest::addColumn<bool>("to_file");
    QTest::newRow("SIGINT, --csv over an old file") << int(SIGINT) << true;
    QTest::newRow("SIGTERM, --csv over an old file") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP, --csv over an old file") << int(SIGHUP) << true;
    QTest::newRow("SIGINT, standard output") << int(SIGINT) << false;
}

// An interruption keeps every answered row, says how many, and gives the
// port and its lock back.
void tst_cli_robustness::interrupted_sweep() {
    QFETCH(int, signal_number);
    QFETCH(bool, to_file);
    Simulator sim({"--delay-ms", "20"});
    QVERIFY(sim.path.startsWith("/dev/"));
    QTemporaryDir dir;
    const QString csv = dir.filePath("sweep.csv");
    QStringList arguments{"sweep", "--port", sim.path, "--settle", "0"};
    if (to_file) {
        Write_File(csv, OLD_RESULTS);
        arguments << "--csv" << csv;
    }
    QProcess cli;
    Start(cli, Cli(), arguments);
    QVERIFY(sim.Wait_For_Writes(8));
    QCOMPARE(::kill(pid_t(cli.processId()), signal_number), 0);
    const Run_Result result = Finish(cli);

    QCOMPARE(result.exit_code, 130);
    QCOMPARE(result.err_lines.size(), 1);
    const QRegularExpressionMatch said =
        QRegularExpression("^kolvane-ppc: interrupted after (\\d+) codes$")
            .match(result.err_lines.first());
    QVERIFY2(said.hasMatch(), qPrintable(result.err_lines.first()));
    const int answered = said.captured(1).toInt();
    QVERIFY2(answered >= 7 && answered < 255, qPrintable(result.err_lines.first()));

    QString text = result.out;
    if (to_file) {
        QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
        text = QString::fromUtf8(Read_File(csv));
    }
    const QStringList rows = text.split('\n', Qt::SkipEmptyParts);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first(), HEADER);
    const QStringList data = rows.mid(1);
    // The answered codes, then at most the code in flight, without an answer.
    QVERIFY2(data.size() == answered || data.size() == answered + 1, qPrintable(text));
    for (int code = 0; code < answered; ++code) {
        const QString &row = data.at(code);
        QCOMPARE(row.left(row.lastIndexOf(',')), Expected_Row(code));
    }
    if (data.size() > answered) {
        const QString &row = data.last();
        QCOMPARE(row.section(',', 0, 0).toInt(), answered);
        QCOMPARE(row.section(',', 2, 7), QString(",,,,,0"));
    }
    // Each code of the file was written once, in order, and no other.
    QList<int> written;
    for (int code = 0; code < data.size(); ++code) {
        written << code;
    }
    QTRY_COMPARE(sim.Ppc_Writes(), written);

    for (const QString &lock : sim.Lock_Files()) {
        QVERIFY2(!QFileInfo::exists(lock), qPrintable(lock));
    }
    const Run_Result again = Run({"version", "--port", sim.path, "--settle", "0"});
    QCOMPARE(again.exit_code, 0);
    QCOMPARE(again.out, QString("1.2.3\n"));
}

void tst_cli_robustness::bad_number_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    struct Use {
        QStringList command;
        QString option;
    };
    const QList<Use> uses = {
        {{"write", "--code", "1"}, "--full-scale"},
        {{"sweep"}, "--full-scale"},
        {{"write"}, "--vout"},
        {{"write"}, "--code"},
        {{"sweep"}, "--from"},
        {{"sweep"}, "--to"},
        {{"version"}, "--timeout"},
        {{"sweep"}, "--settle"},
        {{"version"}, "--baud"},
    };
    for (const QString value : {"nan", "NaN", "inf", "-inf"}) {
        for (const Use &use : uses) {
            // A value that starts with a minus needs the = form.
            const QStringList given = value.startsWith('-') ? QStringList{use.option + "=" + value}
                                                            : QStringList{use.option, value};
            QTest::addRow("%s %s %s", qPrintable(use.command.first()), qPrintable(use.option),
                          qPrintable(value))
                << use.command + given << use.option << value;
        }
    }
    // More decimals than the window shows: refused, not rounded.
    for (const QString command : {"write", "sweep"}) {
        QTest::addRow("%s --full-scale 12.0004", qPrintable(command))
            << QStringList{command, "--full-scale", "12.0004"} +
                   (command == "write" ? QStringList{"--code", "1"} : QStringList{})
            << "--full-scale"
            << "12.0004";
    }
    QTest::newRow("write --vout 1.0005") << QStringList{"write", "--vout", "1.0005"} << "--vout"
                                         << "1.0005";
    QTest::newRow("version --timeout 1.0005")
        << QStringList{"version", "--timeout", "1.0005"} << "--timeout"
        << "1.0005";
    QTest::newRow("sweep --settle 0.5004")
        << QStringList{"sweep", "--settle", "0.5004"} << "--settle"
        << "0.5004";
}

// Bad usage (2), said in one line that names the option and the value, and
// found before the port is opened: the port does not even exist, which would
// be status 4. A file named by --csv is left alone.
void tst_cli_robustness::bad_number() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString csv = dir.filePath("sweep.csv");
    Write_File(csv, OLD_RESULTS);
    arguments << "--port" << NO_SUCH_PORT;
    if (arguments.first() == "sweep") {
        arguments << "--csv" << csv;
    }
    if (arguments.filter(QRegularExpression("^--settle")).isEmpty()) {
        arguments << "--settle"
                  << "0";
    }
    const Run_Result result = Run(arguments);
    QCOMPARE(result.exit_code, 2);
    QCOMPARE(result.err_lines.size(), 1);
    const QString line = result.err_lines.first();
    QVERIFY2(line.startsWith("kolvane-ppc: " + option) && line.contains("\"" + value + "\""),
             qPrintable(line));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(Read_File(csv), OLD_RESULTS);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"sweep.csv"});
}

// An interrupted flash stops the flashing program with the job's own
// verdict and ends with the status of an interruption.
void tst_cli_robustness::interrupted_flash() {
    QTemporaryDir dir;
    const QString program = dir.filePath("wfsfp");
    const QString hex = dir.filePath("fw.hex");
    Put_Fake_Flash(program, hex);
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KOLVANE_FAKE_FLASH_HOLD", "1");
    cli.setProcessEnvironment(env);
    cli.start(Cli(), {"flash", hex, "--port", "/dev/null", "--target", "MerrowX", "--programmer",
                      program});
    QVERIFY(cli.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).contains("[/dev/null]"), 10000);
    ::kill(cli.processId(), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 130);
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    QVERIFY2(err.startsWith("kolvane-ppc: Firmware upload stopped: "), qPrintable(err));
}

void tst_cli_robustness::parser_messages_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");
    QTest::newRow("option before the command")
        << QStringList{"--port", NO_SUCH_PORT, "version"}
        << "kolvane-ppc: Unknown option 'port'; options go after the command, as in "
           "\"kolvane-ppc version --port P\"; see kolvane-ppc --help";
    QTest::newRow("unknown option of a command")
        << QStringList{"version", "--bogus"}
        << "kolvane-ppc: version: Unknown option 'bogus'; see kolvane-ppc version --help";
    QTest::newRow("missing value") << QStringList{"write", "--code"}
                                   << "kolvane-ppc: write: Missing value after '--code'; see "
                                      "kolvane-ppc write --help";
}

// Usage errors point the right way, one sentence each.
void tst_cli_robustness::parser_messages() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    const Run_Result result = Run(arguments);
    QCOMPARE(result.exit_code, 2);
    QCOMPARE(result.err_lines, QStringList{line});
}

void tst_cli_robustness::bad_target_data() {
    QTest::addColumn<QString>("target"); // in the test's folder, unless absolute
    QTest::addColumn<QString>("complaint");
    QTest::newRow("empty name") << ""
                                << "no file name";
    QTest::newRow("blank name") << "  "
                                << "no file name";
    QTest::newRow("missing folder") << "missing/sweep.csv"
                                    << "no such folder";
    QTest::newRow("a folder") << "results"
                              << "is a folder";
    QTest::newRow("under a file") << "sweep.csv/inside.csv"
                                  << "not a folder";
    QTest::newRow("read-only folder") << "read-only/sweep.csv"
                                      << "cannot be written";
}

// A target that cannot be written is status 6 at once, before the port is
// opened (the port does not even exist, which would be 4), and the file
// that is there stays.
void tst_cli_robustness::bad_target() {
    QFETCH(QString, target);
    QFETCH(QString, complaint);
    QTemporaryDir dir;
    const QString csv = dir.filePath("sweep.csv");
    Write_File(csv, OLD_RESULTS);
    QVERIFY(QDir(dir.path()).mkpath("results"));
    QVERIFY(QDir(dir.path()).mkpath("read-only"));
    QVERIFY(QFile::setPermissions(dir.filePath("read-only"), QFile::ReadOwner | QFile::ExeOwner));
    if (target.startsWith("read-only") && QFileInfo(dir.filePath("read-only")).isWritable()) {
        QSKIP("a read-only folder can be written by this user (root)");
    }
    const QString path = target.trimmed().isEmpty() ? target : dir.filePath(target);
    const Run_Result result =
        Run({"sweep", "--port", NO_SUCH_PORT, "--settle", "0", "--csv", path});
    QCOMPARE(result.exit_code, 6);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().contains(complaint), qPrintable(result.err_lines.first()));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(Read_File(csv), OLD_RESULTS);
    QFile::setPermissions(dir.filePath("read-only"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Interrupted while the board settles, before any row: the file that was
// there stays as it was, and nothing is left beside it.
void tst_cli_robustness::interrupted_settle() {
    Simulator sim;
    QVERIFY(sim.path.startsWith("/dev/"));
    QTemporaryDir dir;
    const QString csv = dir.filePath("sweep.csv");
    Write_File(csv, OLD_RESULTS);
    QProcess cli;
    Start(cli, Cli(), {"sweep", "--port", sim.path, "--settle", "10", "--csv", csv});
    // The port is open (its lock is there) and the settle has begun.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(sim.Lock_Files().first()) ||
                                 QFileInfo::exists(sim.Lock_Files().last()),
                             10000);
    QCOMPARE(::kill(pid_t(cli.processId()), SIGINT), 0);
    const Run_Result result = Finish(cli);
    QCOMPARE(result.exit_code, 130);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY(sim.Ppc_Writes().isEmpty());
    QCOMPARE(Read_File(csv), OLD_RESULTS);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"sweep.csv"});
}

// A disk that fills up during the sweep: a small tmpfs, mounted in a user
// namespace of its own where the system allows one. Status 6, one line, and
// yesterday's file whole.
void tst_cli_robustness::full_tmpfs() {
    QTemporaryDir dir;
    QProcess probe;
    probe.start("unshare",
                {"-rm", "sh", "-c", "mount -t tmpfs -o size=8k tmpfs \"$0\"", dir.path()});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        QSKIP("no tmpfs can be mounted here");
    }
    Simulator sim;
    QVERIFY(sim.path.startsWith("/dev/"));
    const QString mount = dir.filePath("mount");
    QVERIFY(QDir().mkpath(mount));
    // The tmpfs goes with the namespace: what is left in it is copied out.
    const QString script = "mount -t tmpfs -o size=8k tmpfs \"$0\" || exit 99\n"
                           "printf 'code,vout1_v\\nyesterday' > \"$0/sweep.csv\"\n"
                           "\"$@\" --csv \"$0/sweep.csv\"; status=$?\n"
                           "cp \"$0/sweep.csv\" \"$0.kept\"; ls -A \"$0\" > \"$0.list\"\n"
                           "exit $status\n";
    QProcess cli;
    Start(cli, "unshare",
          {"-rm", "sh", "-c", script, mount, Cli(), "sweep", "--port", sim.path, "--settle", "0"});
    const Run_Result result = Finish(cli);
    QCOMPARE(result.exit_code, 6);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().contains("sweep.csv"), qPrintable(result.err_lines.first()));
    QCOMPARE(Read_File(mount + ".kept"), QByteArray("code,vout1_v\nyesterday"));
    QCOMPARE(Read_File(mount + ".list"), QByteArray("sweep.csv\n"));
}

// The flash itself went well, but its lines had nowhere to go: status 6 and
// one line, as for every other command.
void tst_cli_robustness::flash_output_failure() {
    QTemporaryDir dir;
    const QString program = dir.filePath("wfsfp");
    const QString hex = dir.filePath("fw.hex");
    Put_Fake_Flash(program, hex);
    QProcess cli;
    cli.setStandardOutputFile("/dev/full");
    Start(cli, Cli(),
          {"flash", hex, "--port", "/dev/null", "--target", "MerrowX", "--programmer", program});
    const Run_Result result = Finish(cli);
    QCOMPARE(result.exit_code, 6);
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().contains("standard output"),
             qPrintable(result.err_lines.first()));
}

QTEST_GUILESS_MAIN(tst_cli_robustness)
#include "tst_cli_robustness.moc"
