// The UART channel over a fake board on a pseudo-terminal: chunking, the
// open/close/failure states, the queue bound and the settings.

#include "FakeBoard.h"
#include "ProcessInfo.h"

#include "Common/Link_Error.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"
#include "PHY/Peripheral/UART_Class.h"

#include <QDir>
#include <QSerialPortInfo>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
// UART_Queue() is a static queue shared by every UART_Class and outliving them, so tests empty it
// to keep chunks from leaking into the next test; the loop ends when a get returns nothing.
QList<QByteArray> drain_uart_queue() {
    QList<QByteArray> chunks;
    while (auto chunk = UART_Class::UART_Queue()._get_queues_data()) {
        chunks.append(*chunk);
    }
    return chunks;
}

// Reads one setting through the channel's IO control with a two-element GET frame.
QVariant get(UART_Class &uart, const char *key) {
    return uart.UART_IO_Control({"GET", key});
}

// Every setting, to compare whole sets.
QVariantList all_of(const Serial_Settings &s) {
    return {
        s.port,       s.baudrate, s.bytesize, s.parity,        s.stopbits,           s.timeout,
        s.xonxoff,    s.rtscts,   s.dsrdtr,   s.write_timeout, s.inter_byte_timeout, s.exclusive,
        s.buffer_size};
}

} // namespace

class tst_link_uart : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructorAppliesChannelSettings();
    void teardownPutsBackSerialSettings();
    void dispatchHoldsEveryKey();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void settingsFailures_data();
    void settingsFailures();
    void extraPorts();

    void chunksCutByCount();
    void writesAndReadsAtOnce();
    void writeWhileClosedIsDiscarded();
    void openTwiceAndCloseTwice();
    void openFailsWithoutThread();
    void queueCountsWhatItDrops_data();
    void queueCountsWhatItDrops();
    void queueBoundDropsThe31stChunk();
    void chunksSurviveCloseAndOpen();
    void boardHangUpClearsOpenFlag();
    void boardHangUpClosesTheDevice();
    void blockingReads();

private:
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<UART_Class> uart;
    bool open_uart();
};

// Each test gets a new pseudo-terminal board and a new channel; if the board cannot be made, the
// test fails here.
void tst_link_uart::init() {
    board = std::make_unique<FakeBoard>();
    QVERIFY(board->isValid());
    uart = std::make_unique<UART_Class>();
}

void tst_link_uart::cleanup() {
    uart.reset(); // closes a port that is still open
    board.reset();
    // The shared queue and its drop count survive the channel, so both are emptied here, together
    // with the extra-ports variable that extraPorts sets.
    drain_uart_queue();
    UART_Class::UART_Queue()._take_queues_dropped();
    qunsetenv("KOLVANE_EXTRA_PORTS");
}

bool tst_link_uart::open_uart() {
    // The default port is "COM7", so the port is pointed at the board's pseudo-terminal before
    // opening.
    uart->UART_IO_Control({"SET", "PORT", board->portPath()});
    return uart->UART_Open();
}

void tst_link_uart::constructorAppliesChannelSettings() {
    QCOMPARE(get(*uart, "PORT"), QVariant("COM7"));
    QCOMPARE(get(*uart, "BAUD"), QVariant(115200));
    QCOMPARE(get(*uart, "BYTESIZE"), QVariant(8));
    QCOMPARE(get(*uart, "PARITY"), QVariant("N"));
    QCOMPARE(get(*uart, "STOPBITS").toDouble(), 1.0);
    QCOMPARE(get(*uart, "TIMEOUT").toDouble(), 20.0);
    QCOMPARE(get(*uart, "XONXOFF"), QVariant(false));
    QCOMPARE(get(*uart, "RTSCTS"), QVariant(false));
    QCOMPARE(get(*uart, "DSRDTR"), QVariant(false));
    QCOMPARE(get(*uart, "WRITE TIMEOUT").toDouble(), 0.0);
    QCOMPARE(get(*uart, "INTERBYTE TIMEOUT").toDouble(), 0.0);
    QVERIFY(get(*uart, "EXCLUSIVE").isNull());
    // The buffer size is not read back through the channel here but straight from the shared
    // Serial_Port_Object.
    QCOMPARE(Serial_Port_Object::instance().settings().buffer_size, 4096);
    // The channel raises the shared queue's bound to 30 from the class default of 12.
    QCOMPARE(UART_Class::UART_Queue()._get_queues_maxsize(), 30);
    QCOMPARE(get(*uart, "OPEN"), QVariant(true)); // before any open
}

void tst_link_uart::teardownPutsBackSerialSettings() {
    const IO_Frame changes[] = {
        {"SET", "PORT", "/dev/ttyS9"}, {"SET", "BAUD", 9600},           {"SET", "BYTESIZE", 7},
        {"SET", "PARITY", "E"},        {"SET", "STOPBITS", 2},          {"SET", "TIMEOUT", 3},
        {"SET", "XONXOFF", true},      {"SET", "RTSCTS", true},         {"SET", "DSRDTR", true},
        {"SET", "WRITE TIMEOUT", 4},   {"SET", "INTERBYTE TIMEOUT", 5}, {"SET", "EXCLUSIVE", true},
        {"SET", "BUFF_SIZE", 512}};
    for (const IO_Frame &change : changes) {
        // Every SET in the list must be accepted, so that the values after teardown differ from
        // the values that were set.
        QCOMPARE(uart->UART_IO_Control(change), QVariant(true));
    }
    // Destroying the channel writes its teardown values into the Serial_Port_Object singleton,
    // which outlives it and can be read afterwards.
    uart.reset();
    Serial_Settings expected;
    // Teardown sets the port to "COM4" and the time-out to 0, not to the "COM7" and 20 that the
    // constructor applies.
    expected.port = "COM4";
    expected.baudrate = 115200;
    expected.bytesize = 8;
    expected.parity = "E"; // not among the settings put back
    expected.stopbits = 2; // nor this
    expected.timeout = 0.0;
    expected.xonxoff = false;
    expected.rtscts = false;
    expected.dsrdtr = false;
    expected.write_timeout = 0.0;
    expected.inter_byte_timeout = 0.0;
    expected.exclusive = QVariant(); // not set
    expected.buffer_size = 512;      // a recommendation only; left as it is
    QCOMPARE(all_of(Serial_Port_Object::instance().settings()), all_of(expected));
}

void tst_link_uart::dispatchHoldsEveryKey() {
    QStringList keys = UART_Class::UART_IO_CTRL_Dict().keys();
    // Both lists are sorted so that only the set of keys counts, not the order the dictionary
    // returns them in; a key added or removed fails this test.
    keys.sort();
    QStringList expected{"PORT",      "PORTS",     "BAUD",          "BYTESIZE",
                         "PARITY",    "STOPBITS",  "TIMEOUT",       "XONXOFF",
                         "RTSCTS",    "DSRDTR",    "WRITE TIMEOUT", "INTERBYTE TIMEOUT",
                         "EXCLUSIVE", "BUFF_SIZE", "OPEN",          "OPEN ERROR", "STALE BYTES"};
    expected.sort();
    QCOMPARE(keys, expected);
}

void tst_link_uart::settingsRoundTrip_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("PORT") << "PORT" << QVariant("/dev/ttyUSB3");
    QTest::newRow("BAUD") << "BAUD" << QVariant(9600);
    QTest::newRow("BYTESIZE") << "BYTESIZE" << QVariant(7);
    QTest::newRow("PARITY") << "PARITY" << QVariant("O");
    QTest::newRow("STOPBITS") << "STOPBITS" << QVariant(1.5);
    QTest::newRow("TIMEOUT") << "TIMEOUT" << QVariant(0.25);
    QTest::newRow("XONXOFF") << "XONXOFF" << QVariant(true);
    QTest::newRow("RTSCTS") << "RTSCTS" << QVariant(true);
    QTest::newRow("DSRDTR") << "DSRDTR" << QVariant(true);
    QTest::newRow("WRITE TIMEOUT") << "WRITE TIMEOUT" << QVariant(0.5);
    QTest::newRow("INTERBYTE TIMEOUT") << "INTERBYTE TIMEOUT" << QVariant(0.125);
    QTest::newRow("EXCLUSIVE") << "EXCLUSIVE" << QVariant(true);
}

void tst_link_uart::settingsRoundTrip() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    // SET answers true and a GET returns the same QVariant, fractional values included, such as
    // 1.5 stop bits or a 0.125 inter-byte time-out.
    QCOMPARE(uart->UART_IO_Control({"SET", key, value}), QVariant(true));
    QCOMPARE(uart->UART_IO_Control({"GET", key}), value);
}

void tst_link_uart::settingsFailures_data() {
    QTest::addColumn<IO_Frame>("request");
    QTest::newRow("SET without value") << IO_Frame{"SET", "BAUD"};
    QTest::newRow("missing key") << IO_Frame{"GET", "SPEED"};
    // PORTS can only be read and BUFF_SIZE only set; asking the other way round throws.
    QTest::newRow("SET of a list") << IO_Frame{"SET", "PORTS", "x"};
    QTest::newRow("GET of a setter only") << IO_Frame{"GET", "BUFF_SIZE"};
    QTest::newRow("SET OPEN") << IO_Frame{"SET", "OPEN", false};
    QTest::newRow("other operation") << IO_Frame{"PUT", "BAUD"};
    QTest::newRow("key only") << IO_Frame{"GET"};
    QTest::newRow("text for a number") << IO_Frame{"SET", "BAUD", "fast"};
    QTest::newRow("number for a text") << IO_Frame{"SET", "PORT", 7};
    QTest::newRow("nine data bits") << IO_Frame{"SET", "BYTESIZE", 9};
    QTest::newRow("unknown parity") << IO_Frame{"SET", "PARITY", "X"};
    QTest::newRow("negative time-out") << IO_Frame{"SET", "TIMEOUT", -1};
    QTest::newRow("zero baud") << IO_Frame{"SET", "BAUD", 0};
    QTest::newRow("negative baud") << IO_Frame{"SET", "BAUD", -9600};
    // 4294967296 is 2^32 and does not fit in an int, so it is refused rather than cut down.
    QTest::newRow("baud beyond int") << IO_Frame{"SET", "BAUD", 4294967296.0};
    QTest::newRow("fractional baud") << IO_Frame{"SET", "BAUD", 9600.5};
    QTest::newRow("three stop bits") << IO_Frame{"SET", "STOPBITS", 3};
    QTest::newRow("zero stop bits") << IO_Frame{"SET", "STOPBITS", 0};
    QTest::newRow("zero buffer size") << IO_Frame{"SET", "BUFF_SIZE", 0};
    QTest::newRow("negative buffer size") << IO_Frame{"SET", "BUFF_SIZE", -4096};
    QTest::newRow("buffer size beyond int") << IO_Frame{"SET", "BUFF_SIZE", 1e12};
    QTest::newRow("infinite time-out") << IO_Frame{"SET", "TIMEOUT", "inf"};
    QTest::newRow("negative write time-out") << IO_Frame{"SET", "WRITE TIMEOUT", -0.5};
    QTest::newRow("negative inter-byte time-out") << IO_Frame{"SET", "INTERBYTE TIMEOUT", -1};
    QTest::newRow("text for exclusive") << IO_Frame{"SET", "EXCLUSIVE", "yes"};
    // Text is refused for EXCLUSIVE even when QVariant could turn it into a bool, as with "false".
    QTest::newRow("text false for exclusive") << IO_Frame{"SET", "EXCLUSIVE", "false"};
}

void tst_link_uart::settingsFailures() {
    QFETCH(IO_Frame, request);
    const Serial_Settings before = Serial_Port_Object::instance().settings();
    // Each failing request must throw Link_Error and must leave every shared setting unchanged, as
    // the snapshot taken before shows.
    QVERIFY_EXCEPTION_THROWN(uart->UART_IO_Control(request), Link_Error);
    QCOMPARE(all_of(Serial_Port_Object::instance().settings()), all_of(before));
}

void tst_link_uart::extraPorts() {
    const int machine_ports = QSerialPortInfo::availablePorts().size();
    const Port_List plain = qvariant_cast<Port_List>(get(*uart, "PORTS"));
    // Without the variable, the list may hold fewer ports than the machine reports but never more,
    // and none is labelled "Extra port".
    QVERIFY(plain.size() <= machine_ports);
    for (const Port_Descriptor &port : plain) {
        QVERIFY(port.description != "Extra port");
    }

    // The doubled separator puts an empty entry between the two paths; that entry is skipped, so
    // exactly two extra ports follow, in the order they are given.
    qputenv("KOLVANE_EXTRA_PORTS", QString("%1%2%2/tmp/board")
                                       .arg(board->portPath())
                                       .arg(QDir::listSeparator())
                                       .toLocal8Bit());
    const Port_List ports = qvariant_cast<Port_List>(get(*uart, "PORTS"));
    QCOMPARE(ports.size(), plain.size() + 2);
    for (int i = 0; i < plain.size(); ++i) {
        // The extra ports are added after the machine's ports, which keep their order.
        QCOMPARE(ports[i].device, plain[i].device);
    }
    QCOMPARE(ports[plain.size()].device, board->portPath());
    QCOMPARE(ports[plain.size()].description, QString("Extra port"));
    QCOMPARE(ports[plain.size() + 1].device, QString("/tmp/board"));
    QCOMPARE(ports[plain.size() + 1].description, QString("Extra port"));
}

void tst_link_uart::chunksCutByCount() {
    QVERIFY(open_uart());
    const QByteArray stream = "abcdefghijklmnopqrstuvwxyz0123456789";
    // 25 bytes at once: two chunks at once; the five left over go on as a
    // shorter chunk once the line has gone quiet, and the count starts again.
    board->send(stream.left(25));
    QList<QByteArray> chunks;
    // Waiting stops once three chunks have arrived or a five-second wait times out.
    while (chunks.size() < 3 && uart->UART_Wait_Data_Available(5000)) {
        chunks += drain_uart_queue();
    }
    QCOMPARE(chunks, (QList<QByteArray>{stream.left(10), stream.mid(10, 10), stream.mid(20, 5)}));
    // After the count restarts, ten new bytes arrive as exactly one chunk.
    board->send(stream.mid(25, 10));
    QVERIFY(uart->UART_Wait_Data_Available(5000));
    QCOMPARE(uart->UART_Read(), std::optional<QByteArray>(stream.mid(25, 10)));
    QVERIFY(uart->UART_Close());
}

void tst_link_uart::writesAndReadsAtOnce() {
    board->setAutoAnswer(true);
    QVERIFY(open_uart());
    const int commands = 60;
    const int ahead = 5; // answers in flight stay well below the queue's capacity
    std::mutex mutex;
    std::condition_variable answered_cv;
    int answered = 0;
    // The writer sends command code only once answered is at least code - 5, so at most six
    // commands, or twelve answer chunks, are in flight; on a five-second stall it stops rather
    // than hang the join.
    std::thread writer([&] {
        for (int code = 0; code < commands; ++code) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!answered_cv.wait_for(lock, std::chrono::seconds(5),
                                      [&] { return answered >= code - ahead; })) {
                return;
            }
            lock.unlock();
            uart->UART_Write(FakeBoard::frame(15, 0, std::uint8_t(code)));
        }
    });
    QList<QByteArray> answers;
    while (answers.size() < 2 * commands && uart->UART_Wait_Data_Available(5000)) {
        answers += drain_uart_queue();
        std::lock_guard<std::mutex> lock(mutex);
        // Each command brings two answer chunks, so the number of commands answered is half the
        // number of chunks.
        answered = answers.size() / 2;
        answered_cv.notify_all();
    }
    writer.join();
    QCOMPARE(answers.size(), 2 * commands);
    for (int code = 0; code < commands; ++code) {
        const std::uint8_t c = std::uint8_t(code);
        // Answers arrive in command order as a frame 16 and then a frame 17, both built from the
        // code with FakeBoard's helpers.
        QCOMPARE(answers[2 * code], FakeBoard::frame(16, 0, 0x02 | FakeBoard::parityOf(c)));
        QCOMPARE(answers[2 * code + 1],
                 FakeBoard::frame(17, c, FakeBoard::addressOf(c) << 5 | FakeBoard::autoCrcOf(c)));
    }
    QVERIFY(uart->UART_Close());
}

void tst_link_uart::writeWhileClosedIsDiscarded() {
    // A write made before any open is dropped, not kept for later: the board's first frame is 82.
    uart->UART_Write(FakeBoard::frame(80, 0, 0));
    QVERIFY(open_uart());
    uart->UART_Write(FakeBoard::frame(82, 0, 0));
    uart->UART_Flush();
    QVERIFY(board->waitForFrames(1, 5000));
    QCOMPARE(board->receivedFrames(), QList<QByteArray>{FakeBoard::frame(82, 0, 0)});
    QVERIFY(uart->UART_Close());
    // A write after close is dropped too, so the board's second frame is 80 and never 84.
    uart->UART_Write(FakeBoard::frame(84, 0, 0));
    QVERIFY(open_uart());
    uart->UART_Write(FakeBoard::frame(80, 0, 0));
    QVERIFY(board->waitForFrames(2, 5000));
    QCOMPARE(board->receivedFrames().last(), FakeBoard::frame(80, 0, 0));
}

void tst_link_uart::openTwiceAndCloseTwice() {
    // Closing a channel that is not open returns false; QTRY_COMPARE retries because threads start
    // and stop on their own time.
    QVERIFY(!uart->UART_Close());
    QTRY_COMPARE(linkThreads(), 0);
    QVERIFY(open_uart());
    QTRY_COMPARE(linkThreads(), 1);
    // A second open is refused and starts no second thread.
    QVERIFY(!uart->UART_Open());
    QTRY_COMPARE(linkThreads(), 1);
    QVERIFY(uart->UART_Close());
    QTRY_COMPARE(linkThreads(), 0);
    QVERIFY(!uart->UART_Close());
}

void tst_link_uart::openFailsWithoutThread() {
    uart->UART_IO_Control({"SET", "PORT", "/dev/kolvane-no-such-port"});
    // A failed open starts no thread and leaves the channel unconnected; a later open to the board
    // still succeeds.
    QVERIFY(!uart->UART_Open());
    QTRY_COMPARE(linkThreads(), 0);
    QVERIFY(!uart->_get_is_connected());
    QVERIFY(open_uart());
}

void tst_link_uart::queueCountsWhatItDrops_data() {
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("taken_between");
    QTest::addColumn<int>("dropped");
    QTest::newRow("never full") << 30 << 12 << 0 << 0;
    QTest::newRow("one past") << 30 << 31 << 0 << 1;
    QTest::newRow("far past") << 6 << 1006 << 0 << 1000;
    QTest::newRow("no room at all") << 0 << 5 << 0 << 5;
    // Capacity 6, with 4 taken at i = 10: the first ten stores keep 6 and refuse 4, the take
    // leaves 2, and the last ten keep 4 and refuse 6, so 10 are dropped in all.
    QTest::newRow("room made halfway") << 6 << 20 << 4 << 10;
}

void tst_link_uart::queueCountsWhatItDrops() {
    QFETCH(int, capacity);
    QFETCH(int, stored);
    QFETCH(int, taken_between);
    QFETCH(int, dropped);
    Queues_Class<QByteArray> queue;
    queue._set_queues_maxsize(capacity);
    int refused = 0;
    for (int i = 0; i < stored; ++i) {
        if (i == stored / 2) {
            for (int t = 0; t < taken_between; ++t) {
                QVERIFY(queue._get_queues_data());
            }
        }
        // Any nonzero result from a store means the item was refused.
        refused += queue._set_queues_data(QByteArray::number(i)) != 0;
    }
    QCOMPARE(refused, dropped);
    QCOMPARE(queue._get_queues_dropped(), qint64(dropped));
    QCOMPARE(queue._get_queues_dropped(), qint64(dropped)); // reading keeps the count
    // Taking the count returns it and resets it to zero.
    QCOMPARE(queue._take_queues_dropped(), qint64(dropped));
    QCOMPARE(queue._get_queues_dropped(), qint64(0));
    QCOMPARE(queue._get_queues_size(), std::min(capacity, stored - taken_between));
}

void tst_link_uart::queueBoundDropsThe31stChunk() {
    QVERIFY(open_uart());
    QCOMPARE(uart->UART_Dropped_Count(false), qint64(0));
    QByteArray stream;
    // 31 ten-byte frames at once make 31 chunks for a queue bounded at 30.
    for (int i = 0; i < 31; ++i) {
        stream += FakeBoard::frame(17, std::uint8_t(i), 0);
    }
    board->send(stream);
    QTRY_COMPARE(UART_Class::UART_Queue()._get_queues_size(), 30);
    // Waiting until the port has no bytes pending ensures that the 31st chunk has been handled
    // before the drop count is read.
    QTRY_COMPARE(uart->_get_in_waiting(), 0);
    const QList<QByteArray> chunks = drain_uart_queue();
    QCOMPARE(chunks.size(), 30);
    // The chunks kept are the first 30, up to frame 29; the last one is the one dropped.
    QCOMPARE(chunks.last(), FakeBoard::frame(17, 29, 0));
    // Passing false only reads the count; passing true returns it and clears it, so the next read
    // gives 0.
    QCOMPARE(uart->UART_Dropped_Count(false), qint64(1));
    QCOMPARE(uart->UART_Dropped_Count(true), qint64(1));
    QCOMPARE(uart->UART_Dropped_Count(false), qint64(0));
    // The reader goes on after a drop.
    board->send(FakeBoard::frame(16, 0, 2));
    QVERIFY(uart->UART_Wait_Data_Available(5000));
    QCOMPARE(uart->UART_Read(), std::optional<QByteArray>(FakeBoard::frame(16, 0, 2)));
}

void tst_link_uart::chunksSurviveCloseAndOpen() {
    QVERIFY(open_uart());
    board->send(FakeBoard::frame(81, 4, 0) + FakeBoard::frame(83, 5, 0));
    QTRY_COMPARE(UART_Class::UART_Queue()._get_queues_size(), 2);
    QVERIFY(uart->UART_Close());
    // Closing leaves queued chunks in the shared queue, so data still counts as available.
    QVERIFY(uart->UART_Is_Data_Available());
    QVERIFY(!uart->UART_Read()); // the port is not open
    QVERIFY(open_uart());
    // After reopening, the chunks kept from before come back in their original order.
    QCOMPARE(uart->UART_Read(), std::optional<QByteArray>(FakeBoard::frame(81, 4, 0)));
    QCOMPARE(uart->UART_Read(), std::optional<QByteArray>(FakeBoard::frame(83, 5, 0)));
}

void tst_link_uart::boardHangUpClearsOpenFlag() {
    QVERIFY(open_uart());
    QCOMPARE(get(*uart, "OPEN"), QVariant(true));
    board->hangUp();
    // The OPEN flag drops after the board hangs up, while the channel stays connected until it is
    // closed.
    QTRY_COMPARE(get(*uart, "OPEN"), QVariant(false));
    QVERIFY(uart->_get_is_connected()); // open until closed
    // The channel still counts as connected, so a new open is refused.
    QVERIFY(!uart->UART_Open());
    uart->UART_Write(FakeBoard::frame(80, 0, 0)); // swallowed
    QCOMPARE(get(*uart, "OPEN"), QVariant(false));
    QVERIFY(uart->UART_Close());
    QVERIFY(!uart->_get_is_connected());
    QCOMPARE(get(*uart, "OPEN"), QVariant(false)); // close leaves the flag

    // A new board gives a new pseudo-terminal; the same channel opens on it and reads again.
    board = std::make_unique<FakeBoard>();
    QVERIFY(open_uart());
    QCOMPARE(get(*uart, "OPEN"), QVariant(true));
    board->send(FakeBoard::frame(85, 6, 0));
    QVERIFY(uart->UART_Wait_Data_Available(5000));
    QCOMPARE(uart->UART_Read(), std::optional<QByteArray>(FakeBoard::frame(85, 6, 0)));
}

void tst_link_uart::boardHangUpClosesTheDevice() {
    // A failed device left open keeps reporting its failure to the port
    // thread, which then spins; the channel closes it at once.
    QVERIFY(open_uart());
    board->hangUp();
    QTRY_COMPARE(get(*uart, "OPEN"), QVariant(false));
    // Returns the CPU seconds of the thread named "kolvane-port", or -1 if it does not exist, so
    // the next check also confirms the thread is there.
    const auto port_cpu = [] {
        for (const ThreadStat &t : processThreads()) {
            if (t.name == QLatin1String("kolvane-port")) {
                return t.cpuSeconds;
            }
        }
        return -1.0;
    };
    const double before = port_cpu();
    QVERIFY(before >= 0);
    QTest::qWait(1000);
    // A spinning thread takes a good part of a core even on a busy machine.
    QVERIFY2(port_cpu() - before < 0.05, qPrintable(QString::number(port_cpu() - before)));
    QVERIFY(uart->_get_is_connected()); // counts as open until closed
    QVERIFY(uart->UART_Close());
}

void tst_link_uart::blockingReads() {
    // Without the channel's reader the port's own reads serve.
    Serial_Class serial;
    serial._set_serial_port(board->portPath());
    serial._set_serial_timeout(5);
    QVERIFY(serial._open());
    board->send("first line\nrest");
    // A line read stops after its newline and leaves "rest" to be read by count.
    QCOMPARE(serial._readline(), QByteArray("first line\n"));
    QCOMPARE(serial._read(4), QByteArray("rest"));
    // Both lines go out back to back and the board receives them as one frame.
    serial._writeline({"hello\n", "abc\n"});
    QVERIFY(serial._flush());
    QCOMPARE(serial._get_out_waiting(), 0);
    QVERIFY(board->waitForFrames(1, 5000));
    QCOMPARE(board->receivedFrames(), QList<QByteArray>{"hello\nabc\n"});
    QVERIFY(serial._close());
    // Closing a port that is already closed returns false.
    QVERIFY(!serial._close());
}

// Creates a core application without a GUI for the tests to run in.
QTEST_GUILESS_MAIN(tst_link_uart)
#include "tst_link_uart.moc"
