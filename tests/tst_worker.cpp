/*
 * Drives the worker's matching of board frames to announced writes: each test opens a fake board's
 * port through the facade, runs the worker on its own thread and feeds it scripted writes and
 * frames. Frames go in through the facade's parsed queue one at a time, each stamped with the link
 * clock, so their order against Note_Write calls is the order of the script. Answers are read only
 * after Stop has paused the worker and joined its thread; Take_Answers then gives the full list,
 * which Describe turns into short strings that are compared with the expected lists.
 */
#include "APP/GUI_Worker.h"

#include "FakeBoard.h"

#include <QThread>
#include <QtTest>

#include <memory>

namespace {
// A script step: a frame from the board ("16:0,2" = answer 16 with data
// bytes 0 and 2), a write ("w15", "w80"), or a clear of the line ("clear").
using Script = QStringList;

// How an answer reads in the expected lists: "R<write>:ack,parity,manual,
// address,crc", "E<write>:error", "V<write>:cmd=value", "U<write>:cmd", "L".
QString Describe(const Board_Answer &a) {
    // Each kind shows only the fields the tests compare; the number after the letter is the id
    // given to Note_Write, and 0 where no write was waiting.
    switch (a.kind) {
    case Board_Answer::Kind::Record:
        return QStringLiteral("R%1:%2,%3,%4,%5,%6")
            .arg(a.write)
            .arg(a.record.ack)
            .arg(a.record.parity)
            .arg(a.record.manual_data)
            .arg(a.record.address)
            .arg(a.record.auto_crc);
    case Board_Answer::Kind::Error:
        return QStringLiteral("E%1:%2").arg(a.write).arg(a.value);
    case Board_Answer::Kind::Version_Part:
        return QStringLiteral("V%1:%2=%3").arg(a.write).arg(a.cmd).arg(a.value);
    case Board_Answer::Kind::Unexpected:
        return QStringLiteral("U%1:%2").arg(a.write).arg(a.cmd);
    case Board_Answer::Kind::Port_Lost:
        return QStringLiteral("L");
    }
    return QString();
}
} // namespace

// The worker on its own thread, fed through the facade's parsed queue while
// the facade holds a fake board's port open; writes are announced as the
// session announces them, and frames carry the time they came.
class tst_worker : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matching_data();
    void matching();
    void discarded_until_clear();
    void frames_before_a_write_are_not_its_answer();
    void many_answers_one_signal();
    void lost_port_reported_once_per_start();

private:
    void Start();
    void Stop();
    // Hands the frame to the worker and waits until it has taken it.
    void Feed(Parsed_Frame frame);
    void Run(const Script &script);
    QStringList Answers();

    std::unique_ptr<APP_Wrapper> facade;
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<gui_worker> worker;
    QThread thread;
    // Counts the ids handed to Note_Write; init resets it, so the first write of each test is 1.
    std::uint64_t writes = 0;
    // Atomic because the slot connected in init runs on the worker's thread while the test thread
    // reads it.
    std::atomic<int> signals_seen{0};
};

// The facade holds the fake board's port open before the worker is made, and the line is cleared
// before the thread starts, so no state from an earlier test reaches this one.
void tst_worker::init() {
    facade = std::make_unique<APP_Wrapper>(DEV_PERIPH_UART);
    board = std::make_unique<FakeBoard>();
    QVERIFY(board->isValid());
    facade->APP_Update_Serial_Settings({board->portPath()});
    QVERIFY(facade->APP_Open());
    writes = 0;
    signals_seen = 0;
    worker = std::make_unique<gui_worker>(*facade);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::started, worker.get(), &gui_worker::doWork);
    // A direct connection runs the slot on the emitting thread, so counting needs no event loop on
    // the receiving side.
    connect(
        worker.get(), &gui_worker::answers_signal, worker.get(), [this] { ++signals_seen; },
        Qt::DirectConnection);
    worker->Clear_Line();
    Start();
}

// Torn down in reverse: the thread is stopped and the worker destroyed before the port is closed
// and the facade torn down, and the board goes last.
void tst_worker::cleanup() {
    Stop();
    worker.reset();
    facade->APP_Close();
    facade->APP_Teardown();
    facade.reset();
    board.reset();
}

void tst_worker::Start() {
    worker->Set_Pause(false);
    thread.start();
}

// Waits up to 5 seconds for the thread; Wait_Until_Stopped then holds until the worker is done, so
// its answers can be read without racing it.
void tst_worker::Stop() {
    worker->Set_Pause(true);
    thread.quit();
    QVERIFY(thread.wait(5000));
    worker->Wait_Until_Stopped();
}

// Stamping the frame with the link clock now places it after every Note_Write the script made
// before it; the empty queue then shows that the worker has taken it.
void tst_worker::Feed(Parsed_Frame frame) {
    frame.received_ns = Link_Now_Ns();
    facade->APP_Parsed_Data_Set_Read(frame);
    QTRY_VERIFY_WITH_TIMEOUT(!facade->APP_Parsed_Data_Available(), 2000);
}

void tst_worker::Run(const Script &script) {
    for (const QString &step : script) {
        if (step == QLatin1String("clear")) {
            worker->Clear_Line();
        } else if (step.startsWith(QLatin1Char('w'))) {
            // 'w15' announces a write of command 15 under a new id: 1, 2, and so on, in script
            // order.
            worker->Note_Write(++writes, step.mid(1).toInt(), 0, 0);
        } else {
            // '17:37,69' splits on ':' and ',' into code 17 and data bytes 37 and 69.
            const QStringList parts = step.split(QRegularExpression(QStringLiteral("[:,]")));
            Feed(Parsed_Frame{std::uint8_t(parts[0].toInt()), 2, std::uint8_t(parts[1].toInt()),
                              std::uint8_t(parts[2].toInt())});
        }
    }
}

QStringList tst_worker::Answers() {
    QStringList described;
    for (const Board_Answer &answer : worker->Take_Answers()) {
        described << Describe(answer);
    }
    return described;
}

void tst_worker::matching_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("expected");

    // Answer 17's data byte 0 is the manual data, and its byte 1 holds address and auto CRC: 69 is
    // 0b01000101, so the address is 69 >> 5 = 2 and the CRC is 69 & 0x1F = 5. Answer 16's byte 1
    // of 2 gives ACK 1 and parity 0.
    QTest::newRow("16 then 17") << Script{"w15", "16:0,2", "17:37,69"}
                                << QStringList{"R1:1,0,37,2,5"};
    QTest::newRow("17 then 16") << Script{"w15", "17:37,69", "16:0,2"}
                                << QStringList{"R1:1,0,37,2,5"};
    // Only bits 1 (ACK) and 0 (parity) of answer 16's data byte 1 count.
    QTest::newRow("16 with every bit set")
        << Script{"w15", "16:0,255", "17:37,69"} << QStringList{"R1:1,1,37,2,5"};
    // 253 is 0b11111101: bit 1 clear gives no ACK, and bit 0 set gives parity 1.
    QTest::newRow("16 with high bits, no ACK")
        << Script{"w15", "16:0,253", "17:37,69"} << QStringList{"R1:0,1,37,2,5"};
    // A second complete pair for the same write yields a single Unexpected entry, named by its
    // first frame.
    QTest::newRow("duplicate pair")
        << Script{"w15", "16:0,2", "17:1,33", "16:0,2", "17:1,33"}
        << QStringList{"R1:1,0,1,1,1", "U1:16"}; // one surplus pair, told once
    QTest::newRow("16-17-17") << Script{"w15", "16:0,2", "17:1,33", "17:1,33"}
                              << QStringList{"R1:1,0,1,1,1", "U1:17"};
    QTest::newRow("17-17 before the 16")
        << Script{"w15", "17:1,33", "17:2,34", "16:0,2"} << QStringList{"U1:17", "R1:1,0,1,1,1"};
    // A half answer never completes a later write's answer.
    QTest::newRow("lone 17, then the next code")
        << Script{"w15", "17:9,9", "w15", "16:0,3", "17:10,10"} << QStringList{"R2:1,1,10,0,10"};
    QTest::newRow("lost 16, then a new write")
        << Script{"w15", "17:10,10", "w15", "16:0,2", "17:0,0"} << QStringList{"R2:1,0,0,0,0"};
    // The frames before any write make one Unexpected entry under write 0; after w15 a 16 on its
    // own completes nothing, so nothing more is listed.
    QTest::newRow("answers before any write")
        << Script{"16:0,2", "17:5,5", "w15", "16:0,2"} << QStringList{"U0:16"};
    // A 16 with a non-zero data byte 0 is an error carrying that value, 3 here, and the 17 after
    // it is taken with the error rather than left over.
    QTest::newRow("error answer, its 17 belongs to it")
        << Script{"w15", "16:3,2", "17:1,1", "w15", "16:0,2", "17:2,66"}
        << QStringList{"E1:3", "R2:1,0,2,2,2"};
    QTest::newRow("a second 17 after an error")
        << Script{"w15", "16:3,2", "17:1,1", "17:1,1"} << QStringList{"E1:3", "U1:17"};
    QTest::newRow("version steps") << Script{"w80", "81:1,0", "w82", "83:2,0", "w84", "85:3,0"}
                                   << QStringList{"V1:81=1", "V2:83=2", "V3:85=3"};
    // A version answer for another step is Unexpected, and the right answer that follows still
    // matches.
    QTest::newRow("version answer to the wrong step")
        << Script{"w80", "83:2,0", "81:1,0"} << QStringList{"U1:83", "V1:81=1"};
    QTest::newRow("PPC answers to a version step")
        << Script{"w80", "16:0,2", "17:1,1"} << QStringList{"U1:16"};
    QTest::newRow("other codes and the length byte are ignored")
        << Script{"w15", "15:1,2", "99:0,0", "16:0,2", "17:37,69"} << QStringList{"R1:1,0,37,2,5"};
    // Clear_Line drops the waiting write, so the 16 that follows belongs to no write.
    QTest::newRow("after a clear nothing waits")
        << Script{"w15", "clear", "16:0,2"} << QStringList{"U0:16"};
}

void tst_worker::matching() {
    QFETCH(Script, script);
    QFETCH(QStringList, expected);
    Run(script);
    // Once stopped, the worker has finished the last frame it took.
    Stop();
    QCOMPARE(Answers(), expected);
}

// While discarding, each frame is counted and dropped, so the three fed frames must add up to 3
// over the polls; after Clear_Line the next write, id 2, matches normally.
void tst_worker::discarded_until_clear() {
    worker->Discard_All();
    Run({"w15", "16:0,2", "17:1,1", "81:1,0"});
    int discarded = 0;
    QTRY_COMPARE((discarded += worker->Take_Discarded()), 3);
    worker->Clear_Line();
    Run({"w15", "16:0,2", "17:1,33"});
    Stop();
    QCOMPARE(Answers(), QStringList{"R2:1,0,1,1,1"});
}

// A frame that arrived before a write was made cannot be its answer, even
// when the worker takes it only after the write.
void tst_worker::frames_before_a_write_are_not_its_answer() {
    // Write 1 is announced, the two frames are stamped, and write 2 is announced before the worker
    // sees them; by their stamps they answer write 1 (ACK 1, parity 0, address 0, CRC 5), and the
    // later frames answer write 2.
    worker->Note_Write(1, 15, 0, 0);
    Parsed_Frame early{16, 2, 0, 2};
    early.received_ns = Link_Now_Ns();
    Parsed_Frame early17{17, 2, 5, 5};
    early17.received_ns = Link_Now_Ns();
    worker->Note_Write(2, 15, 0, 0);
    facade->APP_Parsed_Data_Set_Read(early);
    facade->APP_Parsed_Data_Set_Read(early17);
    QTRY_VERIFY_WITH_TIMEOUT(!facade->APP_Parsed_Data_Available(), 2000);
    Run({"16:0,3", "17:7,7"});
    Stop();
    QCOMPARE(Answers(), (QStringList{"R1:1,0,5,0,5", "R2:1,1,7,0,7"}));
}

// One signal tells of a batch; every answer of it waits, in order.
void tst_worker::many_answers_one_signal() {
    // Five writes with their answers; these must come back in write order, however many signals
    // announced them.
    for (int code = 0; code < 5; ++code) {
        Run({"w15", "16:0,2", QStringLiteral("17:%1,0").arg(code)});
    }
    Stop();
    const QStringList answers = Answers();
    QCOMPARE(answers.size(), 5);
    for (int code = 0; code < 5; ++code) {
        QCOMPARE(answers[code], QStringLiteral("R%1:1,0,%2,0,0").arg(code + 1).arg(code));
    }
    // One signal may cover several answers, so anything from 1 to 5 signals is allowed.
    QVERIFY(signals_seen.load() >= 1);
    QVERIFY(signals_seen.load() <= 5);
}

void tst_worker::lost_port_reported_once_per_start() {
    // A hang-up gives exactly one Port_Lost and one signal; the short wait leaves room for a
    // second report that must not come.
    board->hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(signals_seen.load(), 1, 5000);
    QTest::qWait(100);
    Stop();
    QCOMPARE(Answers(), QStringList{"L"});
    // After a restart the lost port is reported again, once.
    Start();
    QTRY_COMPARE_WITH_TIMEOUT(signals_seen.load(), 2, 5000);
    Stop();
    QCOMPARE(Answers(), QStringList{"L"});
}

QTEST_GUILESS_MAIN(tst_worker)
#include "tst_worker.moc"
