// kolvane-ppc flash and a port that another program holds: one line on
// standard error, status 4, and the flashing program never runs, since it
// heeds no lock and would write over whatever the other program is doing.

#include "FakeBoard.h"
#include "Hex_Records.h"
#include "Terminal_Lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Result of one kolvane-ppc run. exit_code stays -1 when the run timed out or did not end
// normally. err_lines holds standard error split at newlines, with empty lines dropped, so a
// single message with a trailing newline gives exactly one entry.
struct Flash_Run {
    int exit_code = -1;
    QString out;
    QStringList err_lines;
};
} // namespace

class tst_flash_lock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void held_port_runs_nothing_data();
    void held_port_runs_nothing();
    void free_port_runs_the_program();

private:
    Flash_Run Flash(const QString &port);
    // The script written in initTestCase runs touch on "$0 ran", which is marker_. So this file
    // exists only if the CLI actually started the programmer, and each test removes it first.
    bool Program_Ran() const { return QFileInfo::exists(marker_); }

    // Held for the whole test object, so the hex image, config and script written once in
    // initTestCase serve every test function and row.
    QTemporaryDir dir_;
    QString hex_;
    QString program_;
    QString conf_;
    QString marker_;
};

void tst_flash_lock::initTestCase() {
    QVERIFY(dir_.isValid());
    hex_ = dir_.filePath(QStringLiteral("fw.hex"));
    conf_ = dir_.filePath(QStringLiteral("avrdude.conf"));
    program_ = dir_.filePath(QStringLiteral("avrdude"));
    // Matches the script's "$0 ran", because $0 expands to program_'s own path.
    marker_ = program_ + QStringLiteral(" ran");
    // The hex image is built by hex_records::Image from 32 bytes of 0x21. The config is one
    // comment line. The script only creates marker_, so a run shows up as that file and nothing
    // else.
    const QList<QPair<QString, QByteArray>> files{
        {hex_, hex_records::Image(QByteArray(32, '\x21'))},
        {conf_, "# stand-in\n"},
        {program_, "#!/bin/sh\ntouch \"$0 ran\"\n"}};
    for (const auto &[path, content] : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    // Without the owner-execute bit the CLI could not start the script as its programmer.
    QVERIFY(QFile::setPermissions(program_, QFile::permissions(program_) | QFile::ExeOwner));
}

Flash_Run tst_flash_lock::Flash(const QString &port) {
    // KOLVANE_BUILD_DIR names the build folder. Without it, the parent of this binary's folder is
    // used; for example, build/tests/tst_flash_lock gives build/kolvane-ppc.
    const QString cli = QDir(qEnvironmentVariable("KOLVANE_BUILD_DIR",
                                                  QCoreApplication::applicationDirPath() + "/.."))
                            .filePath(QStringLiteral("kolvane-ppc"));
    QProcess process;
    process.start(cli, {"flash", hex_, "--port", port, "--programmer", program_, "--conf", conf_});
    Flash_Run run;
    // After 30 s the process is killed and reaped. The early return leaves exit_code at -1 and the
    // output empty, so the caller's status check fails instead of hanging.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err_lines =
        QString::fromLocal8Bit(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return run;
}

void tst_flash_lock::held_port_runs_nothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a Qt program: lock file and exclusive open") << "qt";
    QTest::newRow("a terminal program: lock file with its PID") << "lock file";
    QTest::newRow("exclusive open only") << "tiocexcl";
}

void tst_flash_lock::held_port_runs_nothing() {
    QFETCH(QString, how);
    // Cleared first so that Program_Ran reflects only this row's run.
    QFile::remove(marker_);
    FakeBoard board;
    const QString port = board.portPath();
    QVERIFY(!port.isEmpty());

    // Stays empty in the exclusive-open row, where the expected message names no program.
    QString holder; // as the line names it
    QSerialPort qt_port(port);
    std::optional<Terminal_Lock> lock;
    int exclusive = -1;
    if (how == QLatin1String("qt")) {
        QVERIFY(qt_port.open(QIODevice::ReadWrite));
        // A Qt open is expected to be reported as this test binary's file name, cut to 15
        // characters, followed by its PID.
        holder = QStringLiteral("%1 (PID %2)")
                     .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15))
                     .arg(QCoreApplication::applicationPid());
    } else if (how == QLatin1String("lock file")) {
        lock.emplace(port);
        if (!lock->Held()) {
            QSKIP("/var/lock is not writable here");
        }
        // The expected message pairs the name sleep with the PID that lock->Pid() reports.
        holder = QStringLiteral("sleep (PID %1)").arg(lock->Pid());
    } else {
        exclusive = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(exclusive >= 0);
        // After TIOCEXCL, a second open of the tty fails for a user without privilege. The open
        // below checks that this holds here.
        QCOMPARE(::ioctl(exclusive, TIOCEXCL), 0);
        const int second = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY);
        // If the second open succeeds, the exclusive flag has no effect for this user. The row
        // could not show a held port, so both descriptors are closed and the row is skipped.
        if (second >= 0) {
            ::close(second);
            ::close(exclusive);
            QSKIP("a privileged user passes an exclusive open");
        }
    }

    const Flash_Run run = Flash(port);
    // Closed only after Flash returns, so the port stays held for the whole run.
    if (exclusive >= 0) {
        ::close(exclusive);
    }
    QCOMPARE(run.exit_code, 4);
    const QString line =
        holder.isEmpty()
            ? QStringLiteral("another program is using %1 (a serial monitor, a terminal, the "
                             "flashing program): close it first")
                  .arg(port)
            : QStringLiteral("%1 is using %2: close it first").arg(holder, port);
    // Exactly one line on standard error, with the CLI's name as its prefix, and nothing else.
    QCOMPARE(run.err_lines, QStringList{"kolvane-ppc: " + line});
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    QVERIFY(!Program_Ran());
    // The holder still has the port as it had it.
    if (qt_port.isOpen()) {
        // The refused flash must leave the Qt holder's open port without an error.
        QVERIFY(qt_port.error() == QSerialPort::NoError);
    }
}

// The look at the lock lets a free port go: the program runs, and the port
// is free again for it and for the next program.
void tst_flash_lock::free_port_runs_the_program() {
    QFile::remove(marker_);
    FakeBoard board;
    const Flash_Run run = Flash(board.portPath());
    QVERIFY2(run.exit_code == 0, qPrintable(run.err_lines.join('\n')));
    QVERIFY(Program_Ran());
    // A fresh open after the run shows that the CLI released the port and any lock it took.
    QSerialPort after(board.portPath());
    QVERIFY2(after.open(QIODevice::ReadWrite), qPrintable(after.errorString()));
}

QTEST_GUILESS_MAIN(tst_flash_lock)
#include "tst_flash_lock.moc"
