// The board simulator program, driven through its pseudo-terminal as the
// program and avrdude drive it. Expected answers are built with the device
// link's own frame codec.

#include "MW/Frame_Protocol_Parser.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Upper bound in milliseconds for every wait in these tests: the simulator's start and stop, each
// exchange, and each poll of a frame log.
constexpr int wait_ms = 10000;

// Passes a fixed 2 as the second argument of the device link's own FP_Build_Frame. Expected
// answers therefore match the codec byte for byte, and a failure points at the simulator rather
// than at the test.
QByteArray frame(int cmd, int data0, int data1) {
    return Frame_Protocol_Parser::FP_Build_Frame(cmd, 2, data0, data1);
}

// Raw bytes from hex text, for streams the codec cannot build, such as damaged or cut-off frames.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

// Uses the directory named by KOLVANE_BUILD_DIR, or the parent of the test binary's directory when
// that variable is unset.
QString simulator_path() {
    return qEnvironmentVariable("KOLVANE_BUILD_DIR",
                                QCoreApplication::applicationDirPath() + "/..") +
           "/kolvane-board-sim";
}

// One running simulator; killed if a test ends early.
class Simulator {
public:
    // Kills the child only while it still runs, so a test that fails before stop() leaves no
    // simulator behind; the wait is bounded by wait_ms.
    ~Simulator() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(wait_ms);
        }
    }
    // The simulator must print the path of its pseudo-terminal as its first output line. True only
    // if that line starts with "/dev/", so a failed start, a crash or silence within wait_ms gives
    // false. Its stderr is forwarded, so its diagnostics show up in the test output.
    bool start(const QStringList &arguments) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(simulator_path(), arguments);
        QDeadlineTimer deadline(wait_ms);
        // waitForReadyRead can return with only part of a line buffered, so the loop keeps waiting
        // until a whole line is there. All rounds share one deadline rather than wait_ms each.
        while (!process.canReadLine() && process.waitForReadyRead(deadline.remainingTime())) {
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
        return path.startsWith("/dev/");
    }
    // Exit status after SIGTERM; -1 if it did not end normally.
    int stop() {
        process.terminate();
        // A timeout or an abnormal exit both give -1, so a caller comparing with 0 fails in either
        // case.
        if (!process.waitForFinished(wait_ms) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }

    // Public so tests can signal the child by its process id and open the port by path.
    QProcess process;
    QString path;
};

// Returns false if the pseudo-terminal cannot be opened; 115200 baud is the rate the simulator is
// started with when pacing is asked for.
bool open_port(QSerialPort &port, const QString &path) {
    port.setPortName(path);
    port.setBaudRate(QSerialPort::Baud115200);
    return port.open(QIODevice::ReadWrite);
}

// Writes `out` and collects bytes until `expected` have come or the wait ends.
QByteArray exchange(QSerialPort &port, const QByteArray &out, int expected) {
    port.write(out);
    QByteArray in;
    QDeadlineTimer deadline(wait_ms);
    // Ends on enough bytes, an expired deadline or a failed wait. readAll takes everything
    // available, so the result can be longer than expected, and it is shorter only on timeout.
    while (in.size() < expected && !deadline.hasExpired()) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(deadline.remainingTime())) {
            break;
        }
        in += port.readAll();
    }
    return in;
}

// Gives an empty list while the log file does not exist yet, so the QTRY checks that call it
// simply retry; blank lines are dropped.
QStringList log_lines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Writes data records of at most 16 bytes each, then an end-of-file record of type 1. For example,
// 300 bytes at 0x1C2 give 19 data records, 18 of 16 bytes and one of 12, at 0x1C2, 0x1D2 and
// onward.
QByteArray intel_hex(const QByteArray &data, int address) {
    QByteArray text;
    auto record = [&text](int at, int type, const QByteArray &payload) {
        QByteArray bytes;
        // Record layout: payload length, address with the high byte first, record type, then the
        // payload.
        bytes.append(char(payload.size())).append(char(at >> 8)).append(char(at & 0xFF));
        bytes.append(char(type)).append(payload);
        // The checksum is the low byte of the negated sum of every preceding byte, so the bytes of
        // a record add up to 0 modulo 256. For example, a sum of 0x1C3 gives 0x3D.
        int sum = 0;
        for (char byte : bytes) {
            sum += std::uint8_t(byte);
        }
        bytes.append(char(-sum & 0xFF));
        // Each record becomes a colon, uppercase hex and a newline.
        text += ':' + bytes.toHex().toUpper() + '\n';
    };
    for (int offset = 0; offset < data.size(); offset += 16) {
        // Only the low 16 bits of each address are written; the image used here ends well below
        // 0x10000.
        record(address + offset, 0, data.mid(offset, 16));
    }
    record(0, 1, {});
    return text;
}

} // namespace

class tst_link_board_sim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void garbageBeforeFirstAnswerOfEachOpening();
    void hangUp_data();
    void hangUp();
    void staleAnswerDoesNotReachNextClient();
    void avrdudeFlashes_data();
    void avrdudeFlashes();

private:
    // One temporary directory for every log, image and flash dump; file names come from test or
    // data-tag names, so rows do not share a file.
    QTemporaryDir dir;
};

void tst_link_board_sim::initTestCase() {
    // Fails at once with the expected path in the message when the simulator has not been built.
    QVERIFY2(QFileInfo(simulator_path()).isExecutable(), qPrintable(simulator_path()));
    QVERIFY(dir.isValid());
}

// Each row gives the simulator's extra arguments, the bytes written to it and the exact bytes it
// must answer.
void tst_link_board_sim::answers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");

    // The three requests 80, 82 and 84 are answered with 81, 83 and 85, whose data0 carries one
    // part of the firmware version: 1, 2 and 3 by default, or the parts given with --version-fw.
    const QByteArray handshake = frame(80, 0, 0) + frame(82, 0, 0) + frame(84, 0, 0);
    QTest::newRow("version, default")
        << QStringList() << handshake << frame(81, 1, 0) + frame(83, 2, 0) + frame(85, 3, 0);
    QTest::newRow("version, set") << QStringList{"--version-fw", "4.50.255"} << handshake
                                  << frame(81, 4, 0) + frame(83, 50, 0) + frame(85, 255, 0);
    // 0xB5 has five bits set: parity 1; address 5, auto CRC 0x15.
    QTest::newRow("PPC write, 16 first")
        << QStringList() << frame(15, 0, 0xB5) << frame(16, 0, 0x03) + frame(17, 0xB5, 0xB5);
    // 0x03 has two bits set, so parity is 0 and status data1 is 0x02; --order makes the data
    // answer 17 come before the status 16.
    QTest::newRow("PPC write, 17 first") << QStringList{"--order", "17,16"} << frame(15, 0, 0x03)
                                         << frame(17, 0x03, 0x03) + frame(16, 0, 0x02);
    // The value of --error-byte appears as data0 of the status answer. 0xE0 has three bits set, so
    // status data1 is 0x03.
    QTest::newRow("error byte") << QStringList{"--error-byte", "7"} << frame(15, 0, 0xE0)
                                << frame(16, 7, 0x03) + frame(17, 0xE0, 0xE0);
    // Pacing and delay change only when the answers come, not their bytes; 255 has eight bits set,
    // so status data1 is 0x02.
    QTest::newRow("paced and delayed")
        << QStringList{"--baud", "115200", "--delay-ms", "20"} << frame(15, 0, 255)
        << frame(16, 0, 0x02) + frame(17, 255, 255);
    // Only one answer is expected: the unknown code gets none, and the request that follows it is
    // still served.
    QTest::newRow("unknown code not answered")
        << QStringList() << frame(0x20, 0, 1) + frame(80, 0, 0) << frame(81, 1, 0);
    // The malformed frame gets no answer, but the whole frame right after it does.
    QTest::newRow("CRC low byte first ignored")
        << QStringList() << hex("FFEF50020000EFFF0986") + frame(82, 0, 0) << frame(83, 2, 0);
    QTest::newRow("wrong trailer ignored")
        << QStringList() << hex("FFEF54020000FFFF96A5") + frame(84, 0, 0) << frame(85, 3, 0);
    // Noise, bootloader-like bytes and a cut-off frame before a whole one.
    QTest::newRow("resynchronised after garbage")
        << QStringList() << hex("0012EF41812050FF00FFEF0F02") + frame(15, 0, 0x40)
        << frame(16, 0, 0x03) + frame(17, 0x40, 0x40);
}

// Each row gets its own simulator and log. After the exchange the log must begin with OPEN and end
// with CLOSED, and the simulator must leave with exit code 0 after SIGTERM.
void tst_link_board_sim::answers() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);
    const QString log = dir.filePath(QTest::currentDataTag());
    Simulator simulator;
    QVERIFY(simulator.start(arguments + QStringList{"--frame-log", log}));
    QSerialPort port;
    QVERIFY(open_port(port, simulator.path));

    // Compared as spaced hex, so a mismatch prints readable bytes.
    QCOMPARE(exchange(port, sent, expected.size()).toHex(' '), expected.toHex(' '));
    port.close();
    // QTRY because the simulator writes its log on its own time after the port is closed.
    QTRY_COMPARE_WITH_TIMEOUT(log_lines(log).value(0), QStringLiteral("OPEN"), wait_ms);
    QTRY_COMPARE_WITH_TIMEOUT(log_lines(log).constLast(), QStringLiteral("CLOSED"), wait_ms);
    QCOMPARE(simulator.stop(), 0);
}

// With --garbage 25, each opening's first answer is preceded by 25 bytes, none of them 0xFF. The
// second request on the same opening gets exactly its 10-byte answer, which shows the garbage
// comes only before an opening's first answer.
void tst_link_board_sim::garbageBeforeFirstAnswerOfEachOpening() {
    const QString log = dir.filePath("garbage");
    Simulator simulator;
    QVERIFY(simulator.start({"--garbage", "25", "--frame-log", log}));
    for (int opening = 1; opening <= 2; ++opening) {
        QSerialPort port;
        QVERIFY(open_port(port, simulator.path));
        // 35 is the 25 garbage bytes plus one 10-byte answer.
        const QByteArray first = exchange(port, frame(80, 0, 0), 35);
        QCOMPARE(first.size(), 35);
        QVERIFY(!first.left(25).contains(char(0xFF)));
        QCOMPARE(first.mid(25).toHex(' '), frame(81, 1, 0).toHex(' '));
        QCOMPARE(exchange(port, frame(82, 0, 0), 10).toHex(' '), frame(83, 2, 0).toHex(' '));
        port.close();
        // Waits until the log shows as many CLOSED lines as openings so far, so the second opening
        // begins only after the simulator has seen the first close.
        QTRY_COMPARE_WITH_TIMEOUT(log_lines(log).count("CLOSED"), opening, wait_ms);
    }
}

void tst_link_board_sim::hangUp_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("after two frames") << false;
    QTest::newRow("on SIGUSR1") << true;
}

// After a hang-up the port reports an error, no answer is left to read, and the log holds exactly
// OPEN, the received frames and HANGUP, with no CLOSED. The terminal's path is removed, and the
// simulator still exits with 0.
void tst_link_board_sim::hangUp() {
    QFETCH(bool, bySignal);
    const QString log = dir.filePath(QTest::currentDataTag());
    Simulator simulator;
    QStringList arguments{"--frame-log", log};
    if (!bySignal) {
        // The hang-up comes with the second received frame, which is the frame written below.
        arguments << "--hangup-after"
                  << "2";
    }
    QVERIFY(simulator.start(arguments));
    QSerialPort port;
    QVERIFY(open_port(port, simulator.path));
    QCOMPARE(exchange(port, frame(80, 0, 0), 10).toHex(' '), frame(81, 1, 0).toHex(' '));

    QStringList expected{"OPEN", "RX cmd=80 len=2 data0=0 data1=0"};
    if (bySignal) {
        // The signal goes to the simulator's process id.
        QVERIFY(::kill(pid_t(simulator.process.processId()), SIGUSR1) == 0);
    } else {
        port.write(frame(82, 0, 0));
        expected << "RX cmd=82 len=2 data0=0 data1=0";
    }
    expected << "HANGUP";
    // Polls until QSerialPort notices the other side has gone.
    QTRY_VERIFY_WITH_TIMEOUT(port.error() != QSerialPort::NoError, wait_ms);
    // The second frame got no answer before the hang-up.
    QCOMPARE(port.bytesAvailable(), qint64(0));
    QCOMPARE(log_lines(log), expected);
    port.close();
    // The device node of the terminal no longer exists after the hang-up.
    QVERIFY(!QFile::exists(simulator.path));
    QCOMPARE(simulator.stop(), 0);
}

// An answer left unread in the terminal by a client that has gone must not
// reach the next client, which reads its answers in tens.
void tst_link_board_sim::staleAnswerDoesNotReachNextClient() {
    // A raw descriptor is used so the answer can be left unread: poll only waits until it is
    // readable, and the descriptor is then closed without reading.
    const QString log = dir.filePath("stale");
    Simulator simulator;
    QVERIFY(simulator.start({"--frame-log", log}));
    const QByteArray path = simulator.path.toLocal8Bit();
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    const int client = ::open(path.constData(), O_RDWR | O_NOCTTY);
    QVERIFY(client >= 0);
    const QByteArray request = frame(80, 0, 0);
    QCOMPARE(::write(client, request.constData(), request.size()), ssize_t(request.size()));
    pollfd answer{client, POLLIN, 0};
    // A result of 1 means the answer is waiting in the terminal when the client closes.
    QCOMPARE(::poll(&answer, 1, wait_ms), 1);
    ::close(client);
    // The next client opens only after the simulator has logged the first client's close.
    QTRY_COMPARE_WITH_TIMEOUT(log_lines(log).constLast(), QStringLiteral("CLOSED"), wait_ms);

    QSerialPort port;
    QVERIFY(open_port(port, simulator.path));
    // Exactly 10 bytes are read; a stale 81 left from the first client would arrive first and fail
    // the comparison.
    QCOMPARE(exchange(port, frame(84, 0, 0), 10).toHex(' '), frame(85, 3, 0).toHex(' '));
}

void tst_link_board_sim::avrdudeFlashes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unpaced") << QStringList();
    QTest::newRow("paced at 115200 baud") << QStringList{"--baud", "115200"};
}

// Debian's avrdude writes and verifies an image through the bootloader; the
// same port then serves command frames to the next client.
void tst_link_board_sim::avrdudeFlashes() {
    QFETCH(QStringList, arguments);
    const QString avrdude = "/usr/bin/avrdude";
    const QString config = "/etc/avrdude.conf";
    // Skipped rather than failed on systems without avrdude or its configuration.
    if (!QFileInfo(avrdude).isExecutable() || !QFileInfo::exists(config)) {
        QSKIP("avrdude is not installed");
    }
    // 300 bytes from an odd address: three pages, none of them whole.
    const int address = 0x1C2;
    QByteArray image(300, Qt::Uninitialized);
    // A fixed seed gives the same image on every run, so a failure can be repeated.
    QRandomGenerator random(328);
    for (char &byte : image) {
        byte = char(random.bounded(256));
    }
    // File names carry the data tag, so the paced and unpaced rows do not overwrite each other.
    const QString hex_path = dir.filePath(QTest::currentDataTag() + QStringLiteral(".hex"));
    QFile hex_file(hex_path);
    QVERIFY(hex_file.open(QIODevice::WriteOnly));
    hex_file.write(intel_hex(image, address));
    hex_file.close();
    const QString flash_path = dir.filePath(QTest::currentDataTag() + QStringLiteral(".bin"));

    Simulator simulator;
    // --flash-out names the file where the simulator leaves its flash contents.
    QVERIFY(simulator.start(arguments + QStringList{"--flash-out", flash_path}));
    QProcess flasher;
    flasher.setProcessChannelMode(QProcess::MergedChannels);
    // Uses the arduino programmer type for an atmega328p at 115200 baud. -D turns off avrdude's
    // automatic chip erase, and -U writes the Intel HEX file to flash.
    flasher.start(avrdude, {"-C", config, "-p", "atmega328p", "-c", "arduino", "-P", simulator.path,
                            "-b", "115200", "-D", "-Uflash:w:" + hex_path + ":i"});
    // Flashing goes through a serial bootloader exchange, so it gets far more time than one frame
    // exchange.
    QVERIFY(flasher.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(flasher.readAll());
    QVERIFY2(flasher.exitStatus() == QProcess::NormalExit && flasher.exitCode() == 0,
             qPrintable(output));
    // avrdude read the image back and found it matching.
    QVERIFY2(output.contains("300 bytes of flash verified"), qPrintable(output));

    QFile flash_file(flash_path);
    QVERIFY(flash_file.open(QIODevice::ReadOnly));
    // Expects 32 KiB of 0xFF with the image at 0x1C2, that is from byte 450 up to byte 749. Bytes
    // outside the written range must be left as 0xFF.
    QByteArray expected(32 * 1024, char(0xFF));
    expected.replace(address, image.size(), image);
    QVERIFY(flash_file.readAll() == expected);

    QSerialPort port;
    QVERIFY(open_port(port, simulator.path));
    // After the flasher has gone, the same terminal answers command frames again.
    QCOMPARE(exchange(port, frame(80, 0, 0), 10).toHex(' '), frame(81, 1, 0).toHex(' '));
}

QTEST_GUILESS_MAIN(tst_link_board_sim)
#include "tst_link_board_sim.moc"
