#pragma once

// Running kolvane-ppc and the board simulator kolvane-board-sim from the
// build folder, for tests and benchmarks of the command-line companion.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace cli_run {

constexpr int wait_ms = 60000;

inline QString Build_Path(const QString &program) {
    return qEnvironmentVariable("KOLVANE_BUILD_DIR",
                                QCoreApplication::applicationDirPath() + "/..") +
           "/" + program;
}

inline QString Cli() {
    return Build_Path("kolvane-ppc");
}

// What a run of a program ended with; exit_code stays -1 for a crash or a hang.
struct Run_Result {
    int exit_code = -1;
    QString out;
    QStringList err_lines;
    qint64 ms = 0; // from the start to the end
};

inline void Start(QProcess &process, const QString &program, const QStringList &arguments) {
    // Never prompts: nothing ever comes on standard input.
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    process.start(program, arguments);
    process.closeWriteChannel();
}

inline Run_Result Finish(QProcess &process) {
    Run_Result result;
    if (!process.waitForFinished(wait_ms) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exit_code = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err_lines =
        QString::fromLocal8Bit(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    return result;
}

// kolvane-ppc with the arguments (and the environment, when one is given).
inline Run_Result Run(const QStringList &arguments, const QProcessEnvironment &env = {}) {
    QProcess cli;
    if (!env.isEmpty()) {
        cli.setProcessEnvironment(env);
    }
    QElapsedTimer clock;
    clock.start();
    Start(cli, Cli(), arguments);
    Run_Result result = Finish(cli);
    result.ms = clock.elapsed();
    return result;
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
    QList<QByteArray> Frame_Log() const {
        QFile file(dir.filePath("frames"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    }
    // The codes of the PPC writes the simulator received, in order.
    QList<int> Ppc_Writes() const {
        QList<int> codes;
        const QRegularExpression write("^RX cmd=15 len=2 data0=0 data1=(\\d+)$");
        for (const QByteArray &line : Frame_Log()) {
            const QRegularExpressionMatch match = write.match(QString::fromUtf8(line));
            if (match.hasMatch()) {
                codes << match.captured(1).toInt();
            }
        }
        return codes;
    }

    // Waits until the simulator has received at least count PPC writes.
    bool Wait_For_Writes(int count) const {
        QDeadlineTimer deadline(wait_ms);
        while (Ppc_Writes().size() < count) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(5);
        }
        return true;
    }
    // The lock files the serial-port facility would leave for this port.
    QStringList Lock_Files() const {
        const QString name = "LCK.." + path.mid(QStringLiteral("/dev/").size()).replace('/', '_');
        return {"/var/lock/" + name, "/run/lock/" + name};
    }

    QTemporaryDir dir;
    QProcess process;
    QString path;
};

} // namespace cli_run
