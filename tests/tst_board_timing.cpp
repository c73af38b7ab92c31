#include "APP/Answer_Matcher.h"
#include "Evaluation/Board_Session.h"
#include "Evaluation/Board_Timing.h"
#include "Evaluation/Sweep_Run.h"
#include "MW/Frame_Protocol_Parser.h"

#include "FakeBoard.h"
#include "Session_Fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

// Answers matched by what this board and this line are measured to do:
// boards slower than their wire, behind an adapter that delivers in ticks,
// and faster than their nominal wire (native USB).
namespace {
constexpr std::int64_t MS = 1'000'000;
constexpr std::int64_t US = 1'000;

QByteArray Pair(int code) {
    return FakeBoard::status16(std::uint8_t(code)) + FakeBoard::data17(std::uint8_t(code));
}

bool True_Answer(const Sweep_Run::Result &row) {
    const auto code = std::uint8_t(row.code);
    const Response_Record truth{1, FakeBoard::parityOf(code), code, FakeBoard::addressOf(code),
                                FakeBoard::autoCrcOf(code)};
    return row.record && *row.record == truth;
}

Parsed_Frame At(Parsed_Frame frame, std::int64_t ns) {
    frame.received_ns = ns;
    return frame;
}

enum class Fault { None, Doubled_Pair, Unsolicited_Before, Late_After_Timeout };

struct Board_Kind {
    int baud = 115200;
    int delay_us = 0;
    int tick_ms = 0;
};
} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Sweep_Run::Outcome)
Q_DECLARE_METATYPE(Board_Kind)

class tst_board_timing : public QObject, private Session_Fixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void measure_of_a_board();
    void matcher_by_synthetic_times_data();
    void matcher_by_synthetic_times();
    void lone_17_never_takes_the_next_answer();
    void unanswered_row_has_no_error_or_round_trip();
    void sweep_on_boards_of_their_own_timing_data();
    void sweep_on_boards_of_their_own_timing();
    void faster_than_the_wire_is_a_usb_link();
    void doubled_version_answer_gives_no_version();
};

void tst_board_timing::init() {
    qRegisterMetaType<Sweep_Run::Outcome>();
    QVERIFY(Set_Up());
}

void tst_board_timing::cleanup() {
    Tear_Down();
}

// Floor and spread follow the recent answers, robust against one odd one;
// whether an answer is in timing is not said before two were measured.
void tst_board_timing::measure_of_a_board() {
    Board_Timing timing;
    QCOMPARE(timing.In_Timing(Board_Timing::Kind::Ppc, 20 * MS), std::optional<bool>());
    timing.Add(Board_Timing::Kind::Version, 400 * US);
    // Before PPC answers were measured, the version answers' floor stands
    // for theirs; one slow answer alone does not set it.
    QCOMPARE(timing.Earliest_Complete_Ns(Board_Timing::Kind::Ppc), 80 * US);
    timing.Add(Board_Timing::Kind::Ppc, 110 * MS);
    QCOMPARE(timing.Earliest_Complete_Ns(Board_Timing::Kind::Ppc), 80 * US);
    timing.Reset();
    timing.Add(Board_Timing::Kind::Version, 400 * US);
    for (std::int64_t ms : {20, 21, 20, 22, 20, 21, 20, 20, 21, 20}) {
        timing.Add(Board_Timing::Kind::Ppc, ms * MS);
    }
    QCOMPARE(timing.Floor_Ns(Board_Timing::Kind::Ppc), 20 * MS);
    QCOMPARE(timing.Median_Ns(Board_Timing::Kind::Ppc), 20 * MS);
    QCOMPARE(timing.Spread_Ns(Board_Timing::Kind::Ppc), 1 * MS);
    QCOMPARE(timing.Earliest_Complete_Ns(Board_Timing::Kind::Ppc), 4 * MS);
    QCOMPARE(timing.In_Timing(Board_Timing::Kind::Ppc, 21 * MS), std::optional<bool>(true));
    QCOMPARE(timing.In_Timing(Board_Timing::Kind::Ppc, 12 * MS), std::optional<bool>(false));
    QCOMPARE(timing.In_Timing(Board_Timing::Kind::Ppc, 150 * MS), std::optional<bool>(false));
    // The end of a run listens past one more answer of this board.
    QVERIFY(timing.Final_Listen_Ns() > 21 * MS);
    QVERIFY(timing.Final_Listen_Ns() < 30 * MS);
    // Version answers are kept apart.
    QCOMPARE(timing.Floor_Ns(Board_Timing::Kind::Version), 400 * US);
    // A native USB board: an answer at half its time is not in it, though
    // far within a millisecond.
    Board_Timing usb;
    for (std::int64_t us : {200, 210, 200, 205}) {
        usb.Add(Board_Timing::Kind::Ppc, us * US);
    }
    QCOMPARE(usb.In_Timing(Board_Timing::Kind::Ppc, 100 * US), std::optional<bool>(false));
    QCOMPARE(usb.In_Timing(Board_Timing::Kind::Ppc, 180 * US), std::optional<bool>(true));
    QCOMPARE(usb.In_Timing(Board_Timing::Kind::Ppc, 900 * US), std::optional<bool>(true));
}

void tst_board_timing::matcher_by_synthetic_times_data() {
    QTest::addColumn<bool>("wire");
    QTest::addColumn<QList<int>>("board_us"); // PPC round trips measured before
    QTest::addColumn<int>("pair_at_us");      // the pair complete, after the write
    QTest::addColumn<bool>("taken");
    // At 115200 baud a byte is 86.8 us: request and two answer frames take
    // 2604 us at the least.
    QTest::newRow("wire, sooner than the line carries") << true << QList<int>{} << 2300 << false;
    QTest::newRow("wire, as soon as the line carries") << true << QList<int>{} << 2700 << true;
    QTest::newRow("wire, one frame time only") << true << QList<int>{} << 1800 << false;
    // A 20 ms board: a pair in under 4 ms after a write is the write before's.
    QList<int> slow{20000, 20100, 19900, 20000};
    QTest::newRow("20 ms board, 3 ms") << true << slow << 3000 << false;
    QTest::newRow("20 ms board, 3.8 ms") << true << slow << 3800 << false;
    QTest::newRow("20 ms board, 4.2 ms") << true << slow << 4200 << true;
    // Native USB: the wire's rule is off; the board's own floor decides.
    QList<int> usb{200, 210, 190, 200};
    QTest::newRow("usb, under a fifth of its floor") << false << usb << 30 << false;
    QTest::newRow("usb, sooner than any wire") << false << usb << 150 << true;
}

// The matcher against time stamps of the test's own: no fake board paces them.
void tst_board_timing::matcher_by_synthetic_times() {
    QFETCH(bool, wire);
    QFETCH(QList<int>, board_us);
    QFETCH(int, pair_at_us);
    QFETCH(bool, taken);
    Board_Timing timing;
    for (int us : board_us) {
        timing.Add(Board_Timing::Kind::Ppc, us * US);
    }
    const int baud = 115200;
    const Board_Session::Answer_Window window =
        Board_Session::Window_For(Frame_Protocol_Parser::CMD_PPC_WRITE, wire, baud, timing);
    Answer_Matcher matcher;
    matcher.Set_Baud(wire ? baud : 0);
    const std::int64_t t0 = 1000 * MS;
    matcher.Clear_Line(t0 - 100 * MS);
    matcher.Note_Write(1, 15, t0 - 50 * MS, window.first_after_ns, window.complete_after_ns);
    matcher.Note_Write(2, 15, t0, window.first_after_ns, window.complete_after_ns);
    // Write 1 was answered long ago; the pair now comes after write 2.
    const std::int64_t done = t0 + pair_at_us * US;
    const Parsed_Frame status = At(FakeBoard::parsed(16, 0, 0x02), done - 1 * US);
    const Parsed_Frame data = At(FakeBoard::parsed(17, 7, 0xE0), done);
    std::optional<Board_Answer> answer;
    for (const Parsed_Frame &frame : {status, data}) {
        if (!matcher.Discards(frame.received_ns)) {
            matcher.Follow_Writes(frame);
            if (std::optional<Board_Answer> got = matcher.Answer(frame)) {
                answer = got;
            }
        }
    }
    QVERIFY(answer.has_value());
    if (taken) {
        QCOMPARE(int(answer->kind), int(Board_Answer::Kind::Record));
        QCOMPARE(answer->write, std::uint64_t(2));
        QCOMPARE(answer->record.manual_data, 7);
    } else {
        QCOMPARE(int(answer->kind), int(Board_Answer::Kind::Unexpected));
        QCOMPARE(answer->write, std::uint64_t(1));
    }
}

// A lone 17 that nothing asked for, on its way just before a write could be
// answered, and the write's own 16 right behind it: the 16 starts the write's
// answer (the board sends 16 before 17), and the write is answered.
void tst_board_timing::lone_17_never_takes_the_next_answer() {
    const int baud = 115200;
    const Board_Session::Answer_Window window =
        Board_Session::Window_For(Frame_Protocol_Parser::CMD_PPC_WRITE, true, baud, Board_Timing());
    Answer_Matcher matcher;
    matcher.Set_Baud(baud);
    const std::int64_t t0 = 1000 * MS;
    matcher.Clear_Line(t0 - 100 * MS);
    std::vector<Board_Answer> answers;
    const auto arrive = [&](Parsed_Frame frame, std::int64_t ns) {
        frame.received_ns = ns;
        matcher.Follow_Writes(frame);
        if (std::optional<Board_Answer> got = matcher.Answer(frame)) {
            answers.push_back(*got);
        }
    };
    matcher.Note_Write(1, 15, t0 - 50 * MS, window.first_after_ns, window.complete_after_ns);
    arrive(FakeBoard::parsed(16, 0, 0x02), t0 - 48 * MS);
    arrive(FakeBoard::parsed(17, 12, 0x81), t0 - 47 * MS);
    matcher.Note_Write(2, 15, t0, window.first_after_ns, window.complete_after_ns);
    // 1.0 ms: sooner than any answer to write 2; 1.74 and 2.6 ms: its own.
    arrive(FakeBoard::parsed(17, 99, 0x63), t0 + 1000 * US);
    arrive(FakeBoard::parsed(16, 0, 0x03), t0 + 1740 * US);
    arrive(FakeBoard::parsed(17, 13, 0xA1), t0 + 2600 * US);
    QCOMPARE(answers.size(), std::size_t(3));
    QCOMPARE(int(answers[1].kind), int(Board_Answer::Kind::Unexpected));
    QCOMPARE(answers[1].write, std::uint64_t(1));
    QCOMPARE(int(answers[2].kind), int(Board_Answer::Kind::Record));
    QCOMPARE(answers[2].write, std::uint64_t(2));
    QCOMPARE(answers[2].record.manual_data, 13);
}

// "error 0" means that the board answered with error 0: a code with no
// answer has neither an error nor a round trip.
void tst_board_timing::unanswered_row_has_no_error_or_round_trip() {
    Sweep_Run::Result none;
    none.code = 3;
    none.round_trip_ms = 200.967;
    QCOMPARE(Sweep_Run::CSV_Row(none, 24.0), QStringLiteral("3,0.381,,,,,,,"));
    Sweep_Run::Result answered;
    answered.code = 3;
    answered.record = Response_Record{1, 0, 3, 3, 0};
    answered.round_trip_ms = 2.5;
    QCOMPARE(Sweep_Run::CSV_Row(answered, 24.0), QStringLiteral("3,0.381,1,0,3,3,0,0,2.500"));
}

void tst_board_timing::sweep_on_boards_of_their_own_timing_data() {
    QTest::addColumn<Board_Kind>("kind");
    QTest::addColumn<Fault>("fault");
    const QList<QPair<QString, Board_Kind>> boards = {
        {"20 ms board", Board_Kind{115200, 20000, 0}},
        {"adapter ticks", Board_Kind{115200, 0, 16}},
        {"native usb", Board_Kind{0, 200, 0}},
    };
    const QList<QPair<QString, Fault>> faults = {
        {"clean", Fault::None},
        {"doubled pair", Fault::Doubled_Pair},
        {"unsolicited before", Fault::Unsolicited_Before},
        {"late after time-out", Fault::Late_After_Timeout},
    };
    for (const auto &board : boards) {
        for (const auto &fault : faults) {
            QTest::newRow(qPrintable(board.first + ", " + fault.first))
                << board.second << fault.second;
        }
    }
}

// No sweep ends done with a row that carries another code's answer; when one
// stops, every wrong row is at or after the code it names, and the CSV keeps
// only the rows before it.
void tst_board_timing::sweep_on_boards_of_their_own_timing() {
    QFETCH(Board_Kind, kind);
    QFETCH(Fault, fault);
    constexpr int FAULTY = 6;
    constexpr int LAST = 14;
    board->setLineBaud(kind.baud);
    board->setAnswerDelayUs(kind.delay_us);
    board->setTickMs(kind.tick_ms);
    QVERIFY(Open());
    session->Read_Version();
    QSignalSpy version(session.get(), &Board_Session::version);
    QVERIFY(version.wait(3000));
    FakeBoard *const fake = board.get(); // the script runs on the board's thread
    const int delay_ms = kind.delay_us / 1000;
    board->setPpcScript([fake, fault, delay_ms](std::uint8_t code, int) {
        if (code != FAULTY) {
            return Pair(code);
        }
        switch (fault) {
        case Fault::Doubled_Pair:
            fake->sendLater(Pair(code), delay_ms + 3 + 3);
            return Pair(code);
        case Fault::Unsolicited_Before:
            fake->sendLater(Pair(200), 5);
            return Pair(code);
        case Fault::Late_After_Timeout:
            fake->sendLater(Pair(code), 250);
            return QByteArray();
        case Fault::None:
            break;
        }
        return Pair(code);
    });
    Sweep_Run sweep(*session);
    sweep.Set_Range(0, LAST);
    sweep.Set_Time_Limit(100);
    QSignalSpy finished(&sweep, &Sweep_Run::finished);
    sweep.Start();
    QVERIFY(finished.wait(10000));
    // What still comes is heard: a surplus after the end would show here.
    QTest::qWait(300);
    const QVector<Sweep_Run::Result> &rows = sweep.results();
    if (fault == Fault::None) {
        QCOMPARE(sweep.outcome(), Sweep_Run::Outcome::Done);
        QCOMPARE(rows.size(), LAST + 1);
        for (const Sweep_Run::Result &row : rows) {
            QVERIFY2(True_Answer(row), qPrintable(QString::number(row.code)));
        }
        QCOMPARE(Sweep_Run::Kept(rows), LAST + 1);
        return;
    }
    const int kept = Sweep_Run::Kept(rows);
    if (sweep.outcome() == Sweep_Run::Outcome::Done) {
        // The fault did not touch the sweep (a surplus the board's timing
        // told apart at once): every row is right, all the same.
        QCOMPARE(kept, LAST + 1);
    }
    for (int i = 0; i < kept; ++i) {
        QVERIFY2(True_Answer(rows[i]) || !rows[i].record,
                 qPrintable(QStringLiteral("row %1 of code %2 carries code %3")
                                .arg(i)
                                .arg(rows[i].code)
                                .arg(rows[i].record ? rows[i].record->manual_data : -1)));
    }
    if (sweep.outcome() != Sweep_Run::Outcome::Done) {
        // The first row it cannot vouch for; a sweep stopped before its
        // first row names its first code.
        const int named = kept < rows.size() ? rows[kept].code
                          : rows.isEmpty()   ? 0
                                             : rows.last().code;
        QVERIFY2(sweep.Stop_Message().contains(
                     QRegularExpression(QStringLiteral("\\bcode %1\\b").arg(named))),
                 qPrintable(sweep.Stop_Message()));
    }
    QCOMPARE(Sweep_Run::CSV(rows, 24).split('\n', Qt::SkipEmptyParts).size(), 1 + kept);
}

// A board that answers sooner than its nominal wire could carry: a USB link.
// It is said once, and every write then works.
void tst_board_timing::faster_than_the_wire_is_a_usb_link() {
    board->setLineBaud(0);
    board->setAnswerDelayUs(200);
    QVERIFY(Open());
    QSignalSpy usb(session.get(), &Board_Session::faster_than_wire);
    QSignalSpy version(session.get(), &Board_Session::version);
    QSignalSpy unexpected(session.get(), &Board_Session::unexpected_answer);
    session->Read_Version();
    QVERIFY(version.wait(3000));
    QCOMPARE(usb.count(), 1);
    QVERIFY(usb.first().first().toString().contains(
        QStringLiteral("sooner than a 115200-baud line could: a USB link")));
    QVERIFY(!session->Wire_Rule());
    for (int code : {9, 10, 200}) {
        std::optional<Board_Session::Write_Outcome> got;
        session->Write_Code(code, 0, [&got](const Board_Session::Write_Outcome &o) { got = o; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 3000);
        QCOMPARE(int(got->result), int(Board_Session::Result::Answered));
        QCOMPARE(got->record->manual_data, code);
    }
    QCOMPARE(unexpected.count(), 0);
    QCOMPARE(usb.count(), 1);
    QVERIFY(session->Median_Round_Trip_Ms() < 2.0);
}

// A board on the paced wire keeps the wire's rule, and a version that came
// with a doubled answer is not given as the board's.
void tst_board_timing::doubled_version_answer_gives_no_version() {
    QVERIFY(Open());
    board->setAutoAnswer(false);
    QSignalSpy version(session.get(), &Board_Session::version);
    QSignalSpy failed(session.get(), &Board_Session::version_failed);
    QSignalSpy usb(session.get(), &Board_Session::faster_than_wire);
    session->Read_Version();
    QVERIFY(board->waitForFrames(1, 2000));
    board->sendAnswer(FakeBoard::frame(81, 1, 0) + FakeBoard::frame(81, 1, 0));
    QTRY_COMPARE_WITH_TIMEOUT(board->receivedFrames().size(), 2, 2000);
    board->sendAnswer(FakeBoard::frame(83, 2, 0));
    QTRY_COMPARE_WITH_TIMEOUT(board->receivedFrames().size(), 3, 2000);
    board->sendAnswer(FakeBoard::frame(85, 3, 0));
    QVERIFY(failed.wait(2000));
    QCOMPARE(version.count(), 0);
    QVERIFY(failed.first().first().toString().contains(QStringLiteral("not trusted")));
    QCOMPARE(usb.count(), 0);
    QVERIFY(session->Wire_Rule());
}

QTEST_GUILESS_MAIN(tst_board_timing)
#include "tst_board_timing.moc"
