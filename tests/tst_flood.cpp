#include "tst_main_window_fixture.h"

#include "ProcessInfo.h"

#include <QElapsedTimer>
#include <QSemaphore>

#include <atomic>
#include <chrono>
#include <thread>

using namespace fixture;

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's shadow memory and slowness say nothing of the program's own.
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// Resident memory of this process, in MB.
double Resident_MB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// CPU time of the GUI thread (this process's main thread), in seconds.
double Main_Thread_Cpu() {
    for (const ThreadStat &thread : processThreads()) {
        if (thread.tid == ::getpid()) {
            return thread.cpuSeconds;
        }
    }
    return 0;
}
} // namespace

// A board that floods the window with answers nobody asked for: memory stays
// bounded, the window keeps answering, a typed code still goes out, and the
// window is idle soon after the flood ends. KOLVANE_FLOOD_SECONDS sets the
// flood's length (10 s by default; 60 s gives the benchmark's figures).
class tst_flood : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { No_Settle_Time(); }
    void window_keeps_up_with_a_flood();
};

void tst_flood::window_keeps_up_with_a_flood() {
    const int seconds = qEnvironmentVariableIsSet("KOLVANE_FLOOD_SECONDS")
                            ? qEnvironmentVariableIntValue("KOLVANE_FLOOD_SECONDS")
                            : 10;
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    QTest::mouseClick(mw.ui_main->verbose_button, Qt::LeftButton);
    QTest::qWait(200);
    const double rss_before = Resident_MB();

    // 2000 answer pairs a second, in bursts every 5 ms.
    std::atomic<bool> flooding{true};
    std::atomic<long> pairs_sent{0};
    std::thread flood([&] {
        const QByteArray pair = FakeBoard::status16(7) + FakeBoard::data17(7);
        QByteArray burst;
        for (int i = 0; i < 10; ++i) {
            burst += pair;
        }
        auto next = std::chrono::steady_clock::now();
        const auto end = next + std::chrono::seconds(seconds);
        while (next < end) {
            board.send(burst);
            pairs_sent += 10;
            next += std::chrono::milliseconds(5);
            std::this_thread::sleep_until(next);
        }
        flooding = false;
    });

    // The window manager's ping: an event posted from another thread, and
    // how long the window takes to handle it.
    std::atomic<qint64> slowest_ping_ms{0};
    // Under ThreadSanitizer the hand-over inside Qt, which it cannot see,
    // would be reported; the ping's figure means nothing there anyway.
    std::atomic<bool> pinging{!SANITIZED};
    std::atomic<bool> pinger_done{false};
    std::thread pinger([&] {
        while (pinging) {
            QSemaphore answered;
            QElapsedTimer clock;
            clock.start();
            QMetaObject::invokeMethod(&mw, [&answered] { answered.release(); });
            answered.acquire();
            slowest_ping_ms = std::max<qint64>(slowest_ping_ms, clock.elapsed());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        pinger_done = true;
    });

    double rss_peak = rss_before;
    QElapsedTimer clock;
    clock.start();
    bool typed = false;
    const int frames_before = board.receivedFrames().size();
    while (flooding) {
        QTest::qWait(100);
        rss_peak = std::max(rss_peak, Resident_MB());
        if (!typed && clock.elapsed() > seconds * 500) {
            Type_Into(mw.ui_main->ppc_in_spinbox, QStringLiteral("100"));
            typed = true;
        }
    }
    flood.join();
    QVERIFY(typed);
    QTRY_VERIFY_WITH_TIMEOUT(board.receivedFrames().size() > frames_before, 5000);
    QVERIFY(board.receivedFrames().contains(FakeBoard::frame(15, 0, 100)));

    // Idle again within a second of the flood's end (the count of dropped
    // answers is said once the line has been quiet for a second).
    QTest::qWait(1500);
    const double cpu_before = Main_Thread_Cpu();
    QTest::qWait(1000);
    const double busy_share = Main_Thread_Cpu() - cpu_before;
    pinging = false;
    // A ping already posted is answered by this thread's event loop.
    QTRY_VERIFY(pinger_done);
    pinger.join();

    mw.Log().Flush();
    const QString text = mw.Log().Full_Text();
    const int surplus_lines = text.count(QStringLiteral("that no write was waiting for"));
    const QRegularExpression dropped_line(QStringLiteral("\\n(\\d+) frames or answers of the board "
                                                         "were dropped"));
    const QRegularExpressionMatch dropped = dropped_line.match(text);
    qInfo("flood of %ld answer pairs in %d s: memory %.1f MB before, peak %.1f MB (+%.1f MB); "
          "slowest ping %lld ms; GUI thread busy %.1f %% in the second after the flood's end; "
          "%d surplus answers logged, %s dropped",
          pairs_sent.load(), seconds, rss_before, rss_peak, rss_peak - rss_before,
          static_cast<long long>(slowest_ping_ms.load()), busy_share * 100, surplus_lines,
          dropped.hasMatch() ? qPrintable(dropped.captured(1)) : "none");
    // Every pair sent is either logged (once, as one surplus answer, or a
    // line for each of its frames when its other frame was dropped) or
    // counted as dropped (give or take the typed code's own answer).
    const int accounted = surplus_lines + (dropped.hasMatch() ? dropped.captured(1).toInt() : 0);
    QVERIFY2(accounted >= pairs_sent.load() && accounted <= pairs_sent.load() * 2 + 2,
             qPrintable(QString::number(accounted)));
    if (!SANITIZED) {
        QVERIFY2(rss_peak - rss_before < 60, qPrintable(QString::number(rss_peak - rss_before)));
        QVERIFY2(slowest_ping_ms.load() < 500, qPrintable(QString::number(slowest_ping_ms.load())));
        QVERIFY2(busy_share < 0.2, qPrintable(QString::number(busy_share)));
    }
    // The box stays bounded; the lines are all kept for the export.
    QVERIFY(mw.ui_main->logbox_textedit->document()->blockCount() <= Log_Box::MAX_LINES);
    mw.close();
}

QTEST_MAIN(tst_flood)
#include "tst_flood.moc"
