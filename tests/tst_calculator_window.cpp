/*
 * Drives a shown main window connected to a FakeBoard through the fixture helpers. It types into
 * the full-scale, target and code spin boxes, then checks the chart series, the axis, the readout
 * labels, the log messages and the frames the board receives. init builds a new board and window
 * for every row and connects them, then marks the connection's log lines and frames as seen. After
 * that, New_Messages and New_Writes return only what later steps caused, each advancing its own
 * counter. Auto answer is off unless a test turns it on, so writes stay unacknowledged and the
 * readout keeps waiting.
 */
#include "tst_main_window_fixture.h"

#include "APP/GUI_Lib/Axis_Class.h"
#include "APP/GUI_Lib/ScatterSeries_Class.h"
#include "APP/GUI_Lib/Series_Class.h"

using namespace fixture;

namespace {
const QString WRITTEN = QStringLiteral("PPC Code Written!");
// Logged after a write whose target is below 6 V, behind the write message.
const QString WARNING = QStringLiteral(
    "-- Warning: Target VOUT1 voltage is below minimum VOUT1 voltage range of 6V. Operation "
    "below 6V is not guaranteed by the specification. --");

QList<QPointF> Points(QtCharts::QXYSeries *series) {
    return series->points();
}

// The frame the board is expected to receive when the window writes this code, built with the
// fixture's own frame helper so comparisons match byte for byte.
QByteArray PPC_Write(int code) {
    return FakeBoard::frame(15, 0, std::uint8_t(code));
}
} // namespace

// The calculator of a connected window; the board stays silent, so the log
// holds only what the calculator itself writes.
class tst_calculator_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void start_chart();
    void compute_data();
    void compute();
    void chart_follows_full_scale_data();
    void chart_follows_full_scale();
    void lowering_full_scale_pulls_target_down();
    void untouched_box_writes_nothing_data();
    void untouched_box_writes_nothing();
    void same_code_twice_writes_once();
    void step_writes_at_once_data();
    void step_writes_at_once();

private:
    // Maps "full scale" and "target" to their boxes; any other name gives the code box.
    QAbstractSpinBox *Box(const QString &name);
    // Messages logged and PPC writes sent since the last call.
    QStringList New_Messages();
    QList<QByteArray> New_Writes();
    void Readout_Follows_Answer(int code, const QString &vout);

    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<MainWindow_Form> mw;
    // These are not reset by init. The New_Messages and New_Writes calls there set them to the
    // full sizes of the new window's log and the new board's frames.
    int seen_lines = 0;
    int seen_frames = 0;
};

void tst_calculator_window::initTestCase() {
    No_Settle_Time();
}

void tst_calculator_window::init() {
    board = std::make_unique<FakeBoard>();
    mw = std::make_unique<MainWindow_Form>();
    mw->show();
    QVERIFY(QTest::qWaitForWindowExposed(mw.get()));
    Connect(*mw, *board);
    // Without answers, written codes stay unacknowledged and the readout stays in its waiting
    // state.
    board->setAutoAnswer(false);
    New_Messages();
    // QTRY_COMPARE runs the event loop until the three frames sent while connecting have arrived,
    // and the next line marks them as seen.
    QTRY_COMPARE(board->receivedFrames().size(), 3);
    New_Writes();
}

void tst_calculator_window::cleanup() {
    // The window is closed and destroyed before the board it was connected to.
    mw->close();
    mw.reset();
    board.reset();
}

QStringList tst_calculator_window::New_Messages() {
    const QStringList lines = Log_Texts(*mw);
    QStringList messages;
    // mid skips the lines already returned. Each remaining line goes through the fixture's Message
    // before being compared.
    for (const QString &line : lines.mid(seen_lines)) {
        messages << Message(line);
    }
    seen_lines = lines.size();
    return messages;
}

QList<QByteArray> tst_calculator_window::New_Writes() {
    const QList<QByteArray> frames = board->receivedFrames();
    const QList<QByteArray> writes = frames.mid(seen_frames);
    seen_frames = frames.size();
    return writes;
}

void tst_calculator_window::start_chart() {
    UI_MainWindow &ui = *mw->ui_main;
    // The transfer curve rises to the full scale at code 251 and stays flat to 255. At 24 V the
    // axis runs from 0 to 26 with 11 ticks, the label sits at x 240, and the 6 V minimum line
    // spans 0 to 260.
    QCOMPARE(Points(ui.vp_series), QList<QPointF>({{0, 0}, {251, 24}, {255, 24}}));
    // Nothing was written yet: the readout knows no code of the chip.
    QCOMPARE(Points(ui.vp_scatter), QList<QPointF>());
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : –"));
    QCOMPARE(ui.vout_out_value_label->text(), QString("VOUT1 : –"));
    QCOMPARE(Points(ui.vp_scatter_line), QList<QPointF>({{240, 4.5}}));
    QCOMPARE(Points(ui.vp_series_line), QList<QPointF>({{0, 6}, {260, 6}}));
    QCOMPARE(ui.vp_axis_y->min(), 0.0);
    QCOMPARE(ui.vp_axis_y->max(), 26.0);
    QCOMPARE(ui.vp_axis_y->tickCount(), 11);
}

void tst_calculator_window::compute_data() {
    QTest::addColumn<QString>("full_scale");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("vout");
    QTest::addColumn<bool>("warning");

    QTest::newRow("3 V: tie to even code 30") << "24"
                                              << "target"
                                              << "3" << 30 << "2.952" << true;
    QTest::newRow("6 V is not below 6 V") << "24"
                                          << "target"
                                          << "6" << 62 << "6.000" << false;
    QTest::newRow("7 V: tie to even code 72") << "24"
                                              << "target"
                                              << "7" << 72 << "6.952" << false;
    QTest::newRow("1 V: tie to even code 10") << "24"
                                              << "target"
                                              << "1" << 10 << "1.048" << true;
    QTest::newRow("code 255 is full scale") << "24"
                                            << "code"
                                            << "255" << 255 << "24.000" << false;
    // 0.25 / 252 × 63 = 0.0625 shows as 0.062 V, below 6 V, so the warning follows.
    QTest::newRow("exact tie 0.0625 shows 0.062") << "0.25"
                                                  << "code"
                                                  << "62" << 62 << "0.062" << true;
    QTest::newRow("code 0 of 0.1 V") << "0.1"
                                     << "code"
                                     << "0" << 0 << "0.000" << true;
}

void tst_calculator_window::compute() {
    QFETCH(QString, full_scale);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, code);
    QFETCH(QString, vout);
    QFETCH(bool, warning);
    UI_MainWindow &ui = *mw->ui_main;
    // A row with a different full scale types it first, drains its messages, and requires that the
    // full-scale change alone sends no frame.
    if (full_scale != "24") {
        Type_Into(ui.fs_vout_spinbox, full_scale);
        New_Messages();
        QCOMPARE(New_Writes(), QList<QByteArray>());
    }
    // From here on the board acknowledges the write, so Readout_Follows_Answer can see the readout
    // settle.
    board->setAutoAnswer(true);

    Type_Into(box == "code" ? static_cast<QAbstractSpinBox *>(ui.ppc_in_spinbox)
                            : static_cast<QAbstractSpinBox *>(ui.vout_in_spinbox),
              typed);

    // Typing a target fills the code box, and typing a code fills the target box with its shown
    // VOUT1. The target value is therefore compared only when a code was typed.
    QCOMPARE(ui.ppc_in_spinbox->value(), code);
    if (box == "code") {
        QCOMPARE(ui.vout_in_spinbox->value(), vout.toDouble());
    }
    // The write comes first, the warning after it.
    QCOMPARE(New_Messages(), warning ? QStringList({WRITTEN, WARNING}) : QStringList({WRITTEN}));
    Readout_Follows_Answer(code, vout);
}

// The readout shows the code on its way, never as the chip's, until the
// board has acknowledged it.
void tst_calculator_window::Readout_Follows_Answer(int code, const QString &vout) {
    UI_MainWindow &ui = *mw->ui_main;
    // Before the event loop runs again, the label shows the pending code. QTRY then processes
    // events until the answer arrives, after which both labels and a single scatter point at
    // (code, vout) show the chip's values.
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : – → %1 (waiting)").arg(code));
    QCOMPARE(ui.vout_out_value_label->text(), QString("VOUT1 : –"));
    QCOMPARE(Points(ui.vp_scatter), QList<QPointF>());
    QTRY_COMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : %1").arg(code));
    QCOMPARE(ui.vout_out_value_label->text(), QString("VOUT1 : %1 V").arg(vout));
    QCOMPARE(Points(ui.vp_scatter), QList<QPointF>({{double(code), vout.toDouble()}}));
    // Exactly one new frame must arrive, and it must be the write of this code.
    QTRY_COMPARE(board->receivedFrames().size(), seen_frames + 1);
    QCOMPARE(New_Writes(), QList<QByteArray>({PPC_Write(code)}));
}

void tst_calculator_window::chart_follows_full_scale_data() {
    QTest::addColumn<QString>("full_scale");
    QTest::addColumn<double>("axis_max");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QPointF>("label_point");
    QTest::newRow("24 V") << "24" << 26.0 << 11 << QPointF(240, 4.5);
    QTest::newRow("8.5 V") << "8.5" << 11.0 << 10 << QPointF(240, 4.5);
    QTest::newRow("4 V") << "4" << 6.0 << 7 << QPointF(20, 4.5);
    QTest::newRow("6 V") << "6" << 8.0 << 9 << QPointF(20, 4.5);
    QTest::newRow("6.001 V") << "6.001" << 9.0 << 9 << QPointF(240, 4.5);
    QTest::newRow("0.1 V") << "0.1" << 3.0 << 3 << QPointF(20, 4.5);
}

void tst_calculator_window::chart_follows_full_scale() {
    QFETCH(QString, full_scale);
    QFETCH(double, axis_max);
    QFETCH(int, ticks);
    QFETCH(QPointF, label_point);
    UI_MainWindow &ui = *mw->ui_main;
    Type_Into(ui.fs_vout_spinbox, full_scale);
    const double fs = full_scale.toDouble();
    // The expected maxima again follow the full scale rounded up plus 2, so 6 V gives 8 and 6.001
    // V gives 9. Those two rows also differ in label x.
    QCOMPARE(ui.vp_axis_y->max(), axis_max);
    QCOMPARE(ui.vp_axis_y->tickCount(), ticks);
    QCOMPARE(Points(ui.vp_scatter_line), QList<QPointF>({label_point}));
    QCOMPARE(Points(ui.vp_series), QList<QPointF>({{0, 0}, {251, fs}, {255, fs}}));
}

void tst_calculator_window::lowering_full_scale_pulls_target_down() {
    UI_MainWindow &ui = *mw->ui_main;
    // 10 V of 24 V gives 10 × 252 / 24 − 1 = 104.
    Type_Into(ui.vout_in_spinbox, "10");
    QCOMPARE(ui.ppc_in_spinbox->value(), 104);
    New_Messages();
    // This waits for the write of 104 and drops it; its log line was drained just before.
    QTRY_COMPARE(board->receivedFrames().size(), seen_frames + 1);
    New_Writes();

    // An 8 V full scale caps the target box at 8, pulls 10 V down to 8 V, which is the full scale
    // and so code 251, and writes that code.
    Type_Into(ui.fs_vout_spinbox, "8");
    QCOMPARE(ui.vout_in_spinbox->maximum(), 8.0);
    QCOMPARE(ui.vout_in_spinbox->value(), 8.0);
    QCOMPARE(ui.ppc_in_spinbox->value(), 251);
    QTRY_COMPARE(board->receivedFrames().size(), seen_frames + 1);
    QCOMPARE(New_Writes(), QList<QByteArray>({PPC_Write(251)}));
    // Logged once the code went out, behind the one before.
    QStringList messages;
    // QTRY_VERIFY re-evaluates its expression, so each retry appends the newest messages until the
    // write message appears. The count then shows it was logged only once.
    QTRY_VERIFY((messages += New_Messages()).contains(WRITTEN));
    QCOMPARE(messages.count(WRITTEN), 1);
}

QAbstractSpinBox *tst_calculator_window::Box(const QString &name) {
    UI_MainWindow &ui = *mw->ui_main;
    if (name == "full scale") {
        return ui.fs_vout_spinbox;
    }
    return name == "target" ? static_cast<QAbstractSpinBox *>(ui.vout_in_spinbox)
                            : static_cast<QAbstractSpinBox *>(ui.ppc_in_spinbox);
}

void tst_calculator_window::untouched_box_writes_nothing_data() {
    QTest::addColumn<QString>("full_scale");
    QTest::addColumn<QString>("typed_box"); // empty: nothing typed after the full scale
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("untouched");
    // Return in each box at the start values, with nothing typed before.
    for (const char *box : {"full scale", "target", "code"}) {
        QTest::addRow("start values, %s", box) << "24" << QString() << QString() << box;
    }
    // The shown VOUT1 of codes 252 to 255 is the full scale, whose code is 251.
    for (const char *code : {"252", "253", "254", "255"}) {
        for (const char *box : {"full scale", "target", "code"}) {
            QTest::addRow("code %s, %s", code, box) << "24"
                                                    << "code" << code << box;
        }
    }
    // At low full scales the shown VOUT1 has few digits left: code 5 of 0.1 V
    // shows 0.002 V, which gives code 4.
    const QList<QPair<const char *, const char *>> low = {
        {"0.1", "5"}, {"0.1", "200"}, {"0.1", "252"}, {"0.1", "0"}, {"0.25", "62"}, {"0.5", "17"}};
    for (const auto &[fs, code] : low) {
        for (const char *box : {"full scale", "target"}) {
            QTest::addRow("%s V, code %s, %s", fs, code, box) << fs << "code" << code << box;
        }
    }
    // A typed target is kept, not replaced by the shown VOUT1 of its code.
    QTest::newRow("target 3 V, code") << "24"
                                      << "target"
                                      << "3"
                                      << "code";
    QTest::newRow("0.1 V, target 0.05 V, code") << "0.1"
                                                << "target"
                                                << "0.05"
                                                << "code";
    QTest::newRow("target 3 V, full scale") << "24"
                                            << "target"
                                            << "3"
                                            << "full scale";
}

// Leaving a box without changing it only redraws the chart, whatever was
// typed before and into whichever box.
void tst_calculator_window::untouched_box_writes_nothing() {
    QFETCH(QString, full_scale);
    QFETCH(QString, typed_box);
    QFETCH(QString, typed);
    QFETCH(QString, untouched);
    UI_MainWindow &ui = *mw->ui_main;
    if (full_scale != "24") {
        Type_Into(ui.fs_vout_spinbox, full_scale);
    }
    if (!typed_box.isEmpty()) {
        Type_Into(Box(typed_box), typed);
    }
    // Each write message stands for one frame. Waiting for that many frames before draining keeps
    // late writes from the setup out of the check below.
    const int writes = New_Messages().count(WRITTEN);
    QTRY_COMPARE(board->receivedFrames().size(), seen_frames + writes);
    New_Writes();

    // Texts of all three boxes and both readout labels, compared before and after Return.
    const auto state = [&] {
        return QStringList{ui.fs_vout_spinbox->text(), ui.vout_in_spinbox->text(),
                           ui.ppc_in_spinbox->text(), ui.ppc_out_value_label->text(),
                           ui.vout_out_value_label->text()};
    };
    const QStringList before = state();
    const QList<QPointF> marker = Points(ui.vp_scatter);
    QAbstractSpinBox *box = Box(untouched);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(New_Messages(), QStringList());
    QCOMPARE(state(), before);
    QCOMPARE(Points(ui.vp_scatter), marker);

    // A write would have reached the board before this later one.
    const int next = ui.ppc_in_spinbox->value() == 7 ? 8 : 7;
    Type_Into(ui.ppc_in_spinbox, QString::number(next));
    QTRY_COMPARE(board->receivedFrames().size(), seen_frames + 1);
    QCOMPARE(New_Writes(), QList<QByteArray>({PPC_Write(next)}));
}

void tst_calculator_window::same_code_twice_writes_once() {
    UI_MainWindow &ui = *mw->ui_main;
    // 3 V gives code 30, and 2.96 V gives 2.96 × 252 / 24 − 1 = 30.08, also code 30. So there is
    // no second write and no second log pair, and with no answers the label still waits on 30.
    Type_Into(ui.vout_in_spinbox, "3");
    Type_Into(ui.vout_in_spinbox, "2.96");
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : – → 30 (waiting)"));
    QCOMPARE(New_Messages(), QStringList({WRITTEN, WARNING}));
    Type_Into(ui.ppc_in_spinbox, "31");
    // Only two frames arrive: code 30 once and then 31.
    QTRY_COMPARE(board->receivedFrames().size(), seen_frames + 2);
    QCOMPARE(New_Writes(), QList<QByteArray>({PPC_Write(30), PPC_Write(31)}));
}

void tst_calculator_window::step_writes_at_once_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("vout");
    // From code 251, one step up gives 252, which shows the full scale. One step down gives 24 /
    // 252 × 251 = 23.905.
    QTest::newRow("code up to 252") << "code" << int(Qt::Key_Up) << 252 << "24.000";
    QTest::newRow("code down to 250") << "code" << int(Qt::Key_Down) << 250 << "23.905";
    // 23 V of 24 V: 240.5, a tie to the even code.
    QTest::newRow("target down to 23 V") << "target" << int(Qt::Key_Down) << 240 << "22.952";
    // 24 V of 25 V: 240.92.
    QTest::newRow("full scale up to 25 V") << "full scale" << int(Qt::Key_Up) << 241 << "24.008";
}

// A step (here the arrow keys) is handled at once, without leaving the box.
void tst_calculator_window::step_writes_at_once() {
    QFETCH(QString, box);
    QFETCH(int, key);
    QFETCH(int, code);
    QFETCH(QString, vout);
    board->setAutoAnswer(true);
    // One key press is a single step, and it must be logged and written while the box keeps focus.
    Box(box)->setFocus();
    QTest::keyClick(Box(box), Qt::Key(key));
    QCOMPARE(New_Messages(), QStringList({WRITTEN}));
    Readout_Follows_Answer(code, vout);
}

// Unlike the calculator tests, this creates an application object, which the window and its charts
// need.
QTEST_MAIN(tst_calculator_window)
#include "tst_calculator_window.moc"
