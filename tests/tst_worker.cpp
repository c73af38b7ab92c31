#include "APP/GUI_Worker.h"

#include "FakeBoard.h"
#include "PHY/Peripheral/UART_Class.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(Parsed_Frame)
Q_DECLARE_METATYPE(Response_Record)

namespace {
Parsed_Frame F(int cmd, int d0, int d1, int len = 2) {
    return Parsed_Frame{std::uint8_t(cmd), std::uint8_t(len), std::uint8_t(d0), std::uint8_t(d1)};
}
Response_Record R(int ack, int parity, int manual, int address, int auto_crc) {
    return Response_Record{ack, parity, manual, address, auto_crc};
}
} // namespace

// The worker on its own thread, fed through the facade's parsed queue while
// the facade holds a fake board's port open.
class tst_worker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void assembly_data();
    void assembly();
    void half_record_survives_reconnect();
    void lost_port_reported_once_per_start();

private:
    void Start();
    void Stop();
    // Hands the frame to the worker and waits until it has taken it.
    void Feed(const Parsed_Frame &frame);

    std::unique_ptr<APP_Wrapper> facade;
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<gui_worker> worker;
    QThread thread;
    // Written on the worker thread, read here once it has stopped.
    QList<Response_Record> records;
    QVector<int> logbox_signals_at; // number of records queued at each logbox_signal
    QList<int> ver_cmds;
    QStringList versions;
    std::atomic<int> disconnects{0};
};

void tst_worker::initTestCase() {
    UART_Class::set_settle_time_for_tests(0);
    facade = std::make_unique<APP_Wrapper>(DEV_PERIPH_UART);
}

void tst_worker::init() {
    board = std::make_unique<FakeBoard>();
    QVERIFY(board->isValid());
    facade->APP_Update_Serial_Settings({board->portPath()});
    QVERIFY(facade->APP_Open());
    records.clear();
    logbox_signals_at.clear();
    ver_cmds.clear();
    versions.clear();
    disconnects = 0;
    worker = std::make_unique<gui_worker>(*facade);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker.get(), &gui_worker::doWork);
    connect(
        worker.get(), &gui_worker::logbox_signal, worker.get(),
        [this] {
            int queued = 0;
            while (const std::optional<Response_Record> record = facade->APP_Get_Read()) {
                records.append(*record);
                ++queued;
            }
            logbox_signals_at.append(queued);
        },
        Qt::DirectConnection);
    connect(
        worker.get(), &gui_worker::ver_cmd_signal, worker.get(),
        [this](int cmd) { ver_cmds.append(cmd); }, Qt::DirectConnection);
    connect(
        worker.get(), &gui_worker::version_signal, worker.get(),
        [this](int major, int feature, int minor) {
            versions.append(QStringLiteral("%1.%2.%3").arg(major).arg(feature).arg(minor));
        },
        Qt::DirectConnection);
    connect(
        worker.get(), &gui_worker::disconnect_signal, worker.get(), [this] { ++disconnects; },
        Qt::DirectConnection);
    Start();
}

void tst_worker::cleanup() {
    Stop();
    worker.reset();
    facade->APP_Close();
    board.reset();
}

void tst_worker::Start() {
    worker->Set_Pause(false);
    thread.start();
}

void tst_worker::Stop() {
    worker->Set_Pause(true);
    thread.quit();
    QVERIFY(thread.wait(5000));
    worker->Wait_Until_Stopped();
}

void tst_worker::Feed(const Parsed_Frame &frame) {
    facade->APP_Parsed_Data_Set_Read(frame);
    QTRY_VERIFY_WITH_TIMEOUT(!facade->APP_Parsed_Data_Available(), 2000);
}

void tst_worker::assembly_data() {
    QTest::addColumn<QList<Parsed_Frame>>("frames");
    QTest::addColumn<QList<Response_Record>>("expected_records");
    QTest::addColumn<QList<int>>("expected_ver_cmds");
    QTest::addColumn<QStringList>("expected_versions");

    const QList<Response_Record> none;
    QTest::newRow("16 then 17") << QList<Parsed_Frame>{F(16, 0x00, 0x02), F(17, 0x25, 0x45)}
                                << QList<Response_Record>{R(1, 0, 37, 2, 5)} << QList<int>{}
                                << QStringList{};
    QTest::newRow("17 then 16") << QList<Parsed_Frame>{F(17, 0x25, 0x45), F(16, 0x00, 0x02)}
                                << QList<Response_Record>{R(1, 0, 37, 2, 5)} << QList<int>{}
                                << QStringList{};
    QTest::newRow("the later 17 wins")
        << QList<Parsed_Frame>{F(17, 0x25, 0x45), F(17, 0x10, 0xFF), F(16, 0x00, 0x03)}
        << QList<Response_Record>{R(1, 1, 16, 7, 31)} << QList<int>{} << QStringList{};
    // Only bits 1 (ACK) and 0 (parity) of answer 16's data byte 1 count.
    QTest::newRow("16 with high bits set")
        << QList<Parsed_Frame>{F(16, 0, 0xFD), F(17, 0x25, 0x45)}
        << QList<Response_Record>{R(0, 1, 37, 2, 5)} << QList<int>{} << QStringList{};
    QTest::newRow("16 with every bit set")
        << QList<Parsed_Frame>{F(16, 0, 0xFF), F(17, 0x25, 0x45)}
        << QList<Response_Record>{R(1, 1, 37, 2, 5)} << QList<int>{} << QStringList{};
    QTest::newRow("error byte holds until a clean 16")
        << QList<Parsed_Frame>{F(16, 3, 0x02), F(17, 0x25, 0x45), F(16, 0, 0x02), F(17, 0x26, 0x21)}
        << QList<Response_Record>{R(1, 0, 38, 1, 1)} << QList<int>{} << QStringList{};
    QTest::newRow("slots filled before an error answer stay")
        << QList<Parsed_Frame>{F(17, 0x25, 0x45), F(16, 7, 0x03), F(16, 0, 0x01)}
        << QList<Response_Record>{R(0, 1, 37, 2, 5)} << QList<int>{} << QStringList{};
    QTest::newRow("error byte silences the version")
        << QList<Parsed_Frame>{F(16, 5, 0), F(81, 1, 0), F(83, 2, 0), F(85, 3, 0)} << none
        << QList<int>{} << QStringList{};
    QTest::newRow("version") << QList<Parsed_Frame>{F(81, 1, 0), F(83, 2, 0), F(85, 3, 0)} << none
                             << QList<int>{2, 3} << QStringList{"1.2.3"};
    QTest::newRow("version drops a half record")
        << QList<Parsed_Frame>{F(16, 0, 0x02), F(81, 1, 0), F(83, 2, 0), F(85, 3, 0),
                               F(17, 0x25, 0x45)}
        << none << QList<int>{2, 3} << QStringList{"1.2.3"};
    QTest::newRow("85 alone waits for 81 and 83")
        << QList<Parsed_Frame>{F(85, 3, 0), F(81, 1, 0), F(83, 2, 0)} << none << QList<int>{2, 3}
        << QStringList{"1.2.3"};
    QTest::newRow("other codes and the length byte are ignored")
        << QList<Parsed_Frame>{F(15, 1, 2), F(99, 0, 0), F(16, 0, 0x02, 7), F(17, 0x25, 0x45, 0)}
        << QList<Response_Record>{R(1, 0, 37, 2, 5)} << QList<int>{} << QStringList{};
    QTest::newRow("two records in a row")
        << QList<Parsed_Frame>{F(16, 0, 0x02), F(17, 1, 0x21), F(17, 2, 0x42), F(16, 0, 0x03)}
        << QList<Response_Record>{R(1, 0, 1, 1, 1), R(1, 1, 2, 2, 2)} << QList<int>{}
        << QStringList{};
}

void tst_worker::assembly() {
    QFETCH(QList<Parsed_Frame>, frames);
    QFETCH(QList<Response_Record>, expected_records);
    QFETCH(QList<int>, expected_ver_cmds);
    QFETCH(QStringList, expected_versions);
    for (const Parsed_Frame &frame : frames) {
        Feed(frame);
    }
    // Once stopped, the worker has finished the last frame it took.
    Stop();
    QCOMPARE(records, expected_records);
    QCOMPARE(logbox_signals_at, QVector<int>(expected_records.size(), 1));
    QCOMPARE(ver_cmds, expected_ver_cmds);
    QCOMPARE(versions, expected_versions);
    QCOMPARE(disconnects.load(), 0);
}

void tst_worker::half_record_survives_reconnect() {
    Feed(F(16, 0, 0x02));
    Stop();
    QVERIFY(facade->APP_Close());
    QVERIFY(facade->APP_Open());
    Start();
    Feed(F(17, 0x25, 0x45));
    Stop();
    QCOMPARE(records, QList<Response_Record>{R(1, 0, 37, 2, 5)});
}

void tst_worker::lost_port_reported_once_per_start() {
    board->hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(disconnects.load(), 1, 5000);
    // The loop keeps passing while the port stays lost (every few
    // milliseconds); none of those passes may report again.
    QTest::qWait(100);
    Stop();
    QCOMPARE(disconnects.load(), 1);
    Start();
    QTRY_COMPARE_WITH_TIMEOUT(disconnects.load(), 2, 5000);
}

QTEST_GUILESS_MAIN(tst_worker)
#include "tst_worker.moc"
