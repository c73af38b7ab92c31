// The flash job with nothing but Qt Core: stand-in flashing programs written
// as shell scripts, real processes, real time limits.

#include "Evaluation/Flash_Job.h"
#include "Hex_Records.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One log line as the job emitted it, keeping the role so tests can pick out command, output,
// success or failure lines.
struct Line {
    QString text;
    Flash_Job::Role role;
};

// Everything a job says, in order.
struct Recorder {
    QList<Line> lines;
    QList<QPair<QString, int>> progress;
    QList<bool> running;
    QList<Flash_Job::Outcome> outcomes;

    // Each connection uses the job as its context, so it is dropped when the job is destroyed. The
    // recorder is declared after the job in each test, so it is destroyed first.
    explicit Recorder(Flash_Job &job) {
        QObject::connect(&job, &Flash_Job::log_line, &job,
                         [this](const QString &text, Flash_Job::Role role) {
                             lines.append({text, role});
                         });
        QObject::connect(&job, &Flash_Job::progress, &job,
                         [this](const QString &stage, int percent) {
                             progress.append({stage, percent});
                         });
        QObject::connect(&job, &Flash_Job::running_changed, &job,
                         [this](bool on) { running.append(on); });
        // Each finished signal must come after a log line that repeats its verdict word for word.
        // A failed QVERIFY here only leaves the lambda, but it still marks the running test as
        // failed.
        QObject::connect(&job, &Flash_Job::finished, &job,
                         [this](Flash_Job::Outcome outcome, const QString &verdict) {
                             outcomes.append(outcome);
                             QVERIFY(!lines.isEmpty() && lines.constLast().text == verdict);
                         });
    }

    // Returns the texts of one role in the order they were emitted, e.g. only the program's output
    // lines, without the command or verdict lines.
    QStringList Texts(Flash_Job::Role role) const {
        QStringList texts;
        for (const Line &line : lines) {
            if (line.role == role) {
                texts << line.text;
            }
        }
        return texts;
    }
};

} // namespace

// Each slot builds a job, attaches a Recorder, starts a shell script as the flashing program, and
// then waits with QTRY macros until the single outcome arrives.
class tst_Flash_Job : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot. It writes the valid image that Choices() points each job
    // at.
    void initTestCase();
    void verdict_for_every_ending_data();
    void verdict_for_every_ending();
    void shown_command_repeats_the_run_in_a_shell();
    void bad_hex_file_starts_nothing_data();
    void bad_hex_file_starts_nothing();
    void progress_bars_become_one_stage_each();
    void character_cut_between_chunks_comes_out_whole();
    void stop_ends_the_program();
    void time_limits_stop_the_program_data();
    void time_limits_stop_the_program();
    void limit_texts_data();
    void limit_texts();
    void verdict_says_where_it_stopped_data();
    void verdict_says_where_it_stopped();
    void busy_job_starts_nothing();
    void destroying_a_running_job_ends_its_program();

private:
    // Writes an executable script under the temporary directory, using the given name as its file
    // name, so names may carry blanks and quotes.
    QString Script(const QString &name, const QByteArray &body);
    // Builds a complete set of choices around the given program and the valid image, so a test
    // changes only the field it cares about.
    Flash_Choices Choices(const QString &program) const;
    // Starts a program that prints one line and then waits for ever; returns
    // its path once the line has arrived (an empty one if it never did).
    QString Start_Waiting_Tool(Flash_Job &job, Recorder &said);

    // Holds every script, fifo and image of the run, and is removed with the test object.
    QTemporaryDir dir;
    // The image's name has a blank in it, so every run also checks that a hex path with a blank
    // reaches the program intact.
    QString hex;
};

void tst_Flash_Job::initTestCase() {
    QVERIFY(dir.isValid());
    // A 100-byte image.
    hex = dir.filePath(QStringLiteral("fw image.hex"));
    QFile file(hex);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(hex_records::Image(QByteArray(100, '\x42')));
}

QString tst_Flash_Job::Script(const QString &name, const QByteArray &body) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // Both a failed open and a failed write abort the whole test binary, since no later check
    // could mean anything without the script.
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + "\n") < 0) {
        qFatal("cannot write %s", qPrintable(path));
    }
    // Only the owner's execute bit is added. The not-executable row removes it again afterwards.
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

Flash_Choices tst_Flash_Job::Choices(const QString &program) const {
    Flash_Choices choices;
    choices.program = program;
    choices.config = QStringLiteral("/etc/avrdude.conf");
    choices.port = QStringLiteral("/dev/ttyFAKE0");
    choices.baud_rate = QStringLiteral("115200");
    choices.hex_file = hex;
    return choices;
}

QString tst_Flash_Job::Start_Waiting_Tool(Flash_Job &job, Recorder &said) {
    // exec replaces the shell with cat, so the started process is the one left waiting after the
    // single "started" line.
    const QString program = Script(QStringLiteral("waiting tool"), "echo started; exec cat");
    if (!job.Start(Choices(program))) {
        return QString();
    }
    // Waits up to 20 s until "started" is the one and only output line. This way callers act only
    // once the program is surely running and its output has reached the job.
    const bool printed = QTest::qWaitFor(
        [&said] { return said.Texts(Flash_Job::Role::Output) == QStringList{"started"}; }, 20000);
    return printed ? program : QString();
}

void tst_Flash_Job::verdict_for_every_ending_data() {
    // An empty body means no script is written, so the program path names a file that does not
    // exist.
    QTest::addColumn<QByteArray>("body"); // empty: no such program
    QTest::addColumn<bool>("executable");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("verdict"); // %1 is the program; a prefix when it ends in '('

    QTest::newRow("exit code 0") << QByteArray("echo done") << true
                                 << int(Flash_Job::Outcome::Finished)
                                 << QStringLiteral("Firmware upload finished (");
    QTest::newRow("exit code 3") << QByteArray("echo failing; exit 3") << true
                                 << int(Flash_Job::Outcome::Exit_Code)
                                 << QStringLiteral("Firmware upload failed: %1 exited with code 3."
                                                   " No progress was shown: check that this is "
                                                   "the board's port and that the board is in "
                                                   "its bootloader.");
    // The shell sends SIGSEGV to itself ($$ is its own process id), so the process ends by a
    // signal rather than with an exit code.
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << true
                           << int(Flash_Job::Outcome::Crashed)
                           << QStringLiteral("Firmware upload failed: %1 crashed.");
    QTest::newRow("missing program") << QByteArray() << true << int(Flash_Job::Outcome::Not_Started)
                                     << QStringLiteral("Firmware upload failed: %1 could not be "
                                                       "started: ");
    // The script exists, but the test strips its execute bit before starting, so start-up fails
    // the same way as for a missing file.
    QTest::newRow("not executable")
        << QByteArray("echo never") << false << int(Flash_Job::Outcome::Not_Started)
        << QStringLiteral("Firmware upload failed: %1 could not be "
                          "started: ");
}

void tst_Flash_Job::verdict_for_every_ending() {
    QFETCH(QByteArray, body);
    QFETCH(bool, executable);
    QFETCH(int, outcome);
    QFETCH(QString, verdict);

    // This path is never created, which makes the missing-program row fail at start-up.
    QString program = dir.filePath(QStringLiteral("no such tool"));
    if (!body.isEmpty()) {
        // The data tag becomes the file name, e.g. "exit code 3", so each row runs its own script.
        program = Script(QString::fromLatin1(QTest::currentDataTag()), body);
        if (!executable) {
            // Owner read and write only, with no execute bit.
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    Flash_Job job;
    Recorder said(job);
    // The return value is not checked: for the Not_Started rows Start may fail, and the finished
    // signal is still expected.
    job.Start(Choices(program));
    QTRY_COMPARE_WITH_TIMEOUT(said.outcomes.size(), 1, 20000);
    QCOMPARE(int(said.outcomes.first()), outcome);
    QVERIFY(!job.Running());

    const Line last = said.lines.constLast();
    // Only rows containing %1 get the program path filled in, because QString::arg on a string
    // without a marker would leave it unchanged and warn.
    const QString expected = verdict.contains(QLatin1String("%1")) ? verdict.arg(program) : verdict;
    // A verdict ending in '.' must match whole. Any other verdict is a prefix, and the real text
    // must go on past it by more than one character and end in '.'. For example, "could not be
    // started: " must be followed by a reason.
    if (expected.endsWith(QLatin1Char('.'))) {
        QCOMPARE(last.text, expected);
    } else {
        QVERIFY2(last.text.startsWith(expected) && last.text.length() > expected.length() + 1 &&
                     last.text.endsWith(QLatin1Char('.')),
                 qPrintable(last.text));
    }
    if (outcome == int(Flash_Job::Outcome::Finished)) {
        QCOMPARE(last.role, Flash_Job::Role::Success);
        // The elapsed time has exactly one decimal, e.g. "Firmware upload finished (0.1 s)."
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Firmware upload finished \\(\\d+\\.\\d s\\)\\.$"))
                .match(last.text)
                .hasMatch(),
            qPrintable(last.text));
    } else {
        QCOMPARE(last.role, Flash_Job::Role::Failure);
    }
    // The command is shown first, then whatever the program said.
    QCOMPARE(said.lines.first().role, Flash_Job::Role::Command);
    // Expects the echoed word as the only output line. For "echo failing; exit 3", mid(5) gives
    // "failing; exit 3" and the part before ';' is "failing".
    if (body.startsWith("echo ") && executable) {
        QCOMPARE(said.Texts(Flash_Job::Role::Output), QStringList{body.mid(5).split(';').first()});
    }
    // Even a program that never started reports running as true and then false, each exactly once.
    QCOMPARE(said.running, (QList<bool>{true, false}));
}

// The gray command line, handed to a shell, runs the same program with the
// same arguments, however many blanks and quotes are in them.
void tst_Flash_Job::shown_command_repeats_the_run_in_a_shell() {
    // Both the script's name and its body need shell quoting. The body prints each argument in
    // brackets on its own line, so blanks and quotes inside an argument stay visible.
    const QString printer = Script(QStringLiteral("it's a \"printer\""),
                                   "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    Flash_Choices choices = Choices(printer);
    choices.config = dir.filePath(QStringLiteral("conf dir/it's avrdude.conf"));
    // With an empty port, the argument list is built without the test's usual port.
    choices.port = QString();
    Flash_Job job;
    Recorder said(job);
    job.Start(choices);
    QTRY_COMPARE_WITH_TIMEOUT(said.outcomes.size(), 1, 20000);
    QCOMPARE(said.outcomes.first(), Flash_Job::Outcome::Finished);
    const QString command = said.Texts(Flash_Job::Role::Command).value(0);

    QProcess shell;
    // The logged command line is run through /bin/sh. It must print exactly what the job's own run
    // printed.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(shell.waitForFinished(20000));
    // SkipEmptyParts drops the empty piece after the final newline.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             said.Texts(Flash_Job::Role::Output));
    QStringList expected;
    // Arguments is static, so the expected list comes from the same choices without a second run.
    for (const QString &argument : Flash_Job::Arguments(choices)) {
        expected << QLatin1Char('[') + argument + QLatin1Char(']');
    }
    QCOMPARE(said.Texts(Flash_Job::Role::Output), expected);
}

void tst_Flash_Job::bad_hex_file_starts_nothing_data() {
    QTest::addColumn<QByteArray>("content"); // empty: the file is gone
    QTest::addColumn<QString>("fault");
    // A 48-byte image whose third line is then corrupted.
    QByteArray corrupt = hex_records::Image(QByteArray(48, '\x01'));
    int third_end = -1;
    // third_end starts at -1, so the first search begins at index 0. After three rounds it holds
    // the index of the third '\n'.
    for (int line = 0; line < 3; ++line) {
        third_end = corrupt.indexOf('\n', third_end + 1);
    }
    corrupt[third_end - 1] = corrupt[third_end - 1] == '0' ? '1' : '0';
    QTest::newRow("checksum on line 3") << corrupt << QStringLiteral("line 3: checksum is 0x");
    // 32257 is one byte more than the 32256 bytes of application flash named in the expected
    // fault.
    QTest::newRow("too large for the ATmega328P")
        << hex_records::Image(QByteArray(32257, '\x01'))
        << QStringLiteral("line 2017: data up to address 0x7e00 does not fit the 32256 bytes of "
                          "application flash.");
    QTest::newRow("gone after it was chosen") << QByteArray() << QStringLiteral("cannot be read: ");
}

void tst_Flash_Job::bad_hex_file_starts_nothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);

    const QString marker = dir.filePath(QStringLiteral("program ran"));
    // The script leaves a file named after its own path plus " ran", so the test can tell whether
    // it ran at all.
    const QString program = Script(QStringLiteral("marking tool"), "touch \"$0 ran\"");
    QFile::remove(marker);
    Flash_Choices choices = Choices(program);
    choices.hex_file = dir.filePath(QStringLiteral("bad image.hex"));
    QFile file(choices.hex_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // For the "gone" row a valid image is written and then deleted, so the path was real when
    // chosen but cannot be read at Start.
    file.write(content.isEmpty() ? hex_records::Image(QByteArray(16, '\x01')) : content);
    file.close();
    if (content.isEmpty()) {
        QVERIFY(QFile::remove(choices.hex_file));
    }

    Flash_Job job;
    Recorder said(job);
    // The image is checked before anything starts, and Start reports that by returning false.
    QVERIFY(!job.Start(choices));

    QCOMPARE(said.outcomes, QList<Flash_Job::Outcome>{Flash_Job::Outcome::Bad_Hex_File});
    // A single failure line and no command line, because no command was run.
    QCOMPARE(said.lines.size(), 1);
    QCOMPARE(said.lines.first().role, Flash_Job::Role::Failure);
    const QString text = said.lines.first().text;
    const QString head = QStringLiteral("Firmware upload not started: %1 ").arg(choices.hex_file);
    QVERIFY2(text.startsWith(head + fault) && text.endsWith(QLatin1Char('.')), qPrintable(text));
    // running_changed never fires, and the process was never given a program.
    QVERIFY(said.running.isEmpty());
    QVERIFY(job.Process().program().isEmpty());
    QVERIFY(!QFileInfo::exists(program + QStringLiteral(" ran")));
}

// avrdude draws each bar over many writes; each stage comes out as progress,
// never as log lines of '#', while its summary lines stay in the log.
void tst_Flash_Job::progress_bars_become_one_stage_each() {
    // Prints 50 '#' and sleeps 0.05 s after every tenth, so each bar reaches the job across
    // several reads.
    const QByteArray bar = "i=0; while [ $i -lt 50 ]; do printf '#'; i=$((i+1)); "
                           "if [ $((i % 10)) -eq 0 ]; then sleep 0.05; fi; done; ";
    const QString program = Script(
        QStringLiteral("avrdude-like"),
        "printf 'avrdude: writing flash (100 bytes):\\n\\nWriting | '; " + bar +
            "printf ' | 100%% 0.52s\\n\\n'; printf 'avrdude: 100 bytes of flash written\\n'; "
            "printf '\\nReading | '; " +
            bar + "printf ' | 100%% 0.40s\\n\\navrdude: 100 bytes of flash verified\\n'");
    Flash_Job job;
    Recorder said(job);
    job.Start(Choices(program));
    QTRY_COMPARE_WITH_TIMEOUT(said.outcomes.size(), 1, 20000);
    QCOMPARE(said.outcomes.first(), Flash_Job::Outcome::Finished);

    // Blank lines and bar lines are left out of the output, while avrdude's summary lines stay.
    QCOMPARE(
        said.Texts(Flash_Job::Role::Output),
        QStringList({"avrdude: writing flash (100 bytes):", "avrdude: 100 bytes of flash written",
                     "avrdude: 100 bytes of flash verified"}));
    QStringList stages;
    // -1 lets the first percent of each stage, even 0, pass the non-decreasing check.
    int last = -1;
    for (const auto &[stage, percent] : said.progress) {
        if (stages.isEmpty() || stages.constLast() != stage) {
            // A new stage may begin only after the previous one reached 100.
            QVERIFY2(stages.isEmpty() || last == 100, qPrintable(stage));
            stages << stage;
            last = -1;
        }
        // Within one stage the percent never goes down and never goes above 100.
        QVERIFY2(percent >= last && percent <= 100, qPrintable(QString::number(percent)));
        last = percent;
    }
    QCOMPARE(last, 100);
    QCOMPARE(stages, QStringList({"Writing", "Reading"}));
}

// "é" in two writes, the second only once the test has seen the first
// leave the pipe.
void tst_Flash_Job::character_cut_between_chunks_comes_out_whole() {
    const QString fifo = dir.filePath(QStringLiteral("go"));
    QFile::remove(fifo);
    // Mode 0600 limits the fifo to the owner. mkfifo returns 0 only if the fifo was created.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // \303 is the first byte of "é" in UTF-8 and \251 the second. The read on the fifo holds the
    // script between the two printfs.
    const QString program = Script(QStringLiteral("splitting tool"),
                                   "printf 'caf\\303'; read go < \"$(dirname \"$0\")/go\"; "
                                   "printf '\\251 done\\n'");
    Flash_Job job;
    Recorder said(job);
    QVERIFY(job.Start(Choices(program)));
    // Opening blocks until the program has written the first half and opened its end.
    const int go = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
    QVERIFY(go >= 0);
    // The job has drained the pipe, so the lone first byte has already been read. The extra 100 ms
    // gives it time to act on that byte before the rest arrives.
    QTRY_VERIFY(job.Process().bytesAvailable() == 0);
    QTest::qWait(100);
    // Writing "go\n" ends the script's read, so it prints the second byte and the rest of the
    // line.
    QCOMPARE(::write(go, "go\n", 3), ssize_t(3));
    ::close(go);
    QTRY_COMPARE_WITH_TIMEOUT(said.outcomes.size(), 1, 20000);
    // The two halves must come out as one line with a whole "é".
    QCOMPARE(said.Texts(Flash_Job::Role::Output),
             QStringList{QString::fromUtf8("caf\xC3\xA9 done")});
}

void tst_Flash_Job::stop_ends_the_program() {
    Flash_Job job;
    Recorder said(job);
    const QString program = Start_Waiting_Tool(job, said);
    QVERIFY(!program.isEmpty());
    QVERIFY(job.Running());
    // Stop is only asked for here. The outcome arrives later through the event loop.
    job.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(said.outcomes.size(), 1, 20000);
    QCOMPARE(said.outcomes.first(), Flash_Job::Outcome::Stopped);
    QCOMPARE(said.lines.constLast().text,
             QStringLiteral("Firmware upload stopped: %1 was stopped by the user.").arg(program));
    QCOMPARE(said.lines.constLast().role, Flash_Job::Role::Failure);
    // Stopping still produces exactly one true and one false.
    QCOMPARE(said.running, (QList<bool>{true, false}));
}

void tst_Flash_Job::time_limits_stop_the_program_data() {
    QTest::addColumn<int>("silence_ms");
    QTest::addColumn<int>("total_ms");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("verdict"); // %1 is the program; a prefix when it ends in '('
    const QString no_progress = QStringLiteral(" No progress was shown: check that this is the "
                                               "board's port and that the board is in its "
                                               "bootloader.");
    // One line and then silence under a 1 s limit. The total limit of 600000 ms is far enough away
    // to play no part.
    QTest::newRow("silent") << 1000 << 600000 << QByteArray("echo started; exec cat")
                            << int(Flash_Job::Outcome::Silent_Too_Long)
                            << QStringLiteral(
                                   "Firmware upload stopped: %1 printed nothing for 1 s.") +
                                   no_progress;
    // The 60 s silence limit is never reached because a line arrives every 0.2 s. The 1.5 s total
    // limit ends the run.
    QTest::newRow("talks on and on")
        << 60000 << 1500 << QByteArray("while :; do echo tick; sleep 0.2; done")
        << int(Flash_Job::Outcome::Ran_Too_Long)
        << QStringLiteral("Firmware upload stopped: %1 ran longer than 1.5 s.") + no_progress;
    // Each line starts the silence limit again: 2.4 s of talk under a 1 s limit.
    QTest::newRow("talks often enough")
        << 1000 << 600000
        << QByteArray("i=0; while [ $i -lt 8 ]; do echo tick; sleep 0.3; i=$((i+1)); done")
        << int(Flash_Job::Outcome::Finished) << QStringLiteral("Firmware upload finished (");
}

void tst_Flash_Job::time_limits_stop_the_program() {
    QFETCH(int, silence_ms);
    QFETCH(int, total_ms);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QString, verdict);

    const QString program = Script(QString::fromLatin1(QTest::currentDataTag()), body);
    Flash_Job job;
    // Set before Start, so this run uses these limits instead of the defaults.
    job.Set_Time_Limits(silence_ms, total_ms);
    Recorder said(job);
    QVERIFY(job.Start(Choices(program)));
    // Up to 60 s, which is longer than any row's limit plus the time to stop the program.
    QTRY_COMPARE_WITH_TIMEOUT(said.outcomes.size(), 1, 60000);
    QCOMPARE(int(said.outcomes.first()), outcome);
    const QString text = said.lines.constLast().text;
    if (verdict.endsWith(QLatin1Char('('))) {
        QVERIFY2(text.startsWith(verdict), qPrintable(text));
    } else {
        QCOMPARE(text, verdict.arg(program));
    }
    QCOMPARE(said.lines.constLast().role, outcome == int(Flash_Job::Outcome::Finished)
                                              ? Flash_Job::Role::Success
                                              : Flash_Job::Role::Failure);
    // Every row prints before it ends, so the verdict never comes from a program that said
    // nothing.
    QVERIFY(!said.Texts(Flash_Job::Role::Output).isEmpty());
}

void tst_Flash_Job::limit_texts_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    // Whatever the defaults are, they must read as 30 s and 5 min.
    QTest::newRow("default silence limit") << Flash_Job::DEFAULT_SILENCE_MS << "30 s";
    QTest::newRow("default total limit") << Flash_Job::DEFAULT_TOTAL_MS << "5 min";
    // Whole minutes read in minutes. A minute and a half is not a whole minute, so it stays in
    // seconds.
    QTest::newRow("whole minutes") << 2 * 60 * 1000 << "2 min";
    QTest::newRow("a minute and a half") << 90 * 1000 << "90 s";
    // Fractions of a second keep one decimal.
    QTest::newRow("part of a second") << 1500 << "1.5 s";
    QTest::newRow("under a minute") << 59 * 1000 << "59 s";
}

void tst_Flash_Job::limit_texts() {
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(Flash_Job::Limit_Text(ms), text);
}

void tst_Flash_Job::verdict_says_where_it_stopped_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("silence_ms");
    // Percent as seen in the progress signal. With 50 cells making 100 %, each '#' is worth 2 %.
    QTest::addColumn<int>("stop_at");     // the test stops the run at this percent; -1: never
    QTest::addColumn<QString>("verdict"); // %1 is the program

    // printf needs '%%' for a literal '%'. A finished bar ends with its "100%" summary and a
    // newline, while an unfinished one ends right after its last '#'.
    const auto bar = [](const char *stage, int cells, bool done) {
        return QByteArray("printf '") + stage + " | " + QByteArray(cells, '#') +
               (done ? " | 100%% 0.10s\\n'; " : "'; ");
    };
    // 18 cells times 2 % gives 36 %.
    QTest::newRow("failed while writing")
        << bar("Writing", 18, false) + "exit 1" << 60000 << -1
        << QStringLiteral("Firmware upload failed: %1 exited with code 1. Writing stopped at "
                          "36 %.");
    // Writing finished at 100 %, and Reading stopped at 25 cells, i.e. 50 %.
    QTest::newRow("failed while verifying")
        << bar("Writing", 50, true) + bar("Reading", 25, false) + "exit 1" << 60000 << -1
        << QStringLiteral("Firmware upload failed: %1 exited with code 1. Reading stopped at "
                          "50 %.");
    QTest::newRow("failed after a finished stage")
        << bar("Writing", 50, true) + "exit 1" << 60000 << -1
        << QStringLiteral("Firmware upload failed: %1 exited with code 1. Stopped after Writing "
                          "had finished.");
    // The test stops the run once 9 cells, i.e. 18 %, have been reported. exec cat keeps the
    // program alive until then.
    QTest::newRow("stopped by the user while writing")
        << bar("Writing", 9, false) + "exec cat" << 60000 << 18
        << QStringLiteral("Firmware upload stopped: %1 was stopped by the user. Writing stopped "
                          "at 18 %.");
    // 10 cells give 20 %, followed by silence past the 1 s limit.
    QTest::newRow("silent while writing")
        << bar("Writing", 10, false) + "exec cat" << 1000 << -1
        << QStringLiteral("Firmware upload stopped: %1 printed nothing for 1 s. Writing stopped "
                          "at 20 %.");
    // These two lines replace the "No progress was shown" hint that the exit-code-3 row gets, with
    // a hint about the bootloader.
    QTest::newRow("bootloader not in sync")
        << QByteArray("echo 'avrdude: stk500_recv(): programmer is not responding'; "
                      "echo 'avrdude: stk500_getsync() attempt 1 of 10: not in sync: resp=0x00'; "
                      "exit 1")
        << 60000 << -1
        << QStringLiteral("Firmware upload failed: %1 exited with code 1. The bootloader did not "
                          "answer: wrong port, or the board is not in its bootloader.");
}

// No run that ends early leaves the last progress line to look like the end.
void tst_Flash_Job::verdict_says_where_it_stopped() {
    QFETCH(QByteArray, body);
    QFETCH(int, silence_ms);
    QFETCH(int, stop_at);
    QFETCH(QString, verdict);

    const QString program = Script(QString::fromLatin1(QTest::currentDataTag()), body);
    Flash_Job job;
    // The default total limit is long enough that only the row's silence limit or the test's Stop
    // can end the run early.
    job.Set_Time_Limits(silence_ms, Flash_Job::DEFAULT_TOTAL_MS);
    Recorder said(job);
    QVERIFY(job.Start(Choices(program)));
    if (stop_at >= 0) {
        // Waits until the last progress value is exactly the row's percent, so the verdict names a
        // known point.
        QTRY_VERIFY_WITH_TIMEOUT(
            !said.progress.isEmpty() && said.progress.constLast().second == stop_at, 20000);
        job.Stop();
    }
    QTRY_COMPARE_WITH_TIMEOUT(said.outcomes.size(), 1, 20000);
    QCOMPARE(said.lines.constLast().text, verdict.arg(program));
    QCOMPARE(said.lines.constLast().role, Flash_Job::Role::Failure);
    // The bar cut short is progress, never a log line of '#'.
    QVERIFY2(said.Texts(Flash_Job::Role::Output).filter(QLatin1String("#")).isEmpty(),
             qPrintable(said.Texts(Flash_Job::Role::Output).join(QLatin1Char('\n'))));
}

void tst_Flash_Job::busy_job_starts_nothing() {
    Flash_Job job;
    Recorder said(job);
    const QString program = Start_Waiting_Tool(job, said);
    QVERIFY(!program.isEmpty());

    Flash_Choices second = Choices(program);
    second.port = QStringLiteral("/dev/ttyOTHER");
    // A second Start while the first program runs is refused with one failure line and no finished
    // signal.
    QVERIFY(!job.Start(second));
    QCOMPARE(said.lines.constLast().text,
             QStringLiteral("Firmware upload already in progress: nothing started."));
    QCOMPARE(said.lines.constLast().role, Flash_Job::Role::Failure);
    QVERIFY(said.outcomes.isEmpty());
    // The running process and the stored choices still hold the first port, so the refused call
    // changed nothing.
    QVERIFY(job.Process().arguments().contains(QStringLiteral("/dev/ttyFAKE0")));
    QCOMPARE(job.Choices().port, QStringLiteral("/dev/ttyFAKE0"));

    // Stop_And_Wait returns only after the outcome has been delivered, so the check below needs no
    // QTRY.
    job.Stop_And_Wait();
    QCOMPARE(said.outcomes, QList<Flash_Job::Outcome>{Flash_Job::Outcome::Stopped});
}

void tst_Flash_Job::destroying_a_running_job_ends_its_program() {
    auto job = std::make_unique<Flash_Job>();
    Recorder said(*job);
    QVERIFY(!Start_Waiting_Tool(*job, said).isEmpty());
    // Taken while the job still exists, since the process object goes with it.
    const qint64 pid = job->Process().processId();
    QVERIFY(pid > 0);
    // Destroying the job ends and waits for its program.
    job.reset();
    // Waited for, so already reaped: the id names no process of ours.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
    // Destruction emits no finished signal, so the recorder, which is still alive here, sees no
    // outcome.
    QVERIFY(said.outcomes.isEmpty());
}

// A QCoreApplication without a GUI is enough. The QTRY macros spin its event loop while they wait.
QTEST_GUILESS_MAIN(tst_Flash_Job)
#include "tst_uploader_flash_job.moc"
