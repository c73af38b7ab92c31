// kolvane-ppc session and --json, run as programs against the board simulator
// kolvane-board-sim, both from the build folder.

#include "Cli_Run.h"
#include "Evaluation/PPC_Calculator.h"

#include <QtTest>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <bitset>

namespace {

using cli_run::Build_Path;
using cli_run::Simulator;
using cli_run::wait_ms;

// Standard output is kept as raw byte lines so each one can be parsed as JSON exactly as written.
// Standard error becomes text lines with blanks dropped. An exit_code of -1 means the program did
// not end normally in time.
struct Run_Result {
    int exit_code = -1;
    QList<QByteArray> out_lines;
    QStringList err_lines;
};

// Runs a program with input on its standard input, closed after it.
Run_Result Run(const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
    // Run is a blocking helper: start, feed, close, wait. Every result comes from a finished
    // process.
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // Closing the write channel gives the program end of input. A session with no quit ends there:
    // the "all good, end of input" row expects status 0 without a quit.
    process.closeWriteChannel();
    Run_Result result;
    // On a timeout or a crash, the process is killed and the empty result is returned. Its -1 exit
    // code and empty lines fail any check made on them.
    if (!process.waitForFinished(wait_ms) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exit_code = process.exitCode();
    // Splitting "{…}\n{…}\n" on newlines gives two objects and a trailing empty element. Splitting
    // an empty output gives one empty element.
    result.out_lines = process.readAllStandardOutput().split('\n');
    // Only the final empty element goes, so empty output becomes an empty list. An empty line in
    // the middle stays, and Objects then refuses it.
    if (!result.out_lines.isEmpty() && result.out_lines.last().isEmpty()) {
        result.out_lines.removeLast();
    }
    result.err_lines =
        QString::fromLocal8Bit(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return result;
}

// Cli runs the kolvane-ppc built beside the tests through Run, with the same optional standard
// input.
Run_Result Cli(const QStringList &arguments, const QByteArray &input = {}) {
    return Run(Build_Path("kolvane-ppc"), arguments, input);
}

// Every line of standard output as a JSON object; fails the test on one that is not.
QList<QJsonObject> Objects(const Run_Result &result) {
    // Callers compare the count of objects with out_lines.size(). Returning an empty list on the
    // first bad line fails that comparison, unless the output was empty too.
    QList<QJsonObject> objects;
    for (const QByteArray &line : result.out_lines) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // "command" first, as the manual shows the objects.
        if (error.error != QJsonParseError::NoError || !document.isObject() ||
            !line.startsWith("{\"command\":")) {
            qWarning("not a JSON object with its command first: %s", line.constData());
            return {};
        }
        objects << document.object();
    }
    return objects;
}

// The simulator's documented answer to a PPC write, as the JSON object of
// the command, without the round trip.
QJsonObject Expected_Answer(const QString &command, int code, double fs = 24.0) {
    // The worked fields for code 254 are: parity 1 (seven set bits), address 254 >> 5 = 7,
    // auto_crc 254 & 0x1F = 30. For code 17 they are parity 0, address 0 and auto_crc 17. fs is
    // used only for VOUT1.
    return {{"command", command},
            {"code", code},
            {"vout1", PPC_Calculator::Compute_VOUT(fs, code)},
            {"ack", 1},
            {"parity", int(std::bitset<8>(code).count() & 1)},
            {"manual_data", code},
            {"address", code >> 5},
            {"auto_crc", code & 0x1F},
            {"error", 0}};
}

// The object without its round trip, which must be a time.
QJsonObject Without_Round_Trip(QJsonObject object) {
    // take removes the key, so the rest can be compared with Expected_Answer. A missing key gives
    // an undefined value, which is not a double. A marker string is then put back so the
    // comparison fails and shows why.
    const QJsonValue trip = object.take("round_trip_ms");
    if (!trip.isDouble() || trip.toDouble() < 0) {
        object.insert("round_trip_ms", "missing or not a time");
    }
    return object;
}

// Failure is the object a session writes for a command that failed: its command, the sentence and
// the status it would have ended with alone.
QJsonObject Failure(const QString &command, const QString &error, int status) {
    return {{"command", command}, {"error", error}, {"status", status}};
}

// The sentence the single command prints on standard error.
QString Single_Error(const Run_Result &result) {
    // value(0) gives an empty string when nothing was printed, so a silent run compares as an
    // empty sentence instead of crashing.
    return result.err_lines.value(0).remove(QRegularExpression("^kolvane-ppc: "));
}

} // namespace

class tst_cli_session : public QObject {
    Q_OBJECT
private slots:
    void session();
    void session_status_data();
    void session_status();
    void board_of_its_own_timing_data();
    void board_of_its_own_timing();
    void session_ends_from_outside_data();
    void session_ends_from_outside();
    void json_commands_data();
    void json_commands();
    void json_refuses_csv_file();
    void python_example();
};

// The commands of one session, sent at once: each answered in order on the
// one opening of the port, the bad one with an error object.
void tst_cli_session::session() {
    // Trace of the input: the blank line and the comment line give no objects. The sweep of 0..3
    // gives four rows and a summary. "write --code 99" comes after quit and never runs. That makes
    // 1+1+1+5+1+1 = 10 objects.
    Simulator sim;
    const QByteArray input = "version\n"
                             "write --code 17\n"
                             "\n"
                             "# the midpoint of the full scale\n"
                             "write --vout 12 --full-scale 24\n"
                             "sweep --from 0 --to 3\n"
                             "write --code 300\n"
                             "version\n"
                             "quit\n"
                             "write --code 99\n";
    const Run_Result result = Cli({"session", "--port", sim.path, "--settle", "0"}, input);
    const QList<QJsonObject> objects = Objects(result);
    QCOMPARE(objects.size(), result.out_lines.size());
    QCOMPARE(objects.size(), 10);

    QCOMPARE(objects[0], (QJsonObject{{"command", "version"}, {"version", "1.2.3"}}));
    QCOMPARE(Without_Round_Trip(objects[1]), Expected_Answer("write", 17));
    // The expected code comes from the calculator rather than a fixed number, so the check follows
    // PPC_Calculator's rounding.
    const int midpoint = PPC_Calculator::Compute_PPC(24, 12);
    QCOMPARE(Without_Round_Trip(objects[2]), Expected_Answer("write", midpoint));
    for (int code = 0; code <= 3; ++code) {
        QCOMPARE(Without_Round_Trip(objects[3 + code]), Expected_Answer("sweep", code));
    }
    QCOMPARE(objects[7].value("command"), QJsonValue("sweep"));
    QCOMPARE(objects[7].value("answered"), QJsonValue(4));
    QVERIFY(objects[7].value("summary").toString().startsWith("4 codes answered in "));

    // The same bad write is run on its own to get the sentence the session must repeat. The OPEN
    // count below covers this run as well as the session.
    const Run_Result single = Cli({"write", "--port", sim.path, "--code", "300"});
    QCOMPARE(single.exit_code, 2);
    QCOMPARE(objects[8], Failure("write", Single_Error(single), 2));
    // The session went on after the failure, and ended at quit.
    QCOMPARE(objects[9], (QJsonObject{{"command", "version"}, {"version", "1.2.3"}}));
    // The only failure was the usage error, so the session ends with its status 2, even though
    // later commands succeeded.
    QCOMPARE(result.exit_code, 2);
    // Every failure is also one line on standard error.
    QCOMPARE(result.err_lines.size(), 1);
    QVERIFY2(result.err_lines.first().endsWith(Single_Error(single)),
             qPrintable(result.err_lines.join('\n')));

    // 300 is refused before any write and 99 comes after quit, so neither reaches the board. The
    // sweep's codes follow the two writes in input order.
    QCOMPARE(sim.Ppc_Writes(), (QList<int>{17, midpoint, 0, 1, 2, 3}));
    QCOMPARE(sim.Frame_Log().count("OPEN"), 1);
}

// The session's end: 0 when every command succeeded, else the status of the
// last failure; a lost port ends it at once.
void tst_cli_session::board_of_its_own_timing_data() {
    // Each row is the simulator's arguments; the same twenty writes are piped to both boards.
    QTest::addColumn<QStringList>("simulator");
    QTest::newRow("20 ms per answer") << QStringList{"--delay-ms", "20"};
    QTest::newRow("faster than the wire") << QStringList{"--baud", "0"};
}

// Piped writes on a board slower than its wire and on one faster than it:
// every write is answered with its own code, and the session succeeds.
void tst_cli_session::board_of_its_own_timing() {
    QFETCH(QStringList, simulator);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // This skip applies only to the row that passes --baud, and only in sanitizer builds.
    if (simulator.contains(QStringLiteral("--baud"))) {
        QSKIP("a sanitizer slows the instrumented program's reading so much that a board faster "
              "than the wire is measured no faster than one on it");
    }
#endif
    Simulator sim(simulator);
    QByteArray input;
    // Codes 10..29 are twenty writes, and the version request makes 21 objects. Index i must carry
    // code 10+i in both code and manual_data, so an answer paired with the wrong write fails.
    for (int code = 10; code < 30; ++code) {
        input += "write --code " + QByteArray::number(code) + "\n";
    }
    input += "version\n";
    const Run_Result result = Cli({"session", "--port", sim.path, "--settle", "0"}, input);
    QCOMPARE(result.exit_code, 0);
    QVERIFY2(result.err_lines.isEmpty(), qPrintable(result.err_lines.join('\n')));
    const QList<QJsonObject> objects = Objects(result);
    QCOMPARE(objects.size(), 21);
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(objects[i].value("code").toInt(), 10 + i);
        QCOMPARE(objects[i].value("manual_data").toInt(), 10 + i);
    }
    QCOMPARE(objects[20].value("command").toString(), QString("version"));
}

void tst_cli_session::session_status_data() {
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<int>>("failures");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("sentences");
    // Objects in all, and the error byte of those that are answers.
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("error_byte");

    QTest::newRow("all good, end of input")
        << QStringList{} << QByteArray("write --code 1\nversion") << QList<int>{} << 0
        << QStringList{} << 2 << 0;
    QTest::newRow("bad usage, then good")
        << QStringList{} << QByteArray("write\nwrite --code 1\nquit\n") << QList<int>{2} << 2
        << QStringList{"write: give either --code or --vout"} << 2 << 0;
    QTest::newRow("unknown command")
        << QStringList{} << QByteArray("flash fw.hex\nsweep --from 3 --to 1\n") << QList<int>{2, 2}
        << 2
        << QStringList{"session: unknown command \"flash\"; give version, write, sweep or quit",
                       "--to must be a whole number from 3 to 255, not \"1\""}
        << 2 << 0;
    // Exit 1 here while a status 2 came between two 1s: a session ends with the status of its last
    // failure, not the highest. Of four objects, three are failures, so one is an answer carrying
    // error byte 3.
    QTest::newRow("error answer, then bad usage, then error answer")
        << QStringList{"--error-byte", "3"}
        << QByteArray("write --code 5\nwrite --vout 40\nsweep --from 7 --to 9\n")
        << QList<int>{1, 2, 1} << 1
        << QStringList{"PPC code 5: the board answered with error 0x03.",
                       "--vout must be a number from 0 to 24, not \"40\"",
                       "PPC code 7: the board answered with error 0x03; sweep stopped."}
        << 4 << 3;
    // Both sentences say 0.2 s because session_status passes --timeout 0.2. A silent board thus
    // costs 0.4 s, not the default wait.
    QTest::newRow("silent board")
        << QStringList{"--silent"} << QByteArray("write --code 8\nversion\n") << QList<int>{3, 3}
        << 3
        << QStringList{"No answer to PPC code 8 within 0.2 s.",
                       "No answer to the firmware version request within 0.2 s."}
        << 2 << 0;
    // Three writes give only two objects, one of them a failure with status 4. After the port is
    // lost, no command gets an object.
    QTest::newRow("port lost") << QStringList{"--hangup-after", "2"}
                               << QByteArray("write --code 1\nwrite --code 2\nwrite --code 3\n")
                               << QList<int>{4} << 4 << QStringList{"the port was lost"} << 2 << 0;
    // Without failures, the two expected objects can only be answers to the two writes.
    QTest::newRow("answers in the other order")
        << QStringList{"--order", "17,16"} << QByteArray("write --code 1\nwrite --code 2\n")
        << QList<int>{} << 0 << QStringList{} << 2 << 0;
}

void tst_cli_session::session_status() {
    QFETCH(QStringList, simulator);
    QFETCH(QByteArray, input);
    QFETCH(QList<int>, failures);
    QFETCH(int, exit_code);
    QFETCH(QStringList, sentences);
    QFETCH(int, objects);
    QFETCH(int, error_byte);
    Simulator sim(simulator);
    // The short timeout keeps the rows with a silent board quick, and it is the number the
    // sentences quote.
    const Run_Result result =
        Cli({"session", "--port", sim.path, "--settle", "0", "--timeout", "0.2"}, input);
    QCOMPARE(result.exit_code, exit_code);
    const QList<QJsonObject> answers = Objects(result);
    QCOMPARE(answers.size(), result.out_lines.size());
    QCOMPARE(answers.size(), objects);
    QList<int> statuses;
    QStringList said;
    // Failure objects are found by their "status" key and answers by "code". Version objects have
    // neither and are only counted.
    for (const QJsonObject &object : answers) {
        if (object.contains("status")) {
            statuses << object.value("status").toInt();
            said << object.value("error").toString();
        } else if (object.contains("code")) {
            QCOMPARE(object.value("error"), QJsonValue(error_byte));
        }
    }
    QCOMPARE(statuses, failures);
    QCOMPARE(said, sentences);
    // Each failure is one line on standard error, and every line names the program.
    QCOMPARE(result.err_lines.size(), failures.size());
    for (const QString &line : result.err_lines) {
        QVERIFY2(line.startsWith(QStringLiteral("kolvane-ppc: ")), qPrintable(line));
    }
}

// A session whose input stays open ends when it is told to stop (130) or
// when its answers can no longer be written (6), input open or not.
void tst_cli_session::session_ends_from_outside_data() {
    QTest::addColumn<bool>("full_output");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("said");
    QTest::newRow("SIGTERM") << false << 130 << "kolvane-ppc: interrupted";
    QTest::newRow("standard output full")
        << true << 6 << "kolvane-ppc: cannot write to standard output: No space left on device";
}

void tst_cli_session::session_ends_from_outside() {
    QFETCH(bool, full_output);
    QFETCH(int, exit_code);
    QFETCH(QString, said);
    Simulator sim;
    QProcess session;
    // Standard input is never closed here, so end of input cannot be what ends the session.
    if (full_output) {
        session.setStandardOutputFile("/dev/full");
    }
    session.start(Build_Path("kolvane-ppc"), {"session", "--port", sim.path, "--settle", "0"});
    QVERIFY(session.waitForStarted(wait_ms));
    if (full_output) {
        session.write("version\n");
    } else {
        session.write("version\n");
        QVERIFY(session.waitForReadyRead(wait_ms));
        QCOMPARE(session.readLine(),
                 QByteArray("{\"command\":\"version\",\"version\":\"1.2.3\"}\n"));
        session.terminate();
    }
    QVERIFY(session.waitForFinished(wait_ms));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.exitCode(), exit_code);
    QCOMPARE(QString::fromLocal8Bit(session.readAllStandardError()).trimmed(), said);
    // The port went back at the end.
    QVERIFY(QTest::qWaitFor([&sim] { return sim.Frame_Log().contains("CLOSED"); }, wait_ms));
}

// --json on the single commands: the objects a session answers with.
void tst_cli_session::json_commands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QJsonObject>>("expected");
    QTest::newRow("version") << QStringList{"version"}
                             << QList<QJsonObject>{{{"command", "version"}, {"version", "1.2.3"}}};
    QTest::newRow("write by code")
        << QStringList{"write", "--code", "17"} << QList<QJsonObject>{Expected_Answer("write", 17)};
    QTest::newRow("write by VOUT1")
        << QStringList{"write", "--vout", "3", "--full-scale", "12"}
        << QList<QJsonObject>{Expected_Answer("write", PPC_Calculator::Compute_PPC(12, 3), 12)};
    // With "--csv -" the rows still come as JSON objects. The summary object here lists only what
    // is left after json_commands has taken out its run-specific keys.
    QTest::newRow("sweep") << QStringList{"sweep", "--from", "254", "--to", "255", "--csv", "-"}
                           << QList<QJsonObject>{Expected_Answer("sweep", 254),
                                                 Expected_Answer("sweep", 255),
                                                 {{"command", "sweep"}, {"answered", 2}}};
}

void tst_cli_session::json_commands() {
    QFETCH(QStringList, arguments);
    QFETCH(QList<QJsonObject>, expected);
    Simulator sim;
    const Run_Result result =
        Cli(arguments + QStringList{"--port", sim.path, "--settle", "0", "--json"});
    QCOMPARE(result.exit_code, 0);
    QList<QJsonObject> objects = Objects(result);
    QCOMPARE(objects.size(), result.out_lines.size());
    QCOMPARE(objects.size(), expected.size());
    for (int i = 0; i < objects.size(); ++i) {
        QJsonObject object = objects[i];
        // Each context key is taken out as it is checked. The object compared at the end must then
        // hold only command and answered, so an unexpected extra key fails.
        if (object.contains("summary")) {
            QVERIFY(object.take("summary").toString().contains(" codes answered in "));
            // The sweep's context, as a CSV with --csv-context names it.
            QCOMPARE(object.take("port").toString(), sim.path);
            QCOMPARE(object.take("firmware_version").toString(), QString("1.2.3"));
            QCOMPARE(object.take("full_scale_v").toDouble(), 24.0);
            QCOMPARE(object.take("program_version").toString(), QString(KOLVANE_VERSION));
            QCOMPARE(object.take("ended").toString(), QString("done"));
            QCOMPARE(object.take("end_message").toString(), QString());
            // A missing or malformed timestamp parses as an invalid QDateTime, and the isValid
            // check below catches it.
            const QDateTime start =
                QDateTime::fromString(object.take("start_utc").toString(), Qt::ISODateWithMs);
            const QDateTime end =
                QDateTime::fromString(object.take("end_utc").toString(), Qt::ISODateWithMs);
            QVERIFY(start.isValid() && end.isValid() && start <= end);
        } else if (object.contains("code")) {
            object = Without_Round_Trip(object);
        }
        QCOMPARE(object, expected[i]);
    }
}

// The objects go to standard output: a CSV file beside them is bad usage,
// refused before anything is written.
void tst_cli_session::json_refuses_csv_file() {
    QTemporaryDir dir;
    const QString csv = dir.filePath("sweep.csv");
    // /dev/null as the port shows the refusal needs no board. The CSV must not even be created.
    const Run_Result result = Cli({"sweep", "--port", "/dev/null", "--json", "--csv", csv});
    QCOMPARE(result.exit_code, 2);
    QCOMPARE(result.err_lines,
             QStringList{"kolvane-ppc: sweep: --json writes to standard output; leave out --csv"});
    QVERIFY(result.out_lines.isEmpty());
    QVERIFY(!QFileInfo::exists(csv));
}

// The Python example of the README drives a session through pipes.
void tst_cli_session::python_example() {
    // The example is skipped, not failed, where no python3 is on PATH.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) {
        QSKIP("python3 is not installed");
    }
    Simulator sim;
    const QString source = qEnvironmentVariable("KOLVANE_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "KOLVANE_SOURCE_DIR is not set (ctest sets it)");
    const QString script = QDir(source).filePath("tests/session_example.py");
    const Run_Result result =
        Run(python, {script, Build_Path("kolvane-ppc"), sim.path, "--settle", "0"});
    QVERIFY2(result.err_lines.isEmpty(), qPrintable(result.err_lines.join("\n")));
    QCOMPARE(result.exit_code, 0);
    QCOMPARE(result.out_lines, (QList<QByteArray>{"firmware 1.2.3", "code 17: VOUT1 1.714 V, ack 1",
                                                  "code 125: VOUT1 12.000 V, ack 1"}));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_cli_session)
#include "tst_cli_session.moc"
