#include "Evaluation/Board_Session.h"
#include "Evaluation/Sweep_Run.h"

#include "FakeBoard.h"
#include "Loop_Watch.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"
#include "Evaluation/Board_Limits.h"
#include "Session_Fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// How a board misbehaves once, on one PPC write of the first sweep.
enum class Fault {
    Duplicate_Pair,
    Extra_17,
    Lone_17,
    Unsolicited_Pair,
    Late_After_Timeout,
    Before_First_Write,
};

constexpr int FAULTY_WRITE = 3;
constexpr int LAST_CODE = 9;
} // namespace

// What happens right after an open is asked for without waiting.
enum class While_Opening { Nothing, Close, Close_And_Open_Again, End_Session };

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(While_Opening)
Q_DECLARE_METATYPE(Sweep_Run::Outcome)

// The board session on a fake board's real port: every answer belongs to its
// own write, whatever the board sends.
class tst_board_session : public QObject, private Session_Fixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settle_keeps_the_loop_free();
    void line_cleared_after_the_settle();
    void faults_data();
    void faults();
    void silence_limit_is_kept();
    void single_write_sees_a_surplus_answer();
    void version_gives_up_per_step();
    void version_steps_asked_of_the_stepper_data();
    void version_steps_asked_of_the_stepper();
    void newest_write_replaces_a_waiting_one();
    void open_without_waiting_data();
    void open_without_waiting();
    void close_without_waiting();

private:
    Sweep_Run::Outcome Sweep(Sweep_Run &sweep);
    // Every row with answer fields is the board's true answer to its code.
    static bool Rows_True(const Sweep_Run &sweep, int up_to_code = 255);
};

void tst_board_session::init() {
    QVERIFY(Set_Up());
}

void tst_board_session::cleanup() {
    Tear_Down();
}

Sweep_Run::Outcome tst_board_session::Sweep(Sweep_Run &sweep) {
    QSignalSpy finished(&sweep, &Sweep_Run::finished);
    sweep.Start();
    if (finished.isEmpty() && !finished.wait(10000)) {
        return Sweep_Run::Outcome::Running;
    }
    return sweep.outcome();
}

bool tst_board_session::Rows_True(const Sweep_Run &sweep, int up_to_code) {
    for (const Sweep_Run::Result &row : sweep.results()) {
        if (!row.record || row.code > up_to_code) {
            continue;
        }
        const auto code = std::uint8_t(row.code);
        const Response_Record truth{1, FakeBoard::parityOf(code), code, FakeBoard::addressOf(code),
                                    FakeBoard::autoCrcOf(code)};
        if (!(*row.record == truth)) {
            qWarning("code %d carries the answer of code %d", row.code, row.record->manual_data);
            return false;
        }
    }
    return true;
}

void tst_board_session::settle_keeps_the_loop_free() {
    // Once the port is open the event loop turns all along the settle time:
    // no gap between two timer shots is long. (The open itself is the
    // command line's, which may wait; the window opens without waiting.)
    QSignalSpy ready(session.get(), &Board_Session::ready);
    session->Set_Settle_Ms(2000);
    QElapsedTimer since_open;
    since_open.start();
    QVERIFY(session->Open(board->portPath()));
    const Loop_Watch loop;
    QVERIFY(ready.wait(5000));
    QVERIFY2(since_open.elapsed() >= 2000, qPrintable(QString::number(since_open.elapsed())));
    QVERIFY2(loop.Longest_Gap_Ms() < 250, qPrintable(QString::number(loop.Longest_Gap_Ms())));
    // Nothing was written while the board restarted.
    QVERIFY(board->receivedFrames().isEmpty());
}

void tst_board_session::line_cleared_after_the_settle() {
    session->Set_Settle_Ms(300);
    QSignalSpy ready(session.get(), &Board_Session::ready);
    QSignalSpy unexpected(session.get(), &Board_Session::unexpected_answer);
    QVERIFY(session->Open(board->portPath()));
    // A board that chatters while it restarts.
    board->send(FakeBoard::status16(20) + FakeBoard::data17(20) + FakeBoard::data17(21));
    QVERIFY(ready.wait(5000));
    QCOMPARE(ready.first().first().toInt(), 3);
    QSignalSpy finished(session.get(), &Board_Session::ready);
    Board_Session::Write_Outcome got;
    bool done = false;
    session->Write_Code(5, session->Quiet_Ms(), [&](const Board_Session::Write_Outcome &o) {
        got = o;
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QCOMPARE(int(got.result), int(Board_Session::Result::Answered));
    QCOMPARE(got.record->manual_data, 5);
    QCOMPARE(unexpected.count(), 0);
}

void tst_board_session::faults_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Sweep_Run::Outcome>("first_sweep");

    QTest::newRow("duplicate pair") << Fault::Duplicate_Pair << Sweep_Run::Outcome::Unexpected;
    QTest::newRow("16-17-17") << Fault::Extra_17 << Sweep_Run::Outcome::Unexpected;
    QTest::newRow("lone 17, then the next sweep")
        << Fault::Lone_17 << Sweep_Run::Outcome::No_Answer;
    QTest::newRow("unsolicited pair") << Fault::Unsolicited_Pair << Sweep_Run::Outcome::Unexpected;
    QTest::newRow("late answer after a timeout")
        << Fault::Late_After_Timeout << Sweep_Run::Outcome::No_Answer;
    QTest::newRow("answers before the first write")
        << Fault::Before_First_Write << Sweep_Run::Outcome::Done;
}

// Each sweep gives the board's true rows or fails: none ends done with a
// row that belongs to another code. A second sweep on a clean line is right.
void tst_board_session::faults() {
    QFETCH(Fault, fault);
    QFETCH(Sweep_Run::Outcome, first_sweep);
    QVERIFY(Open());
    board->setPpcScript([fault](std::uint8_t code, int nth) {
        const QByteArray pair = FakeBoard::status16(code) + FakeBoard::data17(code);
        if (nth != FAULTY_WRITE) {
            return pair;
        }
        switch (fault) {
        case Fault::Duplicate_Pair:
            return pair + pair;
        case Fault::Extra_17:
            return pair + FakeBoard::data17(code);
        case Fault::Lone_17:
            return FakeBoard::data17(code);
        case Fault::Unsolicited_Pair:
            return pair + FakeBoard::status16(99) + FakeBoard::data17(99);
        case Fault::Late_After_Timeout:
            return QByteArray();
        case Fault::Before_First_Write:
            return pair;
        }
        return pair;
    });
    if (fault == Fault::Before_First_Write) {
        QSignalSpy unexpected(session.get(), &Board_Session::unexpected_answer);
        board->send(FakeBoard::status16(50) + FakeBoard::data17(50));
        // The pair is one surplus answer, told once.
        QTRY_COMPARE_WITH_TIMEOUT(unexpected.count(), 1, 5000);
    }
    Sweep_Run sweep(*session);
    sweep.Set_Range(0, LAST_CODE);
    sweep.Set_Time_Limit(300);
    QCOMPARE(Sweep(sweep), first_sweep);
    if (first_sweep == Sweep_Run::Outcome::Done) {
        QVERIFY(Rows_True(sweep));
        QCOMPARE(sweep.results().size(), LAST_CODE + 1);
    } else {
        // Up to the faulty write every row is right. A surplus answer that
        // comes after the next write shifts the answers by one code; the
        // sweep then fails at the latest when it listens after its last code.
        QVERIFY(Rows_True(sweep, FAULTY_WRITE - 1));
        QVERIFY(sweep.results().size() >= FAULTY_WRITE + 1);
    }
    board->setPpcScript(nullptr);
    if (fault == Fault::Late_After_Timeout) {
        // Straight into the next sweep: the late answer may meet its first write.
        board->send(FakeBoard::status16(FAULTY_WRITE) + FakeBoard::data17(FAULTY_WRITE));
    } else {
        // What the faulty board still had to say is said before the next sweep.
        QTest::qWait(100);
    }
    const Sweep_Run::Outcome second = Sweep(sweep);
    if (second == Sweep_Run::Outcome::Done) {
        QVERIFY(Rows_True(sweep));
        QCOMPARE(sweep.results().size(), LAST_CODE + 1);
    } else {
        // Only the late answer may still spoil the start of the second sweep.
        QCOMPARE(fault, Fault::Late_After_Timeout);
        QCOMPARE(second, Sweep_Run::Outcome::Unexpected);
    }
}

void tst_board_session::silence_limit_is_kept() {
    QVERIFY(Open());
    board->setPpcScript([](std::uint8_t, int) { return QByteArray(); });
    Sweep_Run sweep(*session);
    sweep.Set_Time_Limit(150);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Sweep(sweep), Sweep_Run::Outcome::No_Answer);
    QVERIFY2(clock.elapsed() >= 140 && clock.elapsed() < 400,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sweep.results().size(), 1);
    QVERIFY(!sweep.results().first().record);
    QCOMPARE(sweep.Stop_Message(), QStringLiteral("No answer to PPC code 0 within 0.15 s; sweep "
                                                  "stopped."));
}

void tst_board_session::single_write_sees_a_surplus_answer() {
    QVERIFY(Open());
    board->setPpcScript([](std::uint8_t code, int) {
        return FakeBoard::status16(code) + FakeBoard::data17(code) + FakeBoard::status16(code);
    });
    std::optional<Board_Session::Write_Outcome> got;
    session->Write_Code(40, session->Quiet_Ms(),
                        [&](const Board_Session::Write_Outcome &o) { got = o; });
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
    QCOMPARE(int(got->result), int(Board_Session::Result::Unexpected));
}

void tst_board_session::version_gives_up_per_step() {
    QVERIFY(Open());
    session->Set_Answer_Timeout_Ms(200);
    QSignalSpy version(session.get(), &Board_Session::version);
    QSignalSpy failed(session.get(), &Board_Session::version_failed);
    session->Read_Version();
    QVERIFY(version.wait(5000));
    QCOMPARE(version.first(), (QVariantList{1, 2, 3}));
    board->setAutoAnswer(false);
    session->Read_Version();
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().first().toString(),
             QStringLiteral("No answer to the firmware version request within 0.2 s."));
    QVERIFY(!session->Busy());
}

// Writes asked for while one is on the line wait; of those, only the newest
// is written.
void tst_board_session::version_steps_asked_of_the_stepper_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QByteArray>("commands"); // what the board receives
    QTest::newRow("major: the whole handshake") << Board_Limits::MAJOR
                                                << QByteArray::fromHex("50"
                                                                       "52"
                                                                       "54");
    QTest::newRow("feature") << Board_Limits::FEATURE
                             << QByteArray::fromHex("52"
                                                    "54");
    QTest::newRow("minor") << Board_Limits::MINOR << QByteArray::fromHex("54");
    QTest::newRow("below major") << 0 << QByteArray();
    QTest::newRow("above minor") << 4 << QByteArray();
}

// Each step writes its own command; the next one is asked of the stepper,
// which writes it when it sees fit (the window at once).
void tst_board_session::version_steps_asked_of_the_stepper() {
    QFETCH(int, step);
    QFETCH(QByteArray, commands);
    QVERIFY(Open());
    QList<int> asked;
    session->Set_Version_Stepper([this, &asked](int next) {
        asked << next;
        session->Send_Version_Request(next);
    });
    QSignalSpy version(session.get(), &Board_Session::version);
    session->Send_Version_Request(step);
    if (commands.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(board->receivedFrames().isEmpty());
        QVERIFY(!session->Busy());
        return;
    }
    QTRY_COMPARE(board->receivedFrames().size(), commands.size());
    for (int i = 0; i < commands.size(); ++i) {
        QCOMPARE(int(std::uint8_t(board->receivedFrames().at(i).at(2))),
                 int(std::uint8_t(commands.at(i))));
    }
    QCOMPARE(asked.size(), commands.size() - 1);
    if (step == Board_Limits::MAJOR) {
        QCOMPARE(asked, (QList<int>{Board_Limits::FEATURE, Board_Limits::MINOR}));
        QVERIFY(version.count() > 0 || version.wait(5000));
    }
}

void tst_board_session::newest_write_replaces_a_waiting_one() {
    QVERIFY(Open());
    QList<int> answered;
    QList<int> stopped;
    const auto note = [&](const Board_Session::Write_Outcome &o) {
        (o.result == Board_Session::Result::Answered ? answered : stopped).append(o.code);
    };
    session->Write_Code(1, 0, note);
    session->Write_Code(2, 0, note);
    session->Write_Code(3, 0, note);
    QTRY_COMPARE_WITH_TIMEOUT(answered, (QList<int>{1, 3}), 5000);
    QCOMPARE(stopped, QList<int>{2});
    QCOMPARE(board->receivedFrames().size(), 2);
}

void tst_board_session::open_without_waiting_data() {
    QTest::addColumn<bool>("port_exists");
    QTest::addColumn<While_Opening>("then");
    QTest::addColumn<int>("opened_told");
    QTest::newRow("opens") << true << While_Opening::Nothing << 1;
    QTest::newRow("no such port") << false << While_Opening::Nothing << 0;
    QTest::newRow("closed while opening") << true << While_Opening::Close << 0;
    QTest::newRow("closed and asked again at once")
        << true << While_Opening::Close_And_Open_Again << 1;
    QTest::newRow("session ended while opening") << true << While_Opening::End_Session << 0;
}

// The port opens on a thread of its own: the call returns before the open has
// ended, its verdict comes once, and an open that is let go leaves the port
// closed, free for the next one.
void tst_board_session::open_without_waiting() {
    QFETCH(bool, port_exists);
    QFETCH(While_Opening, then);
    QFETCH(int, opened_told);
    QTemporaryDir folder;
    const QString path = port_exists ? board->portPath() : folder.filePath("ttyUSB9");
    QSignalSpy finished(session.get(), &Board_Session::open_finished);
    QSignalSpy ready(session.get(), &Board_Session::ready);
    session->Open_Async(path);
    QCOMPARE(finished.count(), 0);
    QVERIFY(session->Is_Opening());
    QCOMPARE(session->Opening_Port(), path);
    QVERIFY(!session->Is_Open());
    switch (then) {
    case While_Opening::Nothing:
        break;
    case While_Opening::Close:
        QVERIFY(!session->Close());
        QVERIFY(!session->Is_Opening());
        break;
    case While_Opening::Close_And_Open_Again:
        session->Close();
        session->Open_Async(path);
        break;
    case While_Opening::End_Session:
        session.reset();
        break;
    }
    // Time for the opener to end, and for any verdict to come; an open asked
    // again follows the close of the one let go.
    QTest::qWait(300);
    if (session && then == While_Opening::Close_And_Open_Again) {
        QTRY_COMPARE(finished.count(), 1);
    }
    if (!session) {
        QVERIFY(!Serial_Port_Object::instance().is_open());
        session = std::make_unique<Board_Session>(*link);
        QVERIFY(Open());
        return;
    }
    const int told = finished.count();
    QCOMPARE(told, then == While_Opening::Close ? 0 : 1);
    if (told == 0) {
        // Let go: the port is closed again, and opens for the next connect.
        QTRY_VERIFY(!session->Is_Closing());
        QVERIFY(!Serial_Port_Object::instance().is_open());
        QVERIFY(!session->Is_Open());
        QVERIFY(Open());
    } else if (opened_told == 0) {
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY2(session->Open_Failure().startsWith(path + ": No such file or directory"),
                 qPrintable(session->Open_Failure()));
        QVERIFY(!session->Is_Open());
        return;
    } else {
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(session->Is_Open());
        QVERIFY(ready.count() > 0 || ready.wait(5000));
    }
    // The connection carries the handshake.
    QSignalSpy version(session.get(), &Board_Session::version);
    session->Read_Version();
    QVERIFY(version.wait(5000));
    QCOMPARE(board->receivedFrames().size(), 3);
}

// The session closes at once and the port off the calling thread: closed()
// follows once the port is closed, never from within the call, and an open
// asked for meanwhile starts after it.
void tst_board_session::close_without_waiting() {
    QVERIFY(Open());
    QSignalSpy closed(session.get(), &Board_Session::closed);
    QSignalSpy finished(session.get(), &Board_Session::open_finished);
    bool stopped = false;
    session->Write_Code(5, session->Quiet_Ms(), [&](const Board_Session::Write_Outcome &o) {
        stopped = o.result == Board_Session::Result::Stopped;
    });
    session->Close_Async();
    QVERIFY(stopped);
    QVERIFY(!session->Is_Open());
    QVERIFY(session->Is_Closing());
    QCOMPARE(closed.count(), 0);
    session->Open_Async(board->portPath());
    QVERIFY(session->Is_Opening());
    QCOMPARE(session->Opening_Port(), board->portPath());
    QVERIFY(closed.wait(5000));
    QCOMPARE(closed.first().first().toBool(), true);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(session->Is_Open());
    QVERIFY(Serial_Port_Object::instance().is_open());

    // Closing twice is one close, told once.
    session->Close_Async();
    session->Close_Async();
    QVERIFY(closed.wait(5000));
    QCOMPARE(closed.count(), 2);
    QCOMPARE(closed.last().first().toBool(), true);
    QVERIFY(!Serial_Port_Object::instance().is_open());
    QVERIFY(!session->Is_Closing());

    // Nothing open: told all the same, that nothing was closed.
    session->Close_Async();
    QCOMPARE(closed.count(), 2);
    QVERIFY(closed.wait(5000));
    QCOMPARE(closed.last().first().toBool(), false);
    QTest::qWait(50);
    QCOMPARE(closed.count(), 3);
    QCOMPARE(finished.count(), 1);
}

QTEST_GUILESS_MAIN(tst_board_session)
#include "tst_board_session.moc"
