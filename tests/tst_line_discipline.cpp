#include "Evaluation/Board_Session.h"
#include "Evaluation/Sweep_Run.h"

#include "Cli_Run.h"
#include "FakeBoard.h"
#include "Session_Fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

// Answers matched to writes by what a real line can carry, against a fake
// board paced like one: nothing late, doubled or in flight ever becomes
// another write's result.
namespace {
constexpr int FAULTY = 3;
constexpr int LAST = 60; // long enough for a late duplicate to meet the sweep on a loaded machine

QByteArray Pair(int code, int error = 0) {
    return FakeBoard::status16(std::uint8_t(code), std::uint8_t(error)) +
           FakeBoard::data17(std::uint8_t(code));
}

bool True_Answer(const Sweep_Run::Result &row) {
    const auto code = std::uint8_t(row.code);
    const Response_Record truth{1, FakeBoard::parityOf(code), code, FakeBoard::addressOf(code),
                                FakeBoard::autoCrcOf(code)};
    return row.record && *row.record == truth;
}

using Outcome = Board_Session::Write_Outcome;
} // namespace

Q_DECLARE_METATYPE(Sweep_Run::Outcome)

class tst_line_discipline : public QObject, private Session_Fixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void surplus_stops_a_sweep_data();
    void surplus_stops_a_sweep();
    void late_answer_after_a_timeout_is_never_taken();
    void stale_bytes_at_open_are_discarded();
    void stop_lets_the_write_in_flight_end();
    void error_answer_waits_for_its_17();
    void round_trip_is_taken_at_arrival();
    void handshake_gives_up_on_a_silent_step_data();
    void handshake_gives_up_on_a_silent_step();
    void lost_port_survives_a_full_answer_list();
    void session_status_keeps_untrusted_results();
    void stopped_and_continued_sweep_goes_on();
    void drops_told_before_the_close();
    void late_answer_of_the_run_before_is_never_taken();

private:
    std::optional<Outcome> Write(int code);
};

void tst_line_discipline::init() {
    qRegisterMetaType<Sweep_Run::Outcome>();
    QVERIFY(Set_Up());
}

void tst_line_discipline::cleanup() {
    Tear_Down();
}

std::optional<Outcome> tst_line_discipline::Write(int code) {
    std::optional<Outcome> got;
    session->Write_Code(code, 0, [&got](const Outcome &o) { got = o; });
    QElapsedTimer clock;
    clock.start();
    while (!got && clock.elapsed() < 5000) {
        QTest::qWait(5);
    }
    return got;
}

void tst_line_discipline::surplus_stops_a_sweep_data() {
    QTest::addColumn<int>("faulty");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("extra_after_ms"); // -1: right behind the answer
    QTest::newRow("duplicate at once") << FAULTY << Pair(FAULTY) << -1;
    QTest::newRow("duplicate 3 ms late") << FAULTY << Pair(FAULTY) << 3;
    QTest::newRow("duplicate 1 ms late") << FAULTY << Pair(FAULTY) << 1;
    QTest::newRow("lone 16 at once") << FAULTY << FakeBoard::status16(FAULTY) << -1;
    QTest::newRow("surplus after the last code") << LAST << Pair(LAST) << -1;
}

// The sweep stops and names the first code whose row cannot be trusted; no
// row below it is wrong, and nothing from it on is written out.
void tst_line_discipline::surplus_stops_a_sweep() {
    QFETCH(int, faulty);
    QFETCH(QByteArray, extra);
    QFETCH(int, extra_after_ms);
    QVERIFY(Open());
    FakeBoard *const fake = board.get(); // the script runs on the board's thread
    board->setPpcScript([fake, faulty, extra, extra_after_ms](std::uint8_t code, int) {
        if (code != faulty) {
            return Pair(code);
        }
        if (extra_after_ms < 0) {
            return Pair(code) + extra;
        }
        // The pair is complete 30 byte times (2.6 ms) after the write came.
        fake->sendLater(extra, 3 + extra_after_ms);
        return Pair(code);
    });
    Sweep_Run sweep(*session);
    sweep.Set_Range(0, LAST);
    QSignalSpy finished(&sweep, &Sweep_Run::finished);
    sweep.Start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(sweep.outcome(), Sweep_Run::Outcome::Unexpected);
    const std::optional<int> untrusted = sweep.First_Untrusted();
    QVERIFY(untrusted.has_value());
    // The doubt falls on the last code answered before the surplus came:
    // the faulty one or one written after it, never one before.
    QVERIFY2(*untrusted >= faulty, qPrintable(QString::number(*untrusted)));
    for (const Sweep_Run::Result &row : sweep.results()) {
        if (row.code < *untrusted) {
            QVERIFY2(row.trusted && True_Answer(row), qPrintable(QString::number(row.code)));
        } else {
            QVERIFY(!row.trusted || row.code > *untrusted);
        }
    }
    QVERIFY(sweep.Stop_Message().startsWith(QStringLiteral("PPC code %1: ").arg(*untrusted)));
    const QStringList csv = Sweep_Run::CSV(sweep.results(), 24).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(csv.size(), 1 + *untrusted);
}

// A board that answers after the time-out: the late answer is reported,
// never taken, and the next write waits until the doubt has passed.
void tst_line_discipline::late_answer_after_a_timeout_is_never_taken() {
    QVERIFY(Open());
    session->Set_Answer_Timeout_Ms(100);
    FakeBoard *const fake = board.get(); // the script runs on the board's thread
    board->setPpcScript([fake](std::uint8_t code, int nth) {
        if (nth == 0) {
            fake->sendLater(Pair(code), 130);
            return QByteArray();
        }
        return Pair(code);
    });
    QSignalSpy late(session.get(), &Board_Session::late_answer);
    QSignalSpy unexpected(session.get(), &Board_Session::unexpected_answer);
    std::optional<Outcome> first;
    std::optional<Outcome> second;
    QElapsedTimer clock;
    clock.start();
    session->Write_Code(30, 0, [&](const Outcome &o) { first = o; });
    // Asked for while 30 waits: written only once the doubt has passed.
    session->Write_Code(40, 0, [&](const Outcome &o) { second = o; });
    QTRY_VERIFY_WITH_TIMEOUT(second.has_value(), 5000);
    QCOMPARE(int(first->result), int(Board_Session::Result::No_Answer));
    QCOMPARE(int(second->result), int(Board_Session::Result::Answered));
    QCOMPARE(second->record->manual_data, 40);
    QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(late.count(), 1);
    QVERIFY(late.first().first().toString().contains("PPC code 30"));
    QCOMPARE(unexpected.count(), 0);
    QCOMPARE(board->receivedFrames().size(), 2);
}

// An answer that lay in the port before it opened (a late answer to an
// earlier program) is discarded and counted, even with no settle time.
void tst_line_discipline::stale_bytes_at_open_are_discarded() {
    board->send(Pair(200));
    QSignalSpy ready(session.get(), &Board_Session::ready);
    QSignalSpy unexpected(session.get(), &Board_Session::unexpected_answer);
    QVERIFY(Open(0));
    QCOMPARE(ready.first().first().toInt(), 2);
    const std::optional<Outcome> got = Write(1);
    QVERIFY(got.has_value());
    QCOMPARE(int(got->result), int(Board_Session::Result::Answered));
    QCOMPARE(got->record->manual_data, 1);
    QCOMPARE(unexpected.count(), 0);
}

// Stopping a sweep lets the code in flight end first; the code written
// after it gets its own answer.
void tst_line_discipline::stop_lets_the_write_in_flight_end() {
    QVERIFY(Open());
    board->setAnswerDelay(30);
    Sweep_Run sweep(*session);
    sweep.Set_Range(0, 255);
    QSignalSpy unexpected(session.get(), &Board_Session::unexpected_answer);
    QSignalSpy finished(&sweep, &Sweep_Run::finished);
    connect(&sweep, &Sweep_Run::code_done, this, [&](const Sweep_Run::Result &row) {
        if (row.code == 2) {
            sweep.Stop(); // code 3 is on the line by now
        }
    });
    sweep.Start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(sweep.outcome(), Sweep_Run::Outcome::Stopped);
    QCOMPARE(sweep.results().size(), 4);
    QVERIFY(True_Answer(sweep.results().last()));
    const std::optional<Outcome> restored = Write(94);
    QVERIFY(restored.has_value());
    QCOMPARE(int(restored->result), int(Board_Session::Result::Answered));
    QCOMPARE(restored->record->manual_data, 94);
    QCOMPARE(unexpected.count(), 0);
    QCOMPARE(board->receivedFrames().size(), 5);
}

// The 17 that follows an error answer belongs to it, not to the next write.
void tst_line_discipline::error_answer_waits_for_its_17() {
    QVERIFY(Open());
    FakeBoard *const fake = board.get(); // the script runs on the board's thread
    board->setPpcScript([fake](std::uint8_t code, int nth) {
        if (nth == 0) {
            fake->sendLater(FakeBoard::data17(code), 4);
            return FakeBoard::status16(code, 3);
        }
        return Pair(code);
    });
    QSignalSpy unexpected(session.get(), &Board_Session::unexpected_answer);
    std::optional<Outcome> second;
    std::optional<Outcome> first;
    session->Write_Code(5, 0, [&](const Outcome &o) {
        first = o;
        session->Write_Code(6, 0, [&](const Outcome &next) { second = next; });
    });
    QTRY_VERIFY_WITH_TIMEOUT(second.has_value(), 5000);
    QCOMPARE(int(first->result), int(Board_Session::Result::Error_Answer));
    QCOMPARE(first->error, 3);
    QCOMPARE(int(second->result), int(Board_Session::Result::Answered));
    QCOMPARE(second->record->manual_data, 6);
    QCOMPARE(unexpected.count(), 0);
}

// The round trip ends when the answer arrived, however late it is handled.
void tst_line_discipline::round_trip_is_taken_at_arrival() {
    QVERIFY(Open());
    std::optional<Outcome> got;
    session->Write_Code(9, 0, [&](const Outcome &o) { got = o; });
    QThread::msleep(80); // the GUI thread is busy while the answer comes
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
    QCOMPARE(int(got->result), int(Board_Session::Result::Answered));
    QVERIFY2(got->round_trip_ms >= 2.4 && got->round_trip_ms < 40,
             qPrintable(QString::number(got->round_trip_ms)));
}

void tst_line_discipline::handshake_gives_up_on_a_silent_step_data() {
    QTest::addColumn<int>("silent_cmd");
    QTest::newRow("feature step silent") << 82;
    QTest::newRow("minor step silent") << 84;
}

void tst_line_discipline::handshake_gives_up_on_a_silent_step() {
    QFETCH(int, silent_cmd);
    board->setAutoAnswer(false);
    QVERIFY(Open());
    session->Set_Answer_Timeout_Ms(150);
    QSignalSpy version(session.get(), &Board_Session::version);
    QSignalSpy failed(session.get(), &Board_Session::version_failed);
    QElapsedTimer clock;
    clock.start();
    session->Read_Version();
    for (int cmd = 80; cmd < silent_cmd; cmd += 2) {
        QTRY_COMPARE_WITH_TIMEOUT(board->receivedFrames().size(), (cmd - 80) / 2 + 1, 2000);
        board->sendAnswer(FakeBoard::frame(std::uint8_t(cmd + 1), 1, 0));
    }
    QVERIFY(failed.wait(3000));
    QCOMPARE(version.count(), 0);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(board->receivedFrames().last(), FakeBoard::frame(std::uint8_t(silent_cmd), 0, 0));
}

// However many answers wait for a stalled GUI thread, a lost port is told.
void tst_line_discipline::lost_port_survives_a_full_answer_list() {
    QVERIFY(Open());
    QSignalSpy lost(session.get(), &Board_Session::port_lost);
    QByteArray flood;
    for (int i = 0; i < int(gui_worker::ANSWER_CAPACITY) + 500; ++i) {
        flood += Pair(i % 256);
    }
    board->send(flood);
    QThread::msleep(1500); // the GUI thread stalls while the flood fills the list
    board->hangUp();
    QThread::msleep(300);
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
}

// A session exits 5 when any result was untrusted, whatever failed after;
// the surplus is one error object naming the write it followed.
void tst_line_discipline::session_status_keeps_untrusted_results() {
    board->setPpcScript(
        [](std::uint8_t code, int nth) { return nth == 0 ? Pair(code) + Pair(code) : Pair(code); });
    QProcess cli;
    cli.start(cli_run::Cli(), {"session", "--port", board->portPath(), "--settle", "0"});
    cli.write("write --code 7\nwrite --code 8\nwrite --code 300\nquit\n");
    cli.closeWriteChannel();
    const cli_run::Run_Result result = cli_run::Finish(cli);
    QVERIFY2(result.exit_code == 5, qPrintable(result.out + result.err_lines.join('\n')));
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    int surplus = 0;
    for (const QString &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        QVERIFY2(!(object.value("code").toInt() == 7 && !object.contains("status")),
                 qPrintable(line)); // code 7's answer is never a success
        if (object.value("status").toInt() == 5) {
            ++surplus;
            QVERIFY2(object.value("error").toString().contains("PPC code 7"), qPrintable(line));
        }
    }
    QCOMPARE(surplus, 1);
    QCOMPARE(result.err_lines.size(), 2); // the surplus and the bad code
}

// Ctrl-Z and fg while a write waits: the time-out looks at what came first,
// so a healthy sweep does not fail for the time the program was stopped.
void tst_line_discipline::stopped_and_continued_sweep_goes_on() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's own signal handling and slowness blur a stop of 1.6 s against a 1 s "
          "time-out");
#endif
    board->setAnswerDelay(4);
    QProcess cli;
    cli.start(cli_run::Cli(), {"sweep", "--port", board->portPath(), "--settle", "0"});
    QVERIFY(cli.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(board->receivedFrames().size() >= 20, 5000);
    QCOMPARE(::kill(pid_t(cli.processId()), SIGSTOP), 0);
    QTest::qWait(1600);
    QCOMPARE(::kill(pid_t(cli.processId()), SIGCONT), 0);
    const cli_run::Run_Result result = cli_run::Finish(cli);
    QVERIFY2(result.exit_code == 0, qPrintable(result.err_lines.join('\n')));
    QCOMPARE(result.out.split('\n', Qt::SkipEmptyParts).size(), 257);
}

// Answers lost to a full list are told however the connection ends.
void tst_line_discipline::drops_told_before_the_close() {
    QVERIFY(Open());
    QSignalSpy dropped(session.get(), &Board_Session::answers_dropped);
    QByteArray flood;
    for (int i = 0; i < int(gui_worker::ANSWER_CAPACITY) + 200; ++i) {
        flood += Pair(i % 256);
    }
    board->send(flood);
    QThread::msleep(1500); // nothing is taken meanwhile: the list fills up
    session->Close();
    QCOMPARE(dropped.count(), 1);
    QVERIFY(dropped.first().first().toLongLong() >= 200);
}

// A run that gave up on a slow board stays until the line's doubt has
// passed: its late answer is never taken by the run after it.
void tst_line_discipline::late_answer_of_the_run_before_is_never_taken() {
    cli_run::Simulator sim({"--delay-ms", "50"});
    QVERIFY(sim.path.startsWith("/dev/"));
    for (int run = 0; run < 3; ++run) {
        const cli_run::Run_Result gave_up = cli_run::Run(
            {"write", "--port", sim.path, "--settle", "0", "--timeout", "0.005", "--code", "200"});
        QCOMPARE(gave_up.exit_code, 3);
        const cli_run::Run_Result next =
            cli_run::Run({"write", "--port", sim.path, "--settle", "0", "--code", "1"});
        QVERIFY2(!next.out.contains("manual_data=200"), qPrintable(next.out));
        QCOMPARE(next.exit_code, 0);
        QVERIFY2(next.out.contains("manual_data=1 "), qPrintable(next.out));
    }
}

QTEST_GUILESS_MAIN(tst_line_discipline)
#include "tst_line_discipline.moc"
