#include "tst_main_window_fixture.h"

#include "APP/GUI_Worker.h"
#include "PHY/Peripheral/Base_Class/Serial_Port_Object.h"
#include "ProcessInfo.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>

using namespace fixture;

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

const QString RESPONSE = QStringLiteral("Response Received!");
const QString DISCONNECT_ERROR =
    QStringLiteral("-- Error Disconnecting to Device. Please Check Port --");

// The board's two answers to a PPC write, as one record: manual data
// manual, address 2, auto CRC 5, ACK 1, parity 0.
void Answer(FakeBoard &board, std::uint8_t manual) {
    board.sendAnswer(FakeBoard::frame(16, 0x00, 0x02) + FakeBoard::frame(17, manual, 0x45));
}

QString Last_Line(MainWindow_Form &mw) {
    return Message(Log_Lines(mw).last().text);
}

// Runs on_tick every few milliseconds while it lives; the sweep's own event
// loop runs these ticks, so a test can act while a sweep is in progress.
class Ticker : public QObject {
public:
    explicit Ticker(std::function<void()> on_tick)
        : on_tick_(std::move(on_tick)) {
        connect(&timer_, &QTimer::timeout, this, [this] { on_tick_(); });
        timer_.start(2);
    }

private:
    std::function<void()> on_tick_;
    QTimer timer_;
};
} // namespace

// What a connection leaves behind must not act on the next state of the
// window: signals the worker queued before a disconnect are delivered after
// it, once the GUI thread gets back to its event loop.
class tst_main_window_connection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answer_queued_before_disconnect();
    void answer_queued_before_disconnect_in_sweep();
    void loss_queued_before_manual_disconnect();
    void disconnect_button_ends_the_next_connection();
    void disconnect_waits_off_the_window_thread();
    void window_answers_during_the_real_settle();

private:
    // Released on the worker thread as the worker queues each signal.
    QSemaphore answers;
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<MainWindow_Form> mw;
};

void tst_main_window_connection::initTestCase() {
    No_Settle_Time();
}

// A connected window; from here on the board answers only when told.
void tst_main_window_connection::init() {
    answers.acquire(answers.available());
    board = std::make_unique<FakeBoard>();
    mw = std::make_unique<MainWindow_Form>();
    mw->show();
    gui_worker *worker = mw->Worker();
    // Each batch the worker queues for the window: answers or a loss.
    connect(
        worker, &gui_worker::answers_signal, worker, [this] { answers.release(); },
        Qt::DirectConnection);
    Connect(*mw, *board);
    board->setAutoAnswer(false);
}

void tst_main_window_connection::cleanup() {
    mw.reset();
    board.reset();
}

void tst_main_window_connection::answer_queued_before_disconnect() {
    QTest::mouseClick(mw->ui_main->verbose_button, Qt::LeftButton);

    const int frames_before = board->receivedFrames().size();
    Type_Into(mw->ui_main->ppc_in_spinbox, QStringLiteral("37"));
    QVERIFY(board->waitForFrames(frames_before + 1, 5000));
    answers.acquire(answers.available());
    Answer(*board, 37);
    QVERIFY(answers.tryAcquire(1, 5000));
    // The answer waits in the event queue while the user disconnects; it is
    // delivered while the port closes, and acts on nothing.
    mw->ui_main->disconnect_button->click();
    QTRY_COMPARE(Last_Line(*mw), DISCONNECTED);
    QCoreApplication::processEvents();
    QCOMPARE(Last_Line(*mw), DISCONNECTED);
    QCOMPARE(Count_Messages(*mw, RESPONSE), 0);
    Check_Disconnected_Look(*mw->ui_main);

    // Nor does its record turn up with the next connection's first answer.
    Connect(*mw, *board);
    if (QTest::currentTestFailed()) {
        return;
    }
    board->setAutoAnswer(false);
    const int frames_now = board->receivedFrames().size();
    Type_Into(mw->ui_main->ppc_in_spinbox, QStringLiteral("38"));
    QVERIFY(board->waitForFrames(frames_now + 1, 5000));
    Answer(*board, 38);
    QTRY_COMPARE(Count_Messages(*mw, RESPONSE), 1);
    QCOMPARE(Count_Messages(*mw, "Manual Data: 38"), 1);
    QCOMPARE(Count_Messages(*mw, "Manual Data: 37"), 0);
}

// A disconnect during a sweep ends the sweep; the answer the worker had
// queued for it acts on nothing.
void tst_main_window_connection::answer_queued_before_disconnect_in_sweep() {
    UI_MainWindow &ui = *mw->ui_main;
    const int frames_before = board->receivedFrames().size();
    bool answer_queued = false;
    bool disconnected = false;
    Ticker ticker([&] {
        if (!disconnected && board->receivedFrames().size() > frames_before) {
            Answer(*board, 0); // to code 0
            answer_queued = answers.tryAcquire(1, 5000);
            disconnected = true;
            ui.disconnect_button->click();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, ui.sweep_stop_button, &QAbstractButton::click);
    guard.start(60000);
    QTest::mouseClick(ui.sweep_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(disconnected, 10000);

    QVERIFY(answer_queued);
    QVERIFY(!ui.sweep_stop_button->isVisible());
    QTRY_COMPARE(Last_Line(*mw), DISCONNECTED);
    QTest::qWait(20);
    QCOMPARE(Last_Line(*mw), DISCONNECTED);
    QCOMPARE(Count_Messages(*mw, QStringLiteral("Sweep stopped at PPC code 0.")), 1);
    QCOMPARE(Count_Messages(*mw, RESPONSE), 0);
    // Nor is the code from before the sweep written back to a closing port.
    QCOMPARE(board->receivedFrames().size(), frames_before + 1);
    Check_Disconnected_Look(ui);
}

void tst_main_window_connection::loss_queued_before_manual_disconnect() {
    board->hangUp();
    QVERIFY(answers.tryAcquire(1, 5000));
    // The user disconnects before the window has heard of the loss.
    mw->ui_main->disconnect_button->click();
    QTRY_COMPARE(Last_Line(*mw), DISCONNECTED);
    QCoreApplication::processEvents();
    QCOMPARE(Last_Line(*mw), DISCONNECTED);
    QCOMPARE(Count_Messages(*mw, DISCONNECT_ERROR), 0);
    QCOMPARE(Count_Messages(*mw, DISCONNECTED), 1);
    Check_Disconnected_Look(*mw->ui_main);
}

void tst_main_window_connection::disconnect_button_ends_the_next_connection() {
    UI_MainWindow &ui = *mw->ui_main;
    for (int connection = 1; connection <= 2; ++connection) {
        if (connection > 1) {
            Connect(*mw, *board);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        QVERIFY(ui.disconnect_button->isVisible());
        QVERIFY(ui.disconnect_button->isEnabled());
        QTest::mouseClick(ui.disconnect_button, Qt::LeftButton);
        QTRY_COMPARE(Count_Messages(*mw, DISCONNECTED), connection);
        Check_Disconnected_Look(ui);
    }
}

// Disconnect returns at once: the worker's stop and the port's close are
// waited for off the window's thread, whose event loop goes on turning
// meanwhile. The worker is held inside its signal until the window's next
// turn: a close that waited for it on the window's thread would have ended
// (after its 2 s time-out) before that turn came. The disconnect is told, and
// an upload allowed, once the port is really closed.
void tst_main_window_connection::disconnect_waits_off_the_window_thread() {
    UI_MainWindow &ui = *mw->ui_main;
    gui_worker *worker = mw->Worker();
    QSemaphore held;
    QSemaphore go_on;
    const QMetaObject::Connection hold = connect(
        worker, &gui_worker::answers_signal, worker,
        [&] {
            held.release();
            go_on.tryAcquire(1, 10000);
        },
        Qt::DirectConnection);
    // The worker is let go however the test ends.
    const auto let_go = qScopeGuard([&] {
        disconnect(hold);
        go_on.release();
    });
    const int frames_before = board->receivedFrames().size();
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("37"));
    QVERIFY(board->waitForFrames(frames_before + 1, 5000));
    Answer(*board, 37);
    QVERIFY(held.tryAcquire(1, 5000));

    int told_at_next_turn = -1;
    bool open_at_next_turn = false;
    QTimer::singleShot(0, this, [&] {
        told_at_next_turn = Count_Messages(*mw, DISCONNECTED);
        open_at_next_turn = Serial_Port_Object::instance().is_open();
        go_on.release();
    });
    QElapsedTimer clock;
    clock.start();
    ui.disconnect_button->click();
    const qint64 click_ms = clock.elapsed();
    // Nothing is told, and no upload may start, while the port is open.
    QCOMPARE(Count_Messages(*mw, DISCONNECTED), 0);
    QVERIFY(Serial_Port_Object::instance().is_open());
    QVERIFY(!ui.hex_button->isEnabled());
    QVERIFY(!ui.disconnect_button->isEnabled());
    QTRY_VERIFY(told_at_next_turn >= 0);
    QCOMPARE(told_at_next_turn, 0);
    QVERIFY(open_at_next_turn);
    QTRY_COMPARE(Count_Messages(*mw, DISCONNECTED), 1);
    QVERIFY(!Serial_Port_Object::instance().is_open());
    QCOMPARE(Count_Messages(*mw, DISCONNECT_ERROR), 0);
    QCOMPARE(Count_Messages(*mw, RESPONSE), 0);
    Check_Disconnected_Look(ui);
    // The worker was let go at once, long before its stop's 2 s time-out.
    QVERIFY2(click_ms < (SANITIZED ? 1000 : 250), qPrintable(QString::number(click_ms)));
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    // The thread that closed the port lives only while it closes.
    QTRY_COMPARE(threadsNamed({QStringLiteral("port-closer")}), 0);
}

// The board's 2 s after the port opens pass without the window waiting in
// them: it keeps answering all along, and writes nothing meanwhile.
void tst_main_window_connection::window_answers_during_the_real_settle() {
    mw.reset();
    Board_Session::Set_Default_Settle_Ms(2000);
    MainWindow_Form window;
    Board_Session::Set_Default_Settle_Ms(0);
    window.show();
    FakeBoard slow;
    slow.setAutoAnswer(true);
    PortWindow_Form *ports = Port_Window_With(window, slow.portPath());
    QVERIFY(ports);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest_gap = 0;
    qint64 first_frame_at = -1;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        longest_gap = std::max(longest_gap, clock.elapsed() - last);
        last = clock.elapsed();
        if (first_frame_at < 0 && !slow.receivedFrames().isEmpty()) {
            first_frame_at = clock.elapsed();
        }
    });
    tick.start(20);
    // A sanitizer build runs several times slower; still far from 2 s.
    const qint64 bound = SANITIZED ? 1000 : 250;
    QTest::mouseClick(ports->ui_port->connect_button, Qt::LeftButton);
    QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(window.ui_main->version_label->text(), QString("FW version 1.2.3"),
                              6000);
    QVERIFY2(first_frame_at >= 2000, qPrintable(QString::number(first_frame_at)));
    QVERIFY2(longest_gap < bound, qPrintable(QString::number(longest_gap)));
}

QTEST_MAIN(tst_main_window_connection)
#include "tst_main_window_connection.moc"
