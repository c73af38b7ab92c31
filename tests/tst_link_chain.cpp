// The whole device link through the application facade, against a fake
// board on a pseudo-terminal.

#include "FakeBoard.h"
#include "ProcessInfo.h"

#include "APP/APP_Wrapper.h"
#include "MW/Frame_Protocol_Parser.h"
#include "MW/Kolvane_Module.h"
#include "PHY/HAL_Class.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"
#include "PHY/Peripheral/UART_Class.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <limits>
#include <memory>
#include <semaphore.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// Registers the enum so it can be a QTest data column.
Q_DECLARE_METATYPE(DEV_PERIPH_ENUM)

namespace {
using FP = Frame_Protocol_Parser;

// An empty QString in a QVariant: what these tests expect from a refused, unknown or torn-down
// request.
const QVariant empty_text = QVariant(QString());

// Checks the stored type as well as the text, so an invalid QVariant or a value of another type
// does not count as empty text.
bool is_empty_text(const QVariant &v) {
    return v.userType() == QMetaType::QString && v.toString().isEmpty();
}

// Holds a thread inside a signal handler until released: a reader that
// misses its stop time.
sem_t held_entered;
// Posted by the test to let the held handler return; held_entered is posted by the handler once
// the thread is inside it.
sem_t held_release;

// sem_post and sem_wait are used because they may be called inside a signal handler. sem_wait is
// retried when a signal interrupts it with EINTR. errno is restored so the interrupted thread sees
// its own value.
void hold_thread(int) {
    const int saved = errno;
    sem_post(&held_entered);
    while (sem_wait(&held_release) != 0 && errno == EINTR) {
    }
    errno = saved;
}

// Returns 0 when no thread has that name yet, which the QTRY loop calling it treats as not
// started.
int thread_id_named(const QString &name) {
    for (const ThreadStat &t : processThreads()) {
        if (t.name == name) {
            return t.tid;
        }
    }
    return 0;
}

// The three queues are reached through static accessors, so they outlive each facade. Each is
// popped until _get_queues_data yields a value that tests false, so one test's leftovers cannot
// reach the next.
void drain_all_queues() {
    while (UART_Class::UART_Queue()._get_queues_data()) {
    }
    while (Kolvane_Mod::SYS_MOD_Queues()._get_queues_data()) {
    }
    while (Kolvane_Mod::read_queue()._get_queues_data()) {
    }
}
} // namespace

class tst_link_chain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versionHandshake();
    void ppcWriteAnswers_data();
    void ppcWriteAnswers();
    void resynchronises_data();
    void resynchronises();
    void strayBytesThenLoneAnswer_data();
    void strayBytesThenLoneAnswer();
    void sweepAfterStrayBytes();
    void restOfAFrameAfterAPause_data();
    void restOfAFrameAfterAPause();
    void openAndCloseStartAndStopBothReaders();
    void openAfterAReaderThatMissedItsStop();
    void openFailureStartsNothing();
    void boardHangUp();
    void parsedQueueDropsThe7thFrame();
    void readQueueDropsThe7thRecord();
    void floodDropsAreCounted();
    void parsedFrameOfAnEarlierConnectionIsDropped();
    void settingsThroughTheChain_data();
    void settingsThroughTheChain();
    void updateSettingsTakesTheFirstName();
    void writelineRefusesValuesOutsideAByte_data();
    void writelineRefusesValuesOutsideAByte();
    void dispatchKeys_data();
    void dispatchKeys();
    void facadeWithoutUart_data();
    void facadeWithoutUart();
    void teardownPutsBackSerialSettings();

private:
    // cleanup() resets app before board, so the link is closed while the fake board's terminal
    // still exists.
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<APP_Wrapper> app;
    bool open_app();
    std::optional<Parsed_Frame> next_frame();
};

void tst_link_chain::initTestCase() {
}

// Every test gets a fresh fake board and a fresh UART facade that has not been opened.
void tst_link_chain::init() {
    board = std::make_unique<FakeBoard>();
    QVERIFY(board->isValid());
    app = std::make_unique<APP_Wrapper>(DEV_PERIPH_UART);
}

// Calling APP_Dropped_Count with true returns the count and sets it to zero, so
// floodDropsAreCounted can expect 0 on a fresh open.
void tst_link_chain::cleanup() {
    if (app) {
        app->APP_Dropped_Count(true);
    }
    app.reset();
    board.reset();
    drain_all_queues();
}

// Points the facade at the fake board's terminal, where only the first name of the list is used,
// and returns what the open returned.
bool tst_link_chain::open_app() {
    app->APP_Update_Serial_Settings({board->portPath()});
    return app->APP_Open();
}

// Every round waits on what remains of one 5 s deadline, so repeated early wake-ups cannot stretch
// the total wait.
std::optional<Parsed_Frame> tst_link_chain::next_frame() {
    // A wait also ends when the link wakes its reader without a frame.
    const QDeadlineTimer deadline(5000);
    while (!app->APP_Parsed_Data_Wait(int(deadline.remainingTime()))) {
        if (deadline.hasExpired()) {
            return std::nullopt;
        }
    }
    return app->APP_Parsed_Data_Get_Read();
}

// Each version request is answered with one part of the version 7.8.9, so the answer at step k
// carries 7 + k in data0. The check below pins the exact bytes that reached the board.
void tst_link_chain::versionHandshake() {
    board->setAutoAnswer(true);
    board->setVersion(7, 8, 9);
    QVERIFY(open_app());
    const std::uint8_t commands[] = {FP::CMD_VERSION_MAJOR, FP::CMD_VERSION_FEATURE,
                                     FP::CMD_VERSION_MINOR};
    const std::uint8_t answers[] = {FP::RSP_VERSION_MAJOR, FP::RSP_VERSION_FEATURE,
                                    FP::RSP_VERSION_MINOR};
    for (int step = 0; step < 3; ++step) {
        app->APP_IF_Writeline(commands[step], 0);
        const auto frame = next_frame();
        QVERIFY(frame);
        QVERIFY(*frame == FakeBoard::parsed(answers[step], std::uint8_t(7 + step), 0));
    }
    // Fixed bytes rather than codec output, so the wire format is checked independently of
    // FP_Build_Frame.
    QCOMPARE(board->receivedFrames(),
             (QList<QByteArray>{QByteArray::fromHex("FFEF50020000EFFF8609"),
                                QByteArray::fromHex("FFEF52020000EFFF8E5F"),
                                QByteArray::fromHex("FFEF54020000EFFF96A5")}));
    QVERIFY(app->APP_Close());
}

void tst_link_chain::ppcWriteAnswers_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("error");
    QTest::newRow("code 0") << 0 << 0;
    QTest::newRow("code 37") << 37 << 0;
    QTest::newRow("code 128") << 128 << 0;
    QTest::newRow("code 255") << 255 << 0;
    QTest::newRow("error byte 3") << 200 << 3;
}

// One PPC write draws exactly two answers, a status and then a data frame, and nothing after them.
// The request carries the code in data1 with data0 left at 0.
void tst_link_chain::ppcWriteAnswers() {
    QFETCH(int, code);
    QFETCH(int, error);
    board->setAutoAnswer(true);
    board->setErrorByte(std::uint8_t(error));
    QVERIFY(open_app());
    app->APP_IF_Writeline(FP::CMD_PPC_WRITE, code);
    QVERIFY(board->waitForFrames(1, 5000));
    QCOMPARE(board->receivedFrames().first(), FP::FP_Build_Frame(15, 2, 0, std::uint8_t(code)));

    const std::uint8_t c = std::uint8_t(code);
    const auto status = next_frame();
    QVERIFY(status);
    // The status data0 carries the board's error byte, and its data1 is 0x02 OR'd with the code's
    // parity.
    QVERIFY(*status == FakeBoard::parsed(FP::RSP_PPC_STATUS, std::uint8_t(error),
                                         0x02 | FakeBoard::parityOf(c)));
    const auto data = next_frame();
    QVERIFY(data);
    // The data answer echoes the code in data0, and its data1 is the code's address shifted left
    // by 5 and OR'd with its auto CRC.
    QVERIFY(*data == FakeBoard::parsed(
                         FP::RSP_PPC_DATA, c,
                         std::uint8_t(FakeBoard::addressOf(c) << 5 | FakeBoard::autoCrcOf(c))));
    QVERIFY(!app->APP_Parsed_Data_Available());
}

// Frames a, b and c are answers 81, 83 and 85, and expected lists the commands that must come
// through. The last three rows damage b by dropping its sixth byte, inserting an extra byte at
// index 5, or replacing its bytes from index 8 with "xx". In each of those, b is lost but c is
// still recovered.
void tst_link_chain::resynchronises_data() {
    const QByteArray a = FakeBoard::frame(81, 1, 0);
    const QByteArray b = FakeBoard::frame(83, 2, 0);
    const QByteArray c = FakeBoard::frame(85, 3, 0);
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("garbage before")
        << QByteArray::fromHex("0102FF03") + a + b + c << QList<int>{81, 83, 85};
    QTest::newRow("garbage between")
        << a + QByteArray::fromHex("EFFF00") + b + c << QList<int>{81, 83, 85};
    QTest::newRow("byte lost inside a frame") << a + b.left(5) + b.mid(6) + c << QList<int>{81, 85};
    QTest::newRow("byte added inside a frame")
        << a + b.left(5) + "x" + b.mid(5) + c << QList<int>{81, 85};
    QTest::newRow("frame with bad CRC") << a + b.left(8) + "xx" + c << QList<int>{81, 85};
}

// Reads only as many frames as expected; a missing frame fails after next_frame's 5 s wait.
void tst_link_chain::resynchronises() {
    QFETCH(QByteArray, stream);
    QFETCH(QList<int>, expected);
    QVERIFY(open_app());
    board->send(stream); // and nothing after it
    QList<int> got;
    while (got.size() < expected.size()) {
        const auto frame = next_frame();
        QVERIFY(frame);
        got.append(frame->cmd);
    }
    QCOMPARE(got, expected);
}

// Each kind of stray input is tried twice: sent straight before the answer, and with a 50 ms quiet
// spell before it.
void tst_link_chain::strayBytesThenLoneAnswer_data() {
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<bool>("quietBetween"); // the line goes quiet before the answer
    const QByteArray noise = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F1011121314151617");
    for (const bool quiet : {false, true}) {
        const char *when = quiet ? "then quiet" : "at once";
        for (const int length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 19, 23}) {
            // The data tag is built with a format, so each length gets its own row name.
            QTest::addRow("%d stray bytes, %s", length, when) << noise.left(length) << quiet;
        }
        QTest::addRow("false header among them, %s", when)
            << QByteArray::fromHex("00FFEF510200") << quiet;
        QTest::addRow("false header at the very end, %s", when)
            << QByteArray::fromHex("0102FFEF") << quiet;
        QTest::addRow("lone FF at the very end, %s", when)
            << QByteArray::fromHex("0102FF") << quiet;
        QTest::addRow("a frame's first nine bytes, %s", when)
            << FakeBoard::frame(83, 9, 0).left(9) << quiet;
    }
}

// The answers must come out with nothing sent after them, so the parser may not hold a complete
// frame back waiting for more bytes.
void tst_link_chain::strayBytesThenLoneAnswer() {
    QFETCH(QByteArray, stray);
    QFETCH(bool, quietBetween);
    QVERIFY(open_app());
    board->send(stray);
    if (quietBetween) {
        QTest::qWait(50);
    }
    board->send(FakeBoard::frame(81, 7, 0)); // one lone answer, nothing after it
    const auto first = next_frame();
    QVERIFY(first);
    QVERIFY(*first == FakeBoard::parsed(81, 7, 0));
    // The next lone answer needs no later traffic either.
    board->send(FakeBoard::frame(83, 8, 0));
    const auto second = next_frame();
    QVERIFY(second);
    QVERIFY(*second == FakeBoard::parsed(83, 8, 0));
    // No frame came out of the stray bytes themselves.
    QVERIFY(!app->APP_Parsed_Data_Available());
}

// The fake board answers by itself, with stray bytes set up before its answers. Every code from 0
// to 255 must still produce both answers; a missing one names the code in the failure.
void tst_link_chain::sweepAfterStrayBytes() {
    board->setAutoAnswer(true);
    board->setStrayBeforeNextAnswer(QByteArray::fromHex("00FE13FFEF"));
    QVERIFY(open_app());
    for (int code = 0; code <= 255; ++code) {
        app->APP_IF_Writeline(FP::CMD_PPC_WRITE, code);
        const std::uint8_t c = std::uint8_t(code);
        const auto status = next_frame();
        QVERIFY2(status, qPrintable(QString("no answer 16 to code %1").arg(code)));
        QVERIFY(*status == FakeBoard::parsed(FP::RSP_PPC_STATUS, 0, 0x02 | FakeBoard::parityOf(c)));
        const auto data = next_frame();
        QVERIFY2(data, qPrintable(QString("no answer 17 to code %1").arg(code)));
        // The data answer echoes the code in data0.
        QCOMPARE(int(data->data0), code);
    }
}

void tst_link_chain::restOfAFrameAfterAPause_data() {
    // Pieces the board sends, with a pause longer than the quiet gap between
    // them; the last piece ends the answer, and nothing follows it.
    QTest::addColumn<QList<QByteArray>>("pieces");
    // One answer, split at different points in each row.
    const QByteArray answer = FakeBoard::frame(81, 7, 0);
    QTest::newRow("nine bytes, then the tenth") << QList<QByteArray>{answer.left(9), answer.mid(9)};
    QTest::newRow("three pieces") << QList<QByteArray>{answer.left(3), answer.mid(3, 3),
                                                       answer.mid(6)};
    QTest::newRow("stray bytes, then an answer in two pieces")
        << QList<QByteArray>{QByteArray::fromHex("0102"), answer.left(6), answer.mid(6)};
    QTest::newRow("stray bytes ending in FF, then the whole answer")
        << QList<QByteArray>{QByteArray::fromHex("0102FF"), answer};
    QTest::newRow("the end of another frame, then an answer in two pieces")
        << QList<QByteArray>{FakeBoard::frame(83, 9, 0).mid(4), answer.left(8), answer.mid(8)};
}

void tst_link_chain::restOfAFrameAfterAPause() {
    // At 110 baud the line counts as quiet after 364 ms; a rest that waited
    // for that would miss the 200 ms below.
    QFETCH(QList<QByteArray>, pieces);
    // The facade's settings call also takes SET requests; the baud rate is set before the open so
    // it applies to the link.
    app->APP_Get_Serial_Settings({"SET", "BAUD", 110});
    // The gap is computed from the same baud rate as the link's, so the pauses below are always
    // longer than the quiet gap.
    const int quiet_ms = Serial_Port_Object::quiet_gap_ms([] {
        Serial_Settings settings;
        settings.baudrate = 110;
        return settings;
    }());
    // Guards the timing argument: with a quiet gap over 300 ms, a parser that waited for the gap
    // after the last piece could not answer within 200 ms.
    QVERIFY(quiet_ms > 300);
    QVERIFY(open_app());
    for (const QByteArray &piece : pieces.mid(0, pieces.size() - 1)) {
        board->send(piece);
        QTest::qWait(quiet_ms + 200); // the line goes quiet: the piece goes on
    }
    board->send(pieces.last());
    // 200 ms is shorter than the quiet gap, so the frame must be given out as soon as its last
    // byte arrives.
    QVERIFY(app->APP_Parsed_Data_Wait(200));
    const auto frame = app->APP_Parsed_Data_Get_Read();
    QVERIFY(frame);
    QVERIFY(*frame == FakeBoard::parsed(81, 7, 0));
    QVERIFY(!app->APP_Parsed_Data_Available());
}

// linkThreads() is 0 while closed and 2 while open. Closing a closed link returns false, and a
// second open returns false without starting more threads.
void tst_link_chain::openAndCloseStartAndStopBothReaders() {
    QVERIFY(!app->APP_Close());
    QTRY_COMPARE(linkThreads(), 0);
    QVERIFY(open_app());
    QTRY_COMPARE(linkThreads(), 2);
    QVERIFY(!app->APP_Open());
    QTRY_COMPARE(linkThreads(), 2);
    QVERIFY(app->APP_Close());
    QTRY_COMPARE(linkThreads(), 0);
    QVERIFY(!app->APP_Close());
    QVERIFY(open_app()); // a fresh module reader after close
    QTRY_COMPARE(linkThreads(), 2);
}

// The module reader is held inside a signal handler, so the close gives up on it after 1 s. The
// next open must then succeed while that reader is still alive; it is released 300 ms later.
void tst_link_chain::openAfterAReaderThatMissedItsStop() {
    QVERIFY(open_app());
    int reader = 0;
    // The assignment inside the QTRY condition keeps the id once the thread named kolvane-module
    // shows up.
    QTRY_VERIFY((reader = thread_id_named("kolvane-module")) != 0);
    // Both semaphores start at 0, so the waits below block until the matching post.
    sem_init(&held_entered, 0, 0);
    sem_init(&held_release, 0, 0);
    struct sigaction hold {};
    hold.sa_handler = hold_thread;
    sigemptyset(&hold.sa_mask);
    struct sigaction before {};
    // The previous SIGUSR2 action is kept and restored once the held thread has been released.
    QCOMPARE(sigaction(SIGUSR2, &hold, &before), 0);
    // tgkill sends the signal to that one thread; a process-wide kill could be taken by any
    // thread.
    QCOMPARE(int(syscall(SYS_tgkill, getpid(), reader, SIGUSR2)), 0);
    // sem_timedwait takes an absolute CLOCK_REALTIME time, here 10 s from now.
    timespec limit{};
    clock_gettime(CLOCK_REALTIME, &limit);
    limit.tv_sec += 10;
    QCOMPARE(sem_timedwait(&held_entered, &limit), 0);

    // The close must log this warning, since an ignored message that never comes fails the test;
    // the close still returns true.
    QTest::ignoreMessage(QtWarningMsg, "Device link: the module reader did not stop within 1 s");
    QVERIFY(app->APP_Close());
    // The held reader goes on a moment after the next open has begun.
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sem_post(&held_release);
    });
    std::atomic<int> opened{-1};
    // The open runs on its own thread so the test can bound it. If it has not returned after 10 s,
    // qFatal ends the whole run instead of hanging.
    std::thread opener([&] { opened = open_app() ? 1 : 0; });
    const QDeadlineTimer limit_open(10000);
    while (opened == -1 && !limit_open.hasExpired()) {
        QTest::qWait(10);
    }
    if (opened == -1) {
        qFatal("the open waits for ever for the earlier reader");
    }
    opener.join();
    releaser.join();
    // Restored only after both threads have joined, so the held handler has already returned.
    sigaction(SIGUSR2, &before, nullptr);
    sem_destroy(&held_entered);
    sem_destroy(&held_release);

    QCOMPARE(opened.load(), 1);
    QTRY_COMPARE(linkThreads(), 2); // one port thread, one module reader
    // Frames reach the new reader, not the one that was left behind.
    board->send(FakeBoard::frame(85, 3, 0));
    const auto frame = next_frame();
    QVERIFY(frame);
    QVERIFY(*frame == FakeBoard::parsed(85, 3, 0));
}

// A port that does not exist: the open fails, starts no thread and leaves the link closed, so the
// close returns false and a later open on the real port still works.
void tst_link_chain::openFailureStartsNothing() {
    app->APP_Update_Serial_Settings({"/dev/kolvane-no-such-port"});
    QVERIFY(!app->APP_Open());
    QTRY_COMPARE(linkThreads(), 0);
    QVERIFY(!app->APP_Close());
    QVERIFY(open_app());
    QTRY_COMPARE(linkThreads(), 2);
}

void tst_link_chain::boardHangUp() {
    QVERIFY(open_app());
    const IO_Frame open_query{"GET", "OPEN"};
    QCOMPARE(app->APP_Get_Serial_Settings(open_query), QVariant(true));
    board->hangUp();
    QTRY_COMPARE(app->APP_Get_Serial_Settings(open_query), QVariant(false));
    QVERIFY(!app->APP_Open()); // still open until closed
    QVERIFY(app->APP_Close());
    // A new fake board means a new terminal path, which open_app() picks up from portPath().
    board = std::make_unique<FakeBoard>();
    QVERIFY(open_app());
    QCOMPARE(app->APP_Get_Serial_Settings(open_query), QVariant(true));
}

// The parsed-frame queue holds six frames. The seventh of a burst is dropped and counted once.
void tst_link_chain::parsedQueueDropsThe7thFrame() {
    QVERIFY(open_app());
    QByteArray stream;
    for (int i = 1; i <= 7; ++i) {
        stream += FakeBoard::frame(17, std::uint8_t(i), 0);
    }
    board->send(stream);
    // Waits on the queue's size rather than on a frame, so all seven frames have been handled
    // before any is taken out.
    QTRY_COMPARE(Kolvane_Mod::SYS_MOD_Queues()._get_queues_size(), 6);
    for (int i = 1; i <= 6; ++i) {
        const auto frame = app->APP_Parsed_Data_Get_Read();
        QVERIFY(frame);
        QCOMPARE(int(frame->data0), i);
    }
    // Frames are handled in order, so the next one to arrive shows whether the 7th was kept.
    board->send(FakeBoard::frame(17, 8, 0));
    const auto next = next_frame();
    QVERIFY(next);
    QCOMPARE(int(next->data0), 8);
    QCOMPARE(app->APP_Dropped_Count(), qint64(1));
}

// The read queue keeps six records as well, and needs no open link. The seventh is refused and
// counted, and the count goes back to 0 once read with true.
void tst_link_chain::readQueueDropsThe7thRecord() {
    QVERIFY(!app->APP_Is_Read_Available());
    for (int i = 0; i < 7; ++i) {
        Response_Record record;
        record.manual_data = i;
        app->APP_Set_Read(record);
    }
    for (int i = 0; i < 6; ++i) {
        QVERIFY(app->APP_Is_Read_Available());
        const auto record = app->APP_Get_Read();
        QVERIFY(record);
        QCOMPARE(record->manual_data, i);
    }
    QVERIFY(!app->APP_Get_Read());
    QCOMPARE(app->APP_Dropped_Count(true), qint64(1));
    QCOMPARE(app->APP_Dropped_Count(), qint64(0));
}

// A board that answers faster than anyone reads: whatever the queues refuse,
// at whichever layer, is counted, so the count and what arrived add up to
// what was sent.
void tst_link_chain::floodDropsAreCounted() {
    QVERIFY(open_app());
    QCOMPARE(app->APP_Dropped_Count(), qint64(0));
    // 3000 frames in 300 writes of ten whole frames each.
    const int bursts = 300;
    const int frames_per_burst = 10;
    const int sent = bursts * frames_per_burst;
    // The board is written from another thread while the main thread reads, so the queues fill
    // faster than they are emptied.
    std::thread flood([this] {
        for (int b = 0; b < bursts; ++b) {
            // Whole frames per write, numbered by their two data bytes.
            QByteArray burst;
            for (int f = 0; f < frames_per_burst; ++f) {
                const int n = b * frames_per_burst + f;
                // Frame number n is split over the two data bytes, low byte in data0; 2999 fits,
                // so the numbers are unique.
                burst += FakeBoard::frame(17, std::uint8_t(n & 0xFF), std::uint8_t(n >> 8));
            }
            board->send(burst);
        }
    });
    // A reader that takes a frame now and then, and everything once the
    // flood is over.
    int received = 0;
    int last = -1;
    const QDeadlineTimer deadline(20000);
    // Runs until every frame sent is accounted for, as received or as dropped, or until 20 s have
    // passed.
    while (received + app->APP_Dropped_Count() < sent && !deadline.hasExpired()) {
        if (const auto frame = app->APP_Parsed_Data_Get_Read()) {
            const int n = frame->data0 | frame->data1 << 8;
            // Strictly rising numbers: no frame is duplicated or reordered, and dropped frames
            // only leave gaps.
            QVERIFY2(n > last, "frames arrive in the order sent");
            last = n;
            ++received;
        }
        // The 0.5 ms pause keeps the reader slow enough that drops happen, which the checks below
        // require.
        QThread::usleep(500);
    }
    flood.join();
    // After the join, the drop count must equal exactly the frames not received.
    QCOMPARE(app->APP_Dropped_Count(), qint64(sent - received));
    QVERIFY(received > 0);
    QVERIFY(app->APP_Dropped_Count() > 0);
    // Nothing more arrives, and the count stays.
    QTest::qWait(100);
    QVERIFY(!app->APP_Parsed_Data_Available());
    QCOMPARE(app->APP_Dropped_Count(true), qint64(sent - received));
    QCOMPARE(app->APP_Dropped_Count(), qint64(0));
}

// What an earlier connection left in the queues is no answer on the next
// one: the open starts with empty queues, and frames of the new connection
// come through as ever.
void tst_link_chain::parsedFrameOfAnEarlierConnectionIsDropped() {
    // A frame parsed before the close is still queued after it; the next open must empty the queue
    // before the new connection's frames arrive.
    QVERIFY(open_app());
    board->send(FakeBoard::frame(81, 5, 0));
    QVERIFY(app->APP_Parsed_Data_Wait(5000));
    QVERIFY(app->APP_Close());
    QVERIFY(app->APP_Parsed_Data_Available());
    QVERIFY(open_app());
    QVERIFY(!app->APP_Parsed_Data_Available());
    board->send(FakeBoard::frame(83, 6, 0));
    QVERIFY(app->APP_Parsed_Data_Wait(5000));
    const auto frame = app->APP_Parsed_Data_Get_Read();
    QVERIFY(frame);
    QVERIFY(*frame == FakeBoard::parsed(83, 6, 0));
}

// A SET answers true, a GET answers the stored value, and a malformed or unknown request answers
// empty text.
void tst_link_chain::settingsThroughTheChain_data() {
    QTest::addColumn<IO_Frame>("request");
    QTest::addColumn<QVariant>("answer");
    QTest::newRow("SET BAUD 9600") << IO_Frame{"SET", "BAUD", 9600} << QVariant(true);
    QTest::newRow("GET BAUD") << IO_Frame{"GET", "BAUD"} << QVariant(9600);
    QTest::newRow("GET OPEN before any open") << IO_Frame{"GET", "OPEN"} << QVariant(true);
    QTest::newRow("missing key") << IO_Frame{"GET", "SPEED"} << empty_text;
    QTest::newRow("SET without value") << IO_Frame{"SET", "BAUD"} << empty_text;
    QTest::newRow("other operation") << IO_Frame{"DEL", "PORT"} << empty_text;
    QTest::newRow("empty request") << IO_Frame{} << empty_text;
}

// Every row first sets BAUD to 9600, so the GET BAUD row has a known value.
void tst_link_chain::settingsThroughTheChain() {
    QFETCH(IO_Frame, request);
    QFETCH(QVariant, answer);
    app->APP_Get_Serial_Settings({"SET", "BAUD", 9600});
    const QVariant got = app->APP_Get_Serial_Settings(request);
    QCOMPARE(got, answer);
    // The second check makes an empty answer be empty text, not merely equal to it.
    QCOMPARE(is_empty_text(got), is_empty_text(answer));
}

// Of several names, only the first becomes the port; "COM4" is ignored.
void tst_link_chain::updateSettingsTakesTheFirstName() {
    app->APP_Update_Serial_Settings({"COM7", "COM4"});
    QCOMPARE(app->APP_Get_Serial_Settings({"GET", "PORT"}), QVariant("COM7"));
}

// Values outside 0 to 255 must be refused, not truncated. For example, -241 has 15 in its low
// byte, so truncating it would send a PPC write.
void tst_link_chain::writelineRefusesValuesOutsideAByte_data() {
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("data");
    QTest::newRow("data 256") << 15 << 256;
    QTest::newRow("data -1") << 15 << -1;
    QTest::newRow("data lowest int") << 15 << std::numeric_limits<int>::min();
    QTest::newRow("command 256") << 256 << 0;
    QTest::newRow("command -1") << -1 << 0;
    QTest::newRow("command -241 (15 in its low byte)") << -241 << 0;
    QTest::newRow("command highest int") << std::numeric_limits<int>::max() << 0;
}

// A refused call logs a warning and sends nothing. The board then receives exactly the two edge
// frames, in the order written.
void tst_link_chain::writelineRefusesValuesOutsideAByte() {
    QFETCH(int, cmd);
    QFETCH(int, data);
    QVERIFY(open_app());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not fit a command frame"));
    app->APP_IF_Writeline(cmd, data);
    app->APP_IF_Writeline(15, 255); // the edges of the range go out
    app->APP_IF_Writeline(0, 0);
    QVERIFY(board->waitForFrames(2, 5000));
    QCOMPARE(board->receivedFrames(), (QList<QByteArray>{FP::FP_Build_Frame(15, 2, 0, 255),
                                                         FP::FP_Build_Frame(0, 2, 0, 0)}));
}

// The three known kinds map to their HAL keys. The values 16 to 22, cast to the enum, must give an
// empty key.
void tst_link_chain::dispatchKeys_data() {
    QTest::addColumn<DEV_PERIPH_ENUM>("kind");
    QTest::addColumn<QString>("key");
    QTest::newRow("UART") << DEV_PERIPH_UART << "HAL_UART";
    QTest::newRow("SPI") << DEV_PERIPH_SPI << "HAL_SPI";
    QTest::newRow("I2C") << DEV_PERIPH_I2C << "HAL_I2C";
    for (int kind = 16; kind <= 22; ++kind) {
        QTest::newRow(qPrintable(QString("kind %1").arg(kind))) << DEV_PERIPH_ENUM(kind) << "";
    }
}

void tst_link_chain::dispatchKeys() {
    QFETCH(DEV_PERIPH_ENUM, kind);
    QFETCH(QString, key);
    if (kind == DEV_PERIPH_I2C) {
        // Constructing the I2C layer logs this message; ignoring it keeps the row from failing on
        // the unexpected output.
        QTest::ignoreMessage(QtInfoMsg, "I2C Initialize");
    }
    QCOMPARE(HardwareAbstractionLayerClass(kind).HAL_Device_Peripheral(), key);
}

void tst_link_chain::facadeWithoutUart_data() {
    QTest::addColumn<DEV_PERIPH_ENUM>("kind");
    QTest::newRow("SPI") << DEV_PERIPH_SPI;
    QTest::newRow("I2C") << DEV_PERIPH_I2C;
    for (int kind = 16; kind <= 22; ++kind) {
        QTest::newRow(qPrintable(QString("kind %1").arg(kind))) << DEV_PERIPH_ENUM(kind);
    }
}

// A facade for any kind but UART gives defaults everywhere: its open fails, starts no thread, and
// its settings, reads and writes are all empty. The UART facade opened first keeps both its
// threads and its open port.
void tst_link_chain::facadeWithoutUart() {
    QFETCH(DEV_PERIPH_ENUM, kind);
    if (kind == DEV_PERIPH_I2C) {
        QTest::ignoreMessage(QtInfoMsg, "I2C Initialize");
    }
    QVERIFY(open_app()); // the real channel, to see what reaches the board
    APP_Wrapper other(kind);
    other.APP_Update_Serial_Settings({board->portPath()});
    QVERIFY(!other.APP_Open());
    QTRY_COMPARE(linkThreads(), 2);
    other.APP_IF_Writeline(80, 0);
    QVERIFY(is_empty_text(other.APP_Get_Serial_Settings({"GET", "PORT"})));
    QVERIFY(is_empty_text(other.APP_Get_Serial_Settings({"GET", "OPEN"})));
    QVERIFY(!other.APP_IF_Is_Data_Available());
    QVERIFY(!other.APP_IF_UART_Read());
    QVERIFY(!other.APP_Close());

    app->APP_IF_Writeline(82, 0);
    QVERIFY(board->waitForFrames(1, 5000));
    // Only the real facade's frame arrived, so the other facade's write of 80 never reached the
    // board.
    QCOMPARE(board->receivedFrames(), QList<QByteArray>{FP::FP_Build_Frame(82, 2, 0, 0)});
    QCOMPARE(app->APP_Get_Serial_Settings({"GET", "OPEN"}), QVariant(true));
}

// The serial settings are shared: a second facade, never opened, sees a timeout of 20 before the
// teardown. After the teardown it sees port COM4 and timeout 0.
void tst_link_chain::teardownPutsBackSerialSettings() {
    QVERIFY(open_app());
    QTRY_COMPARE(linkThreads(), 2);
    APP_Wrapper other(DEV_PERIPH_UART);
    QCOMPARE(other.APP_Get_Serial_Settings({"GET", "TIMEOUT"}).toDouble(), 20.0);

    app->APP_Teardown();
    // The teardown closes the link that was still open.
    QTRY_COMPARE(linkThreads(), 0); // the open link was closed on the way
    QCOMPARE(other.APP_Get_Serial_Settings({"GET", "PORT"}), QVariant("COM4"));
    QCOMPARE(other.APP_Get_Serial_Settings({"GET", "TIMEOUT"}).toDouble(), 0.0);

    // A torn-down facade answers every operation with its default.
    QVERIFY(!app->APP_Open());
    QVERIFY(!app->APP_Close());
    QVERIFY(is_empty_text(app->APP_Get_Serial_Settings({"GET", "BAUD"})));
    app->APP_IF_Writeline(80, 0);
    app->APP_Set_Read(Response_Record());
    QVERIFY(!app->APP_Is_Read_Available());
    QVERIFY(!app->APP_Get_Read());
    QVERIFY(!app->APP_Parsed_Data_Wait(0));
    // A second teardown is accepted as well.
    app->APP_Teardown();
    // A wait of 0 ms must find no frame, so the write after the teardown reached nothing.
    QVERIFY(!board->waitForFrames(1, 0));
}

QTEST_GUILESS_MAIN(tst_link_chain)
#include "tst_link_chain.moc"
