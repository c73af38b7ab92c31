#include "tst_main_window_fixture.h"
#include "Evaluation/Background_Task.h"

#include "APP/Status_Line.h"
#include "Evaluation/PPC_Calculator.h"
#include "Evaluation/Sweep_History.h"
#include "Evaluation/Sweep_Record.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace fixture;

namespace {
const QString RESPONSE = QStringLiteral("Response Received!");
const QString DONE = QStringLiteral("Sweep Done!");
const QString CSV_HEADER =
    QStringLiteral("code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms");
const QRegularExpression
    SUMMARY("^(\\d+) codes answered in \\d+\\.\\d{3} s, (\\d+) without ACK; round trip median "
            "(\\d+\\.\\d\\d) ms, slowest (\\d+\\.\\d\\d) ms\\.$");

QByteArray PPC_Write(int code) {
    return FakeBoard::frame(15, 0, std::uint8_t(code));
}

// The board's two answers to a PPC write of the code: error byte, ACK.
void Answer(FakeBoard &board, int code, int error = 0, int ack = 1) {
    const auto c = std::uint8_t(code);
    board.sendAnswer(
        FakeBoard::frame(16, std::uint8_t(error), std::uint8_t(ack << 1 | FakeBoard::parityOf(c))) +
        FakeBoard::frame(17, c,
                         std::uint8_t(FakeBoard::addressOf(c) << 5 | FakeBoard::autoCrcOf(c))));
}

// The sweep runs a loop of its own inside the click that starts it, so the
// test acts from timer events that loop handles: every few milliseconds this
// looks at what the board received and hands each new frame of the sweep to
// on_frame. A write after the sweep (the code from before it, written back)
// is answered as the board would.
class Board_Watch : public QObject {
public:
    using Frame_Handler = std::function<void(int index, const QByteArray &frame)>;
    Board_Watch(FakeBoard &board, MainWindow_Form &mw, Frame_Handler on_frame)
        : board_(board)
        , mw_(mw)
        , on_frame_(std::move(on_frame))
        , seen_(board.receivedFrames().size()) {
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start(2);
    }
    std::function<void()> on_tick;

private:
    void Look() {
        const QList<QByteArray> frames = board_.receivedFrames();
        for (; seen_ < frames.size(); ++seen_) {
            if (!mw_.ui_main->sweep_stop_button->isVisible()) {
                Answer(board_, std::uint8_t(frames.at(seen_).at(5)));
                continue;
            }
            on_frame_(index_++, frames.at(seen_));
        }
        if (on_tick) {
            on_tick();
        }
    }
    FakeBoard &board_;
    MainWindow_Form &mw_;
    Frame_Handler on_frame_;
    int seen_;
    int index_ = 0;
    QTimer timer_;
};
} // namespace

class tst_sweep : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void full_sweep_data();
    void full_sweep();
    void stop_while_waiting();
    void sweep_with_answer_outstanding();
    void disconnect_during_sweep();
    void hang_up_during_sweep();
    void close_during_sweep();
    void destroyed_during_sweep();
    void results_summary_and_csv();
    void sweep_stops_by_itself_data();
    void sweep_stops_by_itself();
    void export_dialog_offers_sweep_results();
    void board_of_its_own_timing_data();
    void board_of_its_own_timing();

private:
    // Clicks the sweep button; returns once the sweep has ended, false when
    // it had to be stopped because it ran too long.
    bool Sweep();
    void Stop();
    int Responses() { return Count_Messages(*mw, RESPONSE); }
    // Exports through the log box's save dialog, choosing the file type.
    QString Export(const QString &file_name, const QString &filter);
    // The leading "#" lines of the last CSV export.
    QStringList context;

    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<MainWindow_Form> mw;
};

void tst_sweep::initTestCase() {
    No_Settle_Time();
}

void tst_sweep::init() {
    board = std::make_unique<FakeBoard>();
    mw = std::make_unique<MainWindow_Form>();
    mw->show();
    Connect(*mw, *board);
    // From here on the test answers, when and if it wants to.
    board->setAutoAnswer(false);
}

void tst_sweep::cleanup() {
    mw.reset();
    board.reset();
}

bool tst_sweep::Sweep() {
    bool overran = false;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] {
        overran = true;
        Stop();
    });
    guard.start(60000);
    // The click only starts the sweep, which ends with the sweep button back.
    QTest::mouseClick(mw->ui_main->sweep_button, Qt::LeftButton);
    const bool ended =
        QTest::qWaitFor([this] { return mw->ui_main->sweep_button->isVisibleTo(mw.get()); }, 65000);
    // The code from before the sweep goes back to the chip.
    const bool settled = QTest::qWaitFor([this] { return !mw->Session().Line_Busy(); }, 5000);
    return ended && !overran && settled;
}

void tst_sweep::Stop() {
    QTest::mouseClick(mw->ui_main->sweep_stop_button, Qt::LeftButton);
}

void tst_sweep::full_sweep_data() {
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("verbose") << true;
}

void tst_sweep::full_sweep() {
    QFETCH(bool, verbose);
    UI_MainWindow &ui = *mw->ui_main;
    if (verbose) {
        QTest::mouseClick(ui.verbose_button, Qt::LeftButton);
    }
    const int first_line = Log_Texts(*mw).size();
    QList<QByteArray> writes;
    QList<int> answers_before; // answers shown when each write arrived
    bool inputs_locked = true;
    // How far the sweep has come is shown while it runs.
    const QRegularExpression progress_form(
        QStringLiteral("^code (\\d+) of 256 · \\d+\\.\\d s · \\d+\\.\\d s left$"));
    int progress_shown = 0;
    QProgressBar *progress = mw->Status().Progress();
    Board_Watch watch(*board, *mw, [&](int index, const QByteArray &frame) {
        writes << frame;
        const QRegularExpressionMatch shown = progress_form.match(progress->format());
        if (progress->isVisible() && shown.hasMatch() && shown.captured(1).toInt() <= index) {
            ++progress_shown;
        }
        answers_before << Responses();
        if (index > 0) {
            inputs_locked = inputs_locked && !ui.fs_vout_spinbox->isEnabled() &&
                            !ui.sweep_button->isVisible() && ui.sweep_stop_button->isVisible();
        }
        Answer(*board, index);
    });
    QVERIFY(Sweep());

    QCOMPARE(writes.size(), 256);
    for (int code = 0; code < 256; ++code) {
        QCOMPARE(writes.at(code), PPC_Write(code));
        // Each code went out only after the answer to the one before; that
        // answer is shown once the next one confirms it.
        QVERIFY2(answers_before.at(code) == code || answers_before.at(code) == code - 1,
                 qPrintable(QString::number(answers_before.at(code))));
    }
    QVERIFY(inputs_locked);
    QVERIFY(progress_shown > 0);
    QVERIFY(!progress->isVisible());

    QStringList messages;
    for (const QString &line : Log_Texts(*mw).mid(first_line)) {
        messages << Message(line);
    }
    QCOMPARE(messages.first(), QString("Sweeping PPC Code..."));
    QVERIFY2(messages.at(messages.size() - 3) == DONE,
             qPrintable(messages.mid(messages.size() - 6).join(" / ")));
    QVERIFY2(SUMMARY.match(messages.at(messages.size() - 2)).hasMatch(),
             qPrintable(messages.at(messages.size() - 2)));
    // The chip is left at the code it had before the sweep.
    QCOMPARE(messages.last(), QString("PPC code 251 restored"));
    QCOMPARE(board->receivedFrames().last(), PPC_Write(251));
    QCOMPARE(messages.count(RESPONSE), 256);
    QCOMPARE(messages.count("PPC Code Written!"), 0);
    const int per_answer = verbose ? 6 : 1;
    QCOMPARE(messages.size(), 4 + 256 * per_answer);
    if (verbose) {
        for (int code = 0; code < 256; ++code) {
            const auto c = std::uint8_t(code);
            const QStringList expected = {QString("Manual Data: %1").arg(code),
                                          QString("Auto CRC: %1").arg(FakeBoard::autoCrcOf(c)),
                                          QString("Address: %1").arg(FakeBoard::addressOf(c)),
                                          QString("ACK Value: 1"),
                                          QString("Parity Value: %1").arg(FakeBoard::parityOf(c)),
                                          RESPONSE};
            QCOMPARE(messages.mid(1 + code * 6, 6), expected);
        }
    }

    QVERIFY(ui.fs_vout_spinbox->isEnabled());
    QVERIFY(ui.sweep_button->isEnabled());
    QVERIFY(ui.sweep_button->isVisible());
    QVERIFY(!ui.sweep_stop_button->isVisible());
    // The sweep leaves the calculator alone.
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 251"));
}

void tst_sweep::stop_while_waiting() {
    UI_MainWindow &ui = *mw->ui_main;
    QList<QByteArray> writes;
    {
        Board_Watch watch(*board, *mw, [&](int, const QByteArray &frame) {
            writes << frame;
            Stop();
        });
        QVERIFY(Sweep());
    }
    QVERIFY(ui.sweep_button->isVisible());
    QVERIFY(!ui.sweep_stop_button->isVisible());
    QVERIFY(ui.fs_vout_spinbox->isEnabled());
    QCOMPARE(Count_Messages(*mw, DONE), 0);
    // Where it stopped, and what it had so far.
    QCOMPARE(Count_Messages(*mw, "Sweep stopped at PPC code 0."), 1);
    QCOMPARE(Count_Messages(*mw, "PPC code 251 restored"), 1);

    // A new sweep starts with code 0 at once; had the stopped one written
    // on, its code 1 would arrive first.
    Board_Watch watch(*board, *mw, [&](int, const QByteArray &frame) {
        writes << frame;
        Stop();
    });
    QVERIFY(Sweep());
    QCOMPARE(writes, QList<QByteArray>({PPC_Write(0), PPC_Write(0)}));
}

// A sweep asked for while a single write still waits for its answer begins
// once that answer is in: the answer stays the single write's.
void tst_sweep::sweep_with_answer_outstanding() {
    UI_MainWindow &ui = *mw->ui_main;
    Type_Into(ui.ppc_in_spinbox, "100");
    QTRY_COMPARE(board->receivedFrames().size(), 4);
    bool answered = false;
    QTimer::singleShot(100, this, [this, &answered] {
        Answer(*board, 100);
        answered = true;
    });

    QList<QByteArray> writes;
    bool answered_at_first_write = false;
    Board_Watch watch(*board, *mw, [&](int index, const QByteArray &frame) {
        writes << frame;
        if (index == 0) {
            answered_at_first_write = answered;
            Answer(*board, 0);
        } else {
            Stop();
        }
    });
    QVERIFY(Sweep());
    QCOMPARE(writes, QList<QByteArray>({PPC_Write(0), PPC_Write(1)}));
    QVERIFY(answered_at_first_write);
    // The answer was the single write's own, not the sweep's first.
    QCOMPARE(Count_Messages(*mw, "PPC code 100 not applied"), 0);
    QVERIFY(Responses() >= 1);
}

// Disconnected means disabled: a disconnect ends the sweep, and nothing can
// be written to no board.
void tst_sweep::disconnect_during_sweep() {
    UI_MainWindow &ui = *mw->ui_main;
    Board_Watch watch(*board, *mw, [&](int, const QByteArray &) {
        QTest::mouseClick(ui.disconnect_button, Qt::LeftButton);
    });
    QVERIFY(Sweep());
    QTRY_COMPARE(Count_Messages(*mw, DISCONNECTED), 1);
    QVERIFY(ui.connect_button->isVisible());
    QVERIFY(ui.sweep_button->isVisible());
    QVERIFY(!ui.sweep_stop_button->isVisible());
    Check_Disconnected_Look(ui);
    QCOMPARE(board->receivedFrames().size(), 4);
}

// Unplugged mid-sweep: the inputs stay off, and a red line says why.
void tst_sweep::hang_up_during_sweep() {
    Board_Watch watch(*board, *mw, [&](int index, const QByteArray &) {
        if (index < 5) {
            Answer(*board, index);
        } else {
            board->hangUp();
        }
    });
    QVERIFY(Sweep());
    QTRY_COMPARE(Count_Messages(*mw, DISCONNECTED), 1);
    const QList<Log_Line> lines = Log_Lines(*mw);
    QCOMPARE(lines.at(lines.size() - 2).text,
             QString("The board was lost (unplugged or stopped answering)."));
    QCOMPARE(lines.at(lines.size() - 2).colour, QColor(Qt::red));
    Stop_Waiting(*mw);
}

void tst_sweep::close_during_sweep() {
    Board_Watch watch(*board, *mw, [&](int, const QByteArray &) { mw->close(); });
    QVERIFY(Sweep());
    QVERIFY(!mw->isVisible());
    QCOMPARE(Count_Messages(*mw, DISCONNECTED), 1);
    QCOMPARE(board->receivedFrames().size(), 4);
}

// A window destroyed (not closed) while a code waits for its answer ends
// the sweep and lets the port go, writing nothing more.
void tst_sweep::destroyed_during_sweep() {
    const int before = board->receivedFrames().size();
    QTest::mouseClick(mw->ui_main->sweep_button, Qt::LeftButton);
    QTRY_COMPARE(board->receivedFrames().size(), before + 1);
    mw.reset();
    Answer(*board, 0);
    QTest::qWait(100);
    QCOMPARE(board->receivedFrames().size(), before + 1);
}

QString tst_sweep::Export(const QString &file_name, const QString &filter) {
    context.clear();
    mw->save_file_name = [&](QString *selected_filter) {
        *selected_filter = filter;
        return file_name;
    };
    QTest::mouseClick(mw->ui_main->export_button, Qt::LeftButton);
    // The file is written off the window's thread.
    if (!QTest::qWaitFor([] { return Background_Tasks::Wait(0); }, 10000)) {
        return QString();
    }
    QFile file(file_name);
    const QString text =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    // The lines that name the sweep's context come first, as comments.
    QStringList lines = text.split('\n');
    while (!lines.isEmpty() && lines.first().startsWith('#')) {
        context << lines.takeFirst();
    }
    return lines.join('\n');
}

// Every answer is kept with its round trip, counted in the summary line and
// exported as CSV from the log box's save dialog.
void tst_sweep::results_summary_and_csv() {
    UI_MainWindow &ui = *mw->ui_main;
    Type_Into(ui.fs_vout_spinbox, "12");
    Board_Watch watch(*board, *mw, [&](int index, const QByteArray &) {
        // Odd codes come back without ACK.
        Answer(*board, index, 0, index % 2 ? 0 : 1);
    });
    QVERIFY(Sweep());
    const QString summary = Message(Log_Texts(*mw).at(Log_Texts(*mw).size() - 2));
    const QRegularExpressionMatch match = SUMMARY.match(summary);
    QVERIFY2(match.hasMatch(), qPrintable(summary));
    QCOMPARE(match.captured(1).toInt(), 256);
    QCOMPARE(match.captured(2).toInt(), 128);
    QVERIFY(match.captured(3).toDouble() <= match.captured(4).toDouble());
    QCOMPARE(Log_Lines(*mw).last().colour, QColor(Qt::gray));

    QTemporaryDir dir;
    const QString csv = Export(dir.filePath("results"), MainWindow_Form::SWEEP_CSV_FILTER);
    const QStringList rows = csv.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 257);
    QCOMPARE(rows.first(), CSV_HEADER);
    for (int code = 0; code < 256; ++code) {
        const auto c = std::uint8_t(code);
        const QStringList fields = rows.at(1 + code).split(',');
        QCOMPARE(fields.size(), 9);
        // VOUT1 at the full scale now shown, 12 V.
        const QStringList expected = {QString::number(code),
                                      PPC_Calculator::Compute_VOUT(12.0, code),
                                      QString::number(code % 2 ? 0 : 1),
                                      QString::number(FakeBoard::parityOf(c)),
                                      QString::number(code),
                                      QString::number(FakeBoard::addressOf(c)),
                                      QString::number(FakeBoard::autoCrcOf(c)),
                                      "0"};
        QCOMPARE(fields.mid(0, 8), expected);
        QVERIFY(fields.at(8).toDouble() > 0);
    }
    QCOMPARE(rows.at(1 + 125).section(',', 1, 1), QString("6.000"));
    QVERIFY2(context.contains("# full_scale_v: 12.000"), qPrintable(context.join('\n')));

    // The spreadsheet form and JSON carry the same rows: 6,000 at code 125
    // under a semicolon header, and 256 row objects after the context.
    const QStringList semicolon =
        Export(dir.filePath("comma-decimal.csv"), MainWindow_Form::SWEEP_SEMICOLON_CSV_FILTER)
            .split('\n', Qt::SkipEmptyParts);
    QCOMPARE(semicolon.size(), 257);
    QCOMPARE(semicolon.first(), QString(CSV_HEADER).replace(',', ';'));
    QCOMPARE(semicolon.at(1 + 125).section(';', 1, 1), QString("6,000"));
    QVERIFY(context.contains("# full_scale_v: 12,000"));
    for (const QString &name : {QStringLiteral("results.json"), QStringLiteral("by-name.json")}) {
        const QString json =
            Export(dir.filePath(name), name == "results.json" ? MainWindow_Form::SWEEP_JSON_FILTER
                                                              : MainWindow_Form::TEXT_FILTER);
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
        QCOMPARE(object.value("context").toObject().value("full_scale_v").toDouble(), 12.0);
        const QJsonArray json_rows = object.value("rows").toArray();
        QCOMPARE(json_rows.size(), 256);
        QCOMPARE(json_rows.at(125).toObject().value("vout1_v").toDouble(), 6.0);
    }

    // A name ending in .csv is sweep results whatever the type; the text
    // type otherwise still gives the log.
    QCOMPARE(Export(dir.filePath("again.csv"), MainWindow_Form::TEXT_FILTER), csv);
    const QString exported = Export(dir.filePath("log.txt"), MainWindow_Form::TEXT_FILTER);
    mw->Log().Flush();
    QCOMPARE(exported, ui.logbox_textedit->toPlainText());
}

void tst_sweep::sweep_stops_by_itself_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("line");
    QTest::newRow("error answer")
        << 3 << "PPC code 17: the board answered with error 0x03; sweep stopped.";
    QTest::newRow("silent board") << 0 << "No answer to PPC code 17 within 1 s; sweep stopped.";
}

// An error answer, or none within the limit, ends the sweep with one red
// line; the window is left as after a stopped sweep.
void tst_sweep::sweep_stops_by_itself() {
    QFETCH(int, error);
    QFETCH(QString, line);
    UI_MainWindow &ui = *mw->ui_main;
    int writes = 0;
    QElapsedTimer since_last_write;
    {
        Board_Watch watch(*board, *mw, [&](int index, const QByteArray &frame) {
            ++writes;
            QCOMPARE(frame, PPC_Write(index));
            since_last_write.start();
            if (index < 17) {
                Answer(*board, index);
            } else if (error != 0) {
                Answer(*board, index, error);
            }
        });
        QVERIFY(Sweep());
    }
    const qint64 waited = since_last_write.elapsed();
    QCOMPARE(writes, 18);

    const QList<Log_Line> lines = Log_Lines(*mw);
    QCOMPARE(lines.at(lines.size() - 2).text, line);
    QCOMPARE(lines.at(lines.size() - 2).colour, QColor(Qt::red));
    QCOMPARE(Message(lines.last().text), QString("PPC code 251 restored"));
    int red_lines = 0;
    for (const Log_Line &l : lines) {
        red_lines += l.text == line ? 1 : 0;
    }
    QCOMPARE(red_lines, 1);
    QCOMPARE(Count_Messages(*mw, DONE), 0);
    QCOMPARE(Responses(), 17);
    if (error == 0) {
        // Not before the limit (timers may fire a little early).
        QVERIFY2(waited >= 900, qPrintable(QString::number(waited)));
    }
    QVERIFY(ui.sweep_button->isVisible());
    QVERIFY(!ui.sweep_stop_button->isVisible());
    QVERIFY(ui.fs_vout_spinbox->isEnabled());
    QVERIFY(ui.sweep_button->isEnabled());

    // The results so far are kept: the error answer with its byte, or
    // nothing for the code that got no answer.
    QTemporaryDir dir;
    const QStringList rows = Export(dir.filePath("r.csv"), MainWindow_Form::SWEEP_CSV_FILTER)
                                 .split('\n', Qt::SkipEmptyParts);
    // The code that got no answer has its row too, with empty answer fields.
    QCOMPARE(rows.size(), 1 + 18);
    QCOMPARE(rows.last().section(',', 0, 0).toInt(), 17);
    QCOMPARE(rows.last().section(',', 2, 6), QString(",,,,"));
    QCOMPARE(rows.last().section(',', 7, 7).toInt(), error);

    // A new sweep starts from code 0 at once.
    Board_Watch again(*board, *mw, [&](int index, const QByteArray &frame) {
        QCOMPARE(index, 0);
        QCOMPARE(frame, PPC_Write(0));
        Stop();
    });
    QVERIFY(Sweep());
}

// The save dialog itself names the sweep's file types.
void tst_sweep::export_dialog_offers_sweep_results() {
    QStringList filters;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });
    look.start(10);
    QTest::mouseClick(mw->ui_main->export_button, Qt::LeftButton);
    QCOMPARE(filters, QStringList({"Text Files (*.txt)", "Sweep results (*.csv)",
                                   "Sweep results for comma-decimal spreadsheets (*.csv)",
                                   "Sweep results as JSON (*.json)"}));
}

QTEST_MAIN(tst_sweep)
#include "tst_sweep.moc"

void tst_sweep::board_of_its_own_timing_data() {
    QTest::addColumn<int>("line_baud"); // 0: unpaced
    QTest::addColumn<int>("answer_us");
    QTest::addColumn<int>("tick_ms");
    QTest::addColumn<bool>("usb");
    QTest::newRow("a board that talks to its chip for 20 ms") << 115200 << 20000 << 0 << false;
    QTest::newRow("behind an adapter that delivers in 16 ms ticks") << 115200 << 0 << 16 << false;
    QTest::newRow("native USB, answering in 0.2 ms") << 0 << 200 << 0 << true;
}

// The window connects, writes and sweeps on a board of its own timing: every
// row carries its own code's answer, and the chip is left at its code.
void tst_sweep::board_of_its_own_timing() {
    QFETCH(int, line_baud);
    QFETCH(int, answer_us);
    QFETCH(int, tick_ms);
    QFETCH(bool, usb);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (usb) {
        QSKIP("a sanitizer slows the instrumented program's reading so much that a board faster "
              "than the wire measures no faster than one on it");
    }
#endif
    cleanup();
    FakeBoard own;
    own.setLineBaud(line_baud);
    own.setAnswerDelayUs(answer_us);
    own.setTickMs(tick_ms);
    MainWindow_Form window;
    QVERIFY(Show_Connected(window, own));
    UI_MainWindow &ui = *window.ui_main;
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("40"));
    QTRY_COMPARE_WITH_TIMEOUT(ui.ppc_out_value_label->text(), QString("PPC Code : 40"), 3000);

    QTest::mouseClick(ui.sweep_button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ui.sweep_button->isVisibleTo(&window); }, 60000));
    QTRY_COMPARE_WITH_TIMEOUT(Count_Messages(window, "PPC code 40 restored"), 1, 5000);
    const Sweep_Record *record = window.Sweeps().Last();
    QVERIFY(record);
    QCOMPARE(record->outcome, Sweep_Run::Outcome::Done);
    QCOMPARE(record->rows.size(), 256);
    for (int code = 0; code < 256; ++code) {
        const Sweep_Run::Result &row = record->rows.at(code);
        QVERIFY2(row.trusted && row.record && row.record->manual_data == code,
                 qPrintable(QString("row %1").arg(code)));
    }
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 40"));
    QCOMPARE(own.receivedFrames().last(), PPC_Write(40));
    // A board faster than the wire is said to be so, once.
    const QString faster = QStringLiteral("sooner than a 115200-baud line could");
    int said = 0;
    for (const QString &line : Log_Texts(window)) {
        said += line.contains(faster) ? 1 : 0;
        QVERIFY2(!line.contains("not confirmed") && !line.contains("no write was waiting"),
                 qPrintable(line));
    }
    QCOMPARE(said, usb ? 1 : 0);
    window.close();
}
