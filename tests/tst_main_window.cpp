#include "tst_main_window_fixture.h"
#include "Evaluation/Background_Task.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Axis_Class.h"
#include "APP/GUI_Lib/ChartView_Class.h"
#include "APP/GUI_Lib/Chart_Class.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

using namespace fixture;

namespace {
const QColor DARK_GREEN(0, 128, 0);
const QColor RED(255, 0, 0);
const QColor GRAY(160, 160, 164);
const QColor BLACK(0, 0, 0);
const QColor DARK_YELLOW(128, 128, 0);

// The text, tool tip and font of one thing on the main window as a user sees it.
struct Reading {
    QString text;
    QString tooltip;
    QFont font;
};

Reading Read(UI_MainWindow &ui, const QString &member) {
    const QMap<QString, QWidget *> widgets = {
        {"port_label", ui.port_label},
        {"sweep_label", ui.sweep_label},
        {"input_label", ui.input_label},
        {"hex_label", ui.hex_label},
        {"fs_vout_label", ui.fs_vout_label},
        {"vout_in_label", ui.vout_in_label},
        {"ppc_in_label", ui.ppc_in_label},
        {"fs_vout_spinbox", ui.fs_vout_spinbox},
        {"vout_in_spinbox", ui.vout_in_spinbox},
        {"ppc_in_spinbox", ui.ppc_in_spinbox},
        {"vout_out_value_label", ui.vout_out_value_label},
        {"ppc_out_value_label", ui.ppc_out_value_label},
        {"logbox_label", ui.logbox_label},
        {"logbox_textedit", ui.logbox_textedit},
        {"version_label", ui.version_label},
        {"connect_button", ui.connect_button},
        {"disconnect_button", ui.disconnect_button},
        {"sweep_button", ui.sweep_button},
        {"sweep_stop_button", ui.sweep_stop_button},
        {"hex_button", ui.hex_button},
        {"clear_button", ui.clear_button},
        {"verbose_button", ui.verbose_button},
        {"export_button", ui.export_button},
    };
    if (QWidget *widget = widgets.value(member)) {
        // Labels, line edits, buttons and spin boxes all show their "text".
        return {widget->property("text").toString(), widget->toolTip(), widget->font()};
    }
    if (member == "vp_chart") {
        return {ui.vp_chart->title(), {}, ui.vp_chart->titleFont()};
    }
    AxisClass *axis = member == "vp_axis_y" ? ui.vp_axis_y : ui.vp_axis_x;
    if (member == "axis labels") {
        return {{}, {}, axis->labelsFont()};
    }
    return {axis->titleText(), {}, axis->titleFont()};
}
} // namespace

class tst_main_window : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void start_state();
    void every_control_is_named_for_assistive_tools();
    void sweep_button_looks_off_when_off();
    void layout();
    void chart_and_log_share_the_height();
    void line_under_title_strip();
    void what_a_user_reads_data();
    void what_a_user_reads();
    void connect_through_port_window();
    void silent_board_leaves_window_awaiting_version();
    void handshake_after_stray_bytes_data();
    void handshake_after_stray_bytes();
    void lost_board_disconnects_once_per_connection();
    void verbose_lines();
    void failed_write_leaves_the_chip_code_data();
    void failed_write_leaves_the_chip_code();
    void wheel_over_an_unfocused_box_writes_nothing();
    void written_only_for_codes_sent();
    void late_answer_never_moves_the_readout();
    void stopped_sweep_restores_the_code();
    void readout_shows_only_answered_codes();
    void focus_comes_back_after_an_answer_data();
    void focus_comes_back_after_an_answer();
    void half_typed_value_outlasts_an_answer_data();
    void half_typed_value_outlasts_an_answer();
    void messages_are_plain_text();
    void clear_starts_a_fresh_first_line();
    void log_painted_again_after_a_burst();
    void export_log_data();
    void export_log();
    void sweep_waiting_for_a_silent_board_uses_little_cpu();
};

void tst_main_window::initTestCase() {
    No_Settle_Time();
}

void tst_main_window::start_state() {
    MainWindow_Form mw;
    mw.show();
    UI_MainWindow &ui = *mw.ui_main;
    QCOMPARE(mw.windowTitle(), QString("Kolvane PPC Control"));
    Check_Disconnected_Look(ui);
    QVERIFY(ui.sweep_button->isVisible());
    QVERIFY(!ui.sweep_stop_button->isVisible());
    // The log tools stand in their own row, shown all the time.
    for (QWidget *tool : {ui.clear_button, ui.verbose_button, ui.export_button}) {
        QVERIFY(tool->isVisible());
    }
    // Nothing was written or logged: the read-outs got their texts before
    // anything listened to them.
    QCOMPARE(ui.logbox_textedit->toPlainText(), QString());
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 251"));
    QCOMPARE(ui.vout_out_value_label->text(), QString("VOUT1 : 24.000 V"));
}

void tst_main_window::layout() {
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    // The catalogue's size by default; the user may resize it, down to a
    // 1024 by 600 screen's room, and maximise it.
    QCOMPARE(mw.size(), QSize(UI_Header::MAIN_WINDOW_WIDTH, UI_Header::MAIN_WINDOW_HEIGHT));
    QVERIFY(mw.minimumSize() != mw.maximumSize());
    QVERIFY(mw.maximumSize().width() >= 3840 && mw.maximumSize().height() >= 2160);
    QVERIFY2(mw.minimumSizeHint().width() <= 1024 && mw.minimumSizeHint().height() <= 600,
             qPrintable(QStringLiteral("%1x%2")
                            .arg(mw.minimumSizeHint().width())
                            .arg(mw.minimumSizeHint().height())));
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    mw.resize(mw.minimumSizeHint());
    QTRY_COMPARE(mw.size(), mw.minimumSizeHint());
    mw.resize(QSize(1050, 825));
    // A hidden button's partner takes its place when the two change over.
    const QRect connect_at = ui.connect_button->geometry();
    const QRect sweep_at = ui.sweep_button->geometry();
    ui.connect_button->hide();
    ui.disconnect_button->show();
    ui.sweep_button->hide();
    ui.sweep_stop_button->show();
    QTRY_COMPARE(ui.disconnect_button->geometry(), connect_at);
    QTRY_COMPARE(ui.sweep_stop_button->geometry(), sweep_at);
    // The start value 251 survives the toolkit's default maximum of 99.
    QCOMPARE(ui.ppc_in_spinbox->value(), 251);
    QCOMPARE(ui.fs_vout_spinbox->text(), QString("24.000 V"));
    QVERIFY(ui.ppc_out_value_label->isReadOnly());
    QVERIFY(ui.vout_out_value_label->isReadOnly());
    QVERIFY(ui.logbox_textedit->isReadOnly());
    // The code readout holds its longest text whole, under the chart.
    const QString widest = QStringLiteral("PPC Code : 255 → 255 (waiting)");
    QVERIFY(ui.ppc_out_value_label->fontMetrics().horizontalAdvance(widest) <
            ui.ppc_out_value_label->contentsRect().width());
    const QRect chart(ui.vp_chart_view->mapTo(&mw, QPoint(0, 0)), ui.vp_chart_view->size());
    for (QWidget *readout : {ui.vout_out_value_label, ui.ppc_out_value_label}) {
        const QRect at(readout->mapTo(&mw, QPoint(0, 0)), readout->size());
        QVERIFY2(at.top() >= chart.bottom(), qPrintable(readout->objectName()));
    }
    // The three log tools: clear, verbose, export from left to right, under
    // the log's text.
    QVERIFY(ui.clear_button->x() < ui.verbose_button->x());
    QVERIFY(ui.verbose_button->x() < ui.export_button->x());
    QVERIFY(ui.clear_button->y() > ui.logbox_textedit->geometry().bottom());
}

// A larger window gives room to the chart and the log, both ways; the
// splitter between them moves it from one to the other.
void tst_main_window::chart_and_log_share_the_height() {
    MainWindow_Form mw;
    UI_MainWindow &ui = *mw.ui_main;
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    mw.resize(1050, 825);
    QTRY_COMPARE(mw.centralWidget()->size(), QSize(1050, 825));
    const QSize chart = ui.vp_chart_view->size();
    const QSize log = ui.logbox_textedit->size();
    mw.resize(1920, 1080);
    QTRY_COMPARE(mw.centralWidget()->size(), QSize(1920, 1080));
    QVERIFY(ui.vp_chart_view->width() > chart.width() + 800);
    QVERIFY(ui.vp_chart_view->height() > chart.height() + 100);
    QVERIFY(ui.logbox_textedit->width() > log.width() + 800);
    QVERIFY(ui.logbox_textedit->height() > log.height() + 50);

    // The user drags the handle between the two 150 pixels up.
    QSplitter *splitter = ui.graph_log_splitter;
    QVERIFY(splitter);
    const int chart_height = ui.vp_chart_view->height();
    const int log_height = ui.logbox_textedit->height();
    QWidget *handle = splitter->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from - QPoint(0, 150);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    QTRY_COMPARE(ui.vp_chart_view->height(), chart_height - 150);
    QCOMPARE(ui.logbox_textedit->height(), log_height + 150);
    mw.close();
}

// The sunken two-pixel line between the title strip and the graph area.
void tst_main_window::line_under_title_strip() {
    MainWindow_Form mw;
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    UI_MainWindow &ui = *mw.ui_main;
    QVERIFY(ui.h_line);
    QCOMPARE(ui.h_line->parentWidget(), static_cast<QWidget *>(ui.main_frame));
    QCOMPARE(ui.h_line->geometry(), QRect(0, 90, 1050, 2));
    QCOMPARE(ui.h_line->frameShape(), QFrame::HLine);
    QCOMPARE(ui.h_line->frameShadow(), QFrame::Sunken);
    QCOMPARE(ui.h_line->styleSheet(), QString(UI_Header::HLINE_STYLE));
    QVERIFY(ui.h_line->isVisible());
    // It is drawn: its two rows differ from the window's own background just
    // under it, in the gap before the graph area.
    const QImage window = mw.grab().toImage();
    for (int x : {5, 500, 1040}) {
        QVERIFY2(window.pixel(x, 90) != window.pixel(x, 93), qPrintable(QString::number(x)));
        QVERIFY2(window.pixel(x, 91) != window.pixel(x, 93), qPrintable(QString::number(x)));
    }
}

void tst_main_window::what_a_user_reads_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<int>("pixel_size"); // 0: the font is not the window's concern
    QTest::addColumn<bool>("bold");
    const QString none;
    // Title strip: headers under the buttons, input labels, inputs.
    QTest::newRow("port header") << "port_label"
                                 << "Port :" << none << 11 << false;
    QTest::newRow("sweep header") << "sweep_label"
                                  << "Sweep" << none << 11 << false;
    QTest::newRow("input header") << "input_label"
                                  << "Input Configuration" << none << 11 << false;
    QTest::newRow("upload header") << "hex_label"
                                   << "Load Hex" << none << 11 << false;
    QTest::newRow("full scale label") << "fs_vout_label"
                                      << "VOUT1 @ Startup :" << none << 14 << true;
    QTest::newRow("target label") << "vout_in_label"
                                  << "Target VOUT1 :" << none << 14 << true;
    QTest::newRow("code label") << "ppc_in_label"
                                << "PPC Code :" << none << 14 << true;
    QTest::newRow("full scale input") << "fs_vout_spinbox"
                                      << "24.000 V" << none << 14 << false;
    QTest::newRow("target input") << "vout_in_spinbox"
                                  << "24.000 V" << none << 14 << false;
    QTest::newRow("code input") << "ppc_in_spinbox"
                                << "251" << none << 14 << false;
    // Buttons show icons only; what they do is in their tool tips.
    QTest::newRow("connect") << "connect_button" << none << "Connect to Device (Ctrl+O)" << 0
                             << false;
    QTest::newRow("disconnect") << "disconnect_button" << none
                                << "Disconnect to Device (Ctrl+Shift+O)" << 0 << false;
    QTest::newRow("sweep") << "sweep_button" << none << "Sweep All PPC Codes (Ctrl+R)" << 0
                           << false;
    QTest::newRow("stop sweep") << "sweep_stop_button" << none << "Stop Sweep (Esc)" << 0 << false;
    QTest::newRow("upload") << "hex_button" << none << "Upload Hex to Device" << 0 << false;
    QTest::newRow("clear log") << "clear_button" << none << "Clear Logbox (Ctrl+L)" << 0 << false;
    QTest::newRow("verbose") << "verbose_button" << none << "Verbose Mode (Ctrl+D)" << 0 << false;
    QTest::newRow("export log") << "export_button" << none << "Export Logs (Ctrl+S)" << 0 << false;
    // Graph area.
    QTest::newRow("chart title") << "vp_chart"
                                 << "VOUT1 vs PPC Code" << none << 15 << true;
    QTest::newRow("code axis title") << "vp_axis_x"
                                     << "PPC Code" << none << 14 << true;
    QTest::newRow("VOUT1 axis title") << "vp_axis_y"
                                      << "VOUT1 (V)" << none << 14 << true;
    QTest::newRow("axis labels") << "axis labels" << none << none << 14 << false;
    QTest::newRow("VOUT1 read-out") << "vout_out_value_label"
                                    << "VOUT1 : 24.000 V" << none << 14 << true;
    QTest::newRow("code read-out") << "ppc_out_value_label"
                                   << "PPC Code : 251" << none << 14 << true;
    // Log box.
    QTest::newRow("log title") << "logbox_label"
                               << "Log Box" << none << 15 << true;
    QTest::newRow("log text") << "logbox_textedit" << none << none << 14 << false;
    QTest::newRow("version") << "version_label"
                             << "No Device Connected" << none << 11 << true;
}

void tst_main_window::what_a_user_reads() {
    QFETCH(QString, member);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    QFETCH(int, pixel_size);
    QFETCH(bool, bold);
    MainWindow_Form mw;
    const Reading reading = Read(*mw.ui_main, member);
    QCOMPARE(reading.text, text);
    QCOMPARE(reading.tooltip, tooltip);
    if (pixel_size > 0) {
        QCOMPARE(reading.font.family(), QString("Arial"));
        QCOMPARE(reading.font.pixelSize(), pixel_size);
        QCOMPARE(reading.font.weight(), bold ? int(QFont::Bold) : int(QFont::Normal));
    }
}

void tst_main_window::connect_through_port_window() {
    FakeBoard board;
    QVERIFY(board.isValid());
    MainWindow_Form mw;
    mw.show();
    PortWindow_Form *window = Port_Window_With(mw, board.portPath());
    QVERIFY(window);
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    // The handshake starts once the board has had its settle time.
    QTRY_COMPARE(board.receivedFrames(), QList<QByteArray>{FakeBoard::frame(80, 0, 0)});
    QTRY_VERIFY(!window->isVisible());

    board.sendAnswer(FakeBoard::frame(81, 1, 0));
    QTRY_COMPARE(board.receivedFrames().size(), 2);
    QCOMPARE(board.receivedFrames().at(1), FakeBoard::frame(82, 0, 0));
    board.sendAnswer(FakeBoard::frame(83, 2, 0));
    QTRY_COMPARE(board.receivedFrames().size(), 3);
    QCOMPARE(board.receivedFrames().at(2), FakeBoard::frame(84, 0, 0));
    QCOMPARE(mw.ui_main->version_label->text(), QString("No Device Connected"));
    board.sendAnswer(FakeBoard::frame(85, 3, 0));

    UI_MainWindow &ui = *mw.ui_main;
    QTRY_COMPARE(ui.version_label->text(), QString("FW version 1.2.3"));
    QVERIFY(!ui.connect_button->isVisible());
    QVERIFY(ui.disconnect_button->isVisible());
    for (QWidget *input : Inputs(ui)) {
        QVERIFY(input->isEnabled());
    }
    QVERIFY(!ui.hex_button->isEnabled());
    QCOMPARE(Log_Lines(mw).last().text, CONNECTED);
    QCOMPARE(Log_Lines(mw).last().colour, DARK_GREEN);

    QTest::mouseClick(ui.disconnect_button, Qt::LeftButton);
    QTRY_COMPARE(Log_Lines(mw).last().text, DISCONNECTED);
    QCOMPARE(Log_Lines(mw).last().colour, DARK_GREEN);
    Check_Disconnected_Look(ui);
    QVERIFY(mw.close());
}

// A board that does not answer the handshake is let go after the time-out:
// the port is free again and the next board connects.
void tst_main_window::silent_board_leaves_window_awaiting_version() {
    FakeBoard board;
    MainWindow_Form mw;
    mw.show();
    PortWindow_Form *window = Port_Window_With(mw, board.portPath());
    QVERIFY(window);
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QTRY_COMPARE(board.receivedFrames().size(), 1);
    Check_Disconnected_Look(*mw.ui_main, true);

    const QString gave_up = QStringLiteral(
        "No answer to the firmware version request within 1 s: is this the controller board, "
        "and is its firmware running?");
    QTRY_COMPARE_WITH_TIMEOUT(Log_Lines(mw).last().text, gave_up, 3000);
    QCOMPARE(Log_Lines(mw).last().colour, RED);
    QCOMPARE(Log_Lines(mw).size(), 1);
    // The upload button comes back once the port is closed.
    QTRY_VERIFY(mw.ui_main->hex_button->isEnabled());
    Check_Disconnected_Look(*mw.ui_main);

    // The same port, now with a board that answers.
    Connect(mw, board);
    QCOMPARE(Log_Lines(mw).last().text, CONNECTED);
    mw.close();
    QCOMPARE(Log_Lines(mw).last().text, DISCONNECTED);
}

void tst_main_window::handshake_after_stray_bytes_data() {
    QTest::addColumn<QByteArray>("stray");
    QTest::newRow("three bytes") << QByteArray::fromHex("00137F");
    QTest::newRow("false header at the end") << QByteArray::fromHex("01FFEF");
    QTest::newRow("nine bytes") << QByteArray::fromHex("FFEF51020900EFFF00");
}

void tst_main_window::handshake_after_stray_bytes() {
    // A board that resets when its port opens may send a few bytes first;
    // the answers after them must not wait for traffic that never comes.
    QFETCH(QByteArray, stray);
    FakeBoard board;
    QVERIFY(board.isValid());
    board.setStrayBeforeNextAnswer(stray);
    MainWindow_Form mw;
    mw.show();
    Connect(mw, board);
    QCOMPARE(board.receivedFrames(),
             (QList<QByteArray>{FakeBoard::frame(80, 0, 0), FakeBoard::frame(82, 0, 0),
                                FakeBoard::frame(84, 0, 0)}));
    QCOMPARE(Count_Messages(mw, CONNECTED), 1);
    mw.close();
}

void tst_main_window::lost_board_disconnects_once_per_connection() {
    MainWindow_Form mw;
    mw.show();
    {
        FakeBoard board;
        Connect(mw, board);
        if (QTest::currentTestFailed()) {
            return;
        }
        board.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(Count_Messages(mw, DISCONNECTED), 1, 5000);
    }
    // The worker has finished; whatever it had queued is delivered now.
    QCoreApplication::processEvents();
    QCOMPARE(Count_Messages(mw, DISCONNECTED), 1);
    Stop_Waiting(mw);

    FakeBoard second;
    Connect(mw, second);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(Count_Messages(mw, CONNECTED), 2);
    QVERIFY(mw.ui_main->disconnect_button->isVisible());
    // The new connection is disconnected automatically once more.
    second.hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(Count_Messages(mw, DISCONNECTED), 2, 5000);
    Stop_Waiting(mw);

    FakeBoard third;
    Connect(mw, third);
    if (QTest::currentTestFailed()) {
        return;
    }
    mw.close();
    QCOMPARE(Count_Messages(mw, DISCONNECTED), 3);
}

void tst_main_window::failed_write_leaves_the_chip_code_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("known");
    // The board said no: the chip keeps its code. No answer: nobody knows.
    QTest::newRow("error answer")
        << 3
        << "PPC code 40 not applied: the board answered with error 0x03; the chip keeps code 17."
        << true;
    QTest::newRow("no answer")
        << -1 << "PPC code 40 not confirmed: no answer within 1 s; the chip's code is not known."
        << false;
}

// The readout is the chip's: a write that the board refuses, or never
// answers, puts the boxes back to the code the chip acknowledged last.
void tst_main_window::failed_write_leaves_the_chip_code() {
    QFETCH(int, error);
    QFETCH(QString, line);
    QFETCH(bool, known);
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    UI_MainWindow &ui = *mw.ui_main;
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("17"));
    QTRY_COMPARE(Count_Messages(mw, "Response Received!"), 1);
    if (error < 0) {
        board.setAutoAnswer(false);
    } else {
        board.setErrorByte(std::uint8_t(error));
    }
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("40"));
    QTRY_COMPARE_WITH_TIMEOUT(Log_Lines(mw).last().text, line, 3000);
    // The readout says when it shows only the last code the chip took.
    QCOMPARE(ui.ppc_out_value_label->toolTip().contains(QStringLiteral("not confirmed")), !known);
    QCOMPARE(Log_Lines(mw).last().colour, RED);
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 17"));
    QCOMPARE(ui.ppc_in_spinbox->value(), 17);
    QCOMPARE(ui.vout_out_value_label->text(), QString("VOUT1 : 1.714 V"));
    // Nothing was written to put it back: the chip holds 17 already.
    QCOMPARE(board.receivedFrames().last(), FakeBoard::frame(15, 0, 40));
    mw.close();
}

// Typed faster than the board answers: only the codes that go out are
// logged as written, the first and the latest wish.
void tst_main_window::written_only_for_codes_sent() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    board.setAnswerDelay(150);
    const int frames = board.receivedFrames().size();
    const int written = Count_Messages(mw, "PPC Code Written!");
    UI_MainWindow &ui = *mw.ui_main;
    for (const char *code : {"10", "20", "30"}) {
        Type_Into(ui.ppc_in_spinbox, QString::fromLatin1(code));
    }
    QTRY_COMPARE_WITH_TIMEOUT(Count_Messages(mw, "Response Received!"), 2, 5000);
    QCOMPARE(board.receivedFrames().mid(frames),
             (QList<QByteArray>{FakeBoard::frame(15, 0, 10), FakeBoard::frame(15, 0, 30)}));
    QCOMPARE(Count_Messages(mw, "PPC Code Written!") - written, 2);
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 30"));
    mw.close();
}

// A board that answers after the time-out and refuses codes from 35 on:
// its late answer never becomes the next code's, and the readout stays at
// the code the chip acknowledged.
void tst_main_window::late_answer_never_moves_the_readout() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    UI_MainWindow &ui = *mw.ui_main;
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("17"));
    QTRY_COMPARE(Count_Messages(mw, "Response Received!"), 1);
    board.setPpcScript([&board](std::uint8_t code, int) {
        if (code >= 35) {
            return FakeBoard::status16(code, 3);
        }
        board.sendLater(FakeBoard::status16(code) + FakeBoard::data17(code), 1100);
        return QByteArray();
    });
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("30"));
    QTest::qWait(300);
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("40"));
    QTRY_VERIFY_WITH_TIMEOUT(
        Count_Messages(mw, "PPC code 40 not applied: the board answered with error 0x03; the "
                           "chip keeps code 17.") == 1,
        6000);
    QCOMPARE(Count_Messages(mw, "PPC code 30 not confirmed: no answer within 1 s; the chip's "
                                "code is not known."),
             1);
    QCOMPARE(Count_Messages(mw, "The board answered PPC code 30 after the 1 s time-out. Not "
                                "taken as a result."),
             1);
    QCOMPARE(Count_Messages(mw, "Response Received!"), 1);
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 17"));
    mw.close();
}

// A sweep stopped by hand writes the code from before it back only after
// the code in flight has its answer, and shows the chip's code.
void tst_main_window::stopped_sweep_restores_the_code() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    UI_MainWindow &ui = *mw.ui_main;
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("94"));
    QTRY_COMPARE(Count_Messages(mw, "Response Received!"), 1);
    board.setAnswerDelay(15);
    QTest::mouseClick(ui.sweep_button, Qt::LeftButton);
    QTRY_VERIFY(Count_Messages(mw, "Response Received!") >= 4);
    // The code written back is the chip's only once the board acknowledged it.
    QStringList early;
    QObject::connect(
        ui.ppc_out_value_label, &QLineEdit::textChanged, &mw, [&](const QString &text) {
            if (text == "PPC Code : 94" && Count_Messages(mw, "PPC code 94 restored") == 0) {
                early << text;
            }
        });
    QTest::mouseClick(ui.sweep_stop_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Count_Messages(mw, "PPC code 94 restored"), 1, 5000);
    QCOMPARE(early, QStringList());
    for (const QString &line : Log_Texts(mw)) {
        QVERIFY2(!line.contains("no write was waiting for") && !line.contains("not applied"),
                 qPrintable(line));
    }
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 94"));
    QCOMPARE(board.receivedFrames().last(), FakeBoard::frame(15, 0, 94));
    mw.close();
}

// Every control that takes the focus or a click says what it is to a
// screen reader, icon-only buttons and the boxes behind separate labels too.
void tst_main_window::every_control_is_named_for_assistive_tools() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    QStringList unnamed;
    int controls = 0;
    for (QWidget *widget : mw.findChildren<QWidget *>()) {
        const bool control = widget->focusPolicy() != Qt::NoFocus ||
                             qobject_cast<QAbstractButton *>(widget) ||
                             qobject_cast<QAbstractSpinBox *>(widget);
        // The parts inside a box or a scroll area are the box's own.
        const bool part = qobject_cast<QAbstractSpinBox *>(widget->parentWidget()) ||
                          qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
        if (!control || part || !widget->isVisibleTo(&mw)) {
            continue;
        }
        ++controls;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed << QString("%1 (%2)").arg(widget->objectName(),
                                              widget->metaObject()->className());
        }
    }
    QVERIFY(controls >= 15);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    mw.close();
}

// Off, the sweep button is grey as a whole: its colour, not only its arrow,
// says that it cannot be clicked.
void tst_main_window::sweep_button_looks_off_when_off() {
    FakeBoard board;
    MainWindow_Form mw;
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    const auto saturation = [](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                sum += image.pixelColor(x, y).hsvSaturationF();
            }
        }
        return sum / (image.width() * image.height());
    };
    UI_MainWindow &ui = *mw.ui_main;
    QVERIFY(!ui.sweep_button->isEnabled());
    const double off = saturation(ui.sweep_button);
    Connect(mw, board);
    QVERIFY(ui.sweep_button->isEnabled());
    const double on = saturation(ui.sweep_button);
    QVERIFY2(off < on / 3, qPrintable(QString("off %1, on %2").arg(off).arg(on)));
    mw.close();
}

// A board that answers each write 300 ms late, stepped through faster than
// that: the readout shows only codes the board has answered (with the one
// on its way), never a wish, and ends at the last code.
void tst_main_window::readout_shows_only_answered_codes() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    UI_MainWindow &ui = *mw.ui_main;
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::map<int, Clock::time_point> answered_at;
    board.setPpcScript([&](std::uint8_t code, int) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            answered_at[code] = Clock::now() + std::chrono::milliseconds(300);
        }
        board.sendLater(FakeBoard::status16(code) + FakeBoard::data17(code), 300);
        return QByteArray();
    });
    Type_Into(ui.ppc_in_spinbox, QStringLiteral("40"));
    QTRY_COMPARE_WITH_TIMEOUT(ui.ppc_out_value_label->text(), QString("PPC Code : 40"), 3000);

    QStringList shown;
    QStringList wrong;
    QList<QByteArray> on_the_way;
    const QRegularExpression form(
        QStringLiteral("^PPC Code : (\\d+)(?: → (\\d+) \\(waiting\\))?$"));
    QObject::connect(
        ui.ppc_out_value_label, &QLineEdit::textChanged, &mw, [&](const QString &text) {
            shown << text;
            const QRegularExpressionMatch match = form.match(text);
            const QByteArray write = FakeBoard::frame(15, 0, match.captured(2).toInt());
            if (!match.captured(2).isEmpty() &&
                (on_the_way.isEmpty() || on_the_way.last() != write)) {
                on_the_way << write;
            }
            const std::lock_guard<std::mutex> hold(lock);
            const auto chip = answered_at.find(match.captured(1).toInt());
            if (!match.hasMatch() || chip == answered_at.end() || chip->second > Clock::now()) {
                wrong << text;
            }
        });
    ui.ppc_in_spinbox->setFocus();
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(ui.ppc_in_spinbox, Qt::Key_Up);
        QTest::qWait(40);
    }
    QCOMPARE(ui.ppc_in_spinbox->value(), 48);
    QTRY_COMPARE_WITH_TIMEOUT(ui.ppc_out_value_label->text(), QString("PPC Code : 48"), 5000);
    QCOMPARE(ui.vout_out_value_label->text(), QString("VOUT1 : 4.667 V"));
    // Assistive tools read the chip's code, and hear of it by the name's change.
    QCOMPARE(QAccessible::queryAccessibleInterface(ui.ppc_out_value_label)->text(QAccessible::Name),
             QString("PPC code of the chip: 48"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(" | ")));
    // What it showed as on its way was written, and only the latest wish is.
    const QList<QByteArray> writes = board.receivedFrames().mid(4);
    QVERIFY2(!on_the_way.isEmpty(), qPrintable(shown.join(" | ")));
    QVERIFY2(on_the_way == writes, qPrintable(shown.join(" | ")));
    QVERIFY2(writes.size() < 8, "every step was written");
    mw.close();
}

// Only a box with the keyboard focus takes the wheel: scrolling over the
// window never writes a code.
void tst_main_window::wheel_over_an_unfocused_box_writes_nothing() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    UI_MainWindow &ui = *mw.ui_main;
    const int frames = board.receivedFrames().size();
    for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(ui.fs_vout_spinbox),
                                  static_cast<QAbstractSpinBox *>(ui.vout_in_spinbox),
                                  static_cast<QAbstractSpinBox *>(ui.ppc_in_spinbox)}) {
        QVERIFY(!box->hasFocus());
        const QPoint centre = box->rect().center();
        QWheelEvent wheel(centre, box->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &wheel);
    }
    QTest::qWait(50);
    QCOMPARE(board.receivedFrames().size(), frames);
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : –"));
    mw.close();
}

void tst_main_window::verbose_lines() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    QTest::mouseClick(mw.ui_main->verbose_button, Qt::LeftButton);
    QCOMPARE(Log_Lines(mw).last().text, QString("-- Activated Verbose Mode --"));
    QCOMPARE(Log_Lines(mw).last().colour, DARK_GREEN);
    QCOMPARE(mw.ui_main->verbose_button->styleSheet(),
             QString(UI_Header::LOGBOX_BUTTON_SELECTED_STYLE));

    board.setAutoAnswer(false);
    const int frames = board.receivedFrames().size();
    Type_Into(mw.ui_main->ppc_in_spinbox, QStringLiteral("37"));
    QVERIFY(board.waitForFrames(frames + 1, 5000));
    const int before = Log_Lines(mw).size();
    board.sendAnswer(FakeBoard::frame(16, 0x00, 0x02) + FakeBoard::frame(17, 0x25, 0x45));
    QTRY_COMPARE(Log_Lines(mw).size(), before + 6);
    const QList<Log_Line> lines = Log_Lines(mw).mid(before);
    const QStringList expected = {"Manual Data: 37", "Auto CRC: 5", "Address: 2", "ACK Value: 1",
                                  "Parity Value: 0"};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(lines.at(i).text, expected.at(i));
        QCOMPARE(lines.at(i).colour, BLACK);
    }
    QCOMPARE(Message(lines.at(5).text), QString("Response Received!"));
    QCOMPARE(lines.at(5).colour, GRAY);
    QVERIFY(mw.ui_main->fs_vout_spinbox->isEnabled());

    QTest::mouseClick(mw.ui_main->verbose_button, Qt::LeftButton);
    QCOMPARE(Log_Lines(mw).last().text, QString("-- Deactivated Verbose Mode --"));
    QCOMPARE(mw.ui_main->verbose_button->styleSheet(), QString(UI_Header::LOGBOX_BUTTON_STYLE));
    const int written = board.receivedFrames().size();
    Type_Into(mw.ui_main->ppc_in_spinbox, QStringLiteral("38"));
    QVERIFY(board.waitForFrames(written + 1, 5000));
    const int quiet = Log_Lines(mw).size();
    board.sendAnswer(FakeBoard::frame(17, 0x25, 0x45) + FakeBoard::frame(16, 0x00, 0x02));
    QTRY_COMPARE(Log_Lines(mw).size(), quiet + 1);
    QCOMPARE(Message(Log_Lines(mw).last().text), QString("Response Received!"));
    mw.close();
}

namespace {
// The input box that a data row names: "code", "target" or "full scale".
QAbstractSpinBox *Input_Box(UI_MainWindow &ui, const QString &box) {
    if (box == "code") {
        return ui.ppc_in_spinbox;
    }
    return box == "target" ? static_cast<QAbstractSpinBox *>(ui.vout_in_spinbox)
                           : ui.fs_vout_spinbox;
}
} // namespace

void tst_main_window::focus_comes_back_after_an_answer_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("code") << "code"
                          << "100";
    QTest::newRow("target") << "target"
                            << "10";
    QTest::newRow("full scale") << "full scale"
                                << "29";
}

// Showing an answer disables the inputs and enables them again; the box the
// user typed into keeps the keyboard.
void tst_main_window::focus_comes_back_after_an_answer() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    mw.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    UI_MainWindow &ui = *mw.ui_main;
    QAbstractSpinBox *const input = Input_Box(ui, box);
    Type_Into(input, typed);
    QTRY_COMPARE(Count_Messages(mw, "Response Received!"), 1);
    QVERIFY(input->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(input));
    // The next key the user presses steps the same box.
    const QString before = input->text();
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Down);
    QVERIFY(input->text() != before);
    mw.close();
}

void tst_main_window::half_typed_value_outlasts_an_answer_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("first");  // typed before the answer comes
    QTest::addColumn<QString>("second"); // typed after it, then Return
    QTest::newRow("code") << "code"
                          << "2"
                          << "5";
    QTest::newRow("target") << "target"
                            << "0."
                            << "75";
    QTest::newRow("full scale") << "full scale"
                                << "3"
                                << ".1";
}

// An answer that comes while the user is half-way through typing takes
// nothing from the box: nothing is computed or written until Return.
void tst_main_window::half_typed_value_outlasts_an_answer() {
    QFETCH(QString, box);
    QFETCH(QString, first);
    QFETCH(QString, second);
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    mw.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&mw));
    UI_MainWindow &ui = *mw.ui_main;
    QAbstractSpinBox *const input = Input_Box(ui, box);
    const QString code_before = ui.ppc_out_value_label->text();
    const QString vout_before = ui.vout_out_value_label->text();
    input->setFocus();
    input->selectAll();
    QTest::keyClicks(input, first);
    const int frames = board.receivedFrames().size();
    const int lines = Log_Lines(mw).size();
    // An answer nobody waited for, its two frames back to back.
    board.send(FakeBoard::frame(17, 0x25, 0x45) + FakeBoard::frame(16, 0x00, 0x02));
    // The pair is one surplus answer: one line.
    QTRY_COMPARE(Log_Lines(mw).size(), lines + 1);
    QVERIFY(Log_Lines(mw).last().text.contains("no write was waiting for"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(input));
    QCOMPARE(ui.ppc_out_value_label->text(), code_before);
    QCOMPARE(ui.vout_out_value_label->text(), vout_before);
    QTest::qWait(50);
    QCOMPARE(board.receivedFrames().size(), frames);

    QTest::keyClicks(input, second);
    QTest::keyClick(input, Qt::Key_Return);
    // The whole of what was typed, not the part before the answer.
    QCOMPARE(input->text().remove(" V").toDouble(), (first + second).toDouble());
    if (box == "code") {
        QTRY_COMPARE(board.receivedFrames().size(), frames + 1);
        QCOMPARE(board.receivedFrames().last(), FakeBoard::frame(15, 0, 25));
    }
    mw.close();
}

void tst_main_window::messages_are_plain_text() {
    MainWindow_Form mw;
    mw.Logbox_Append("<b>bold</b> & &amp; <br> x", Qt::red);
    mw.Logbox_Append_Timestamped("PPC Code Written!");
    const QList<Log_Line> lines = Log_Lines(mw);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).text, QString("<b>bold</b> & &amp; <br> x"));
    QCOMPARE(lines.at(0).colour, RED);
    QVERIFY2(QRegularExpression("^\\d\\d-[A-Z][a-z][a-z]-\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d\\d \\| "
                                "PPC Code Written!$")
                 .match(lines.at(1).text)
                 .hasMatch(),
             qPrintable(lines.at(1).text));
    QCOMPARE(lines.at(1).colour, GRAY);
    // The colour goes back to black after every message.
    QCOMPARE(mw.ui_main->logbox_textedit->textColor(), BLACK);
}

void tst_main_window::clear_starts_a_fresh_first_line() {
    MainWindow_Form mw;
    mw.show();
    mw.Logbox_Append("one", Qt::black);
    mw.Logbox_Append("two", Qt::black);
    QTest::mouseClick(mw.ui_main->clear_button, Qt::LeftButton);
    QCOMPARE(mw.ui_main->logbox_textedit->toPlainText(), QString());
    mw.Logbox_Append("three", Qt::darkYellow);
    QCOMPARE(Log_Lines(mw).size(), 1);
    QCOMPARE(Log_Lines(mw).first().text, QString("three"));
    QCOMPARE(Log_Lines(mw).first().colour, DARK_YELLOW);
}

// Lines that pour in are painted together a little later, never left unpainted.
void tst_main_window::log_painted_again_after_a_burst() {
    MainWindow_Form mw;
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    struct Paint_Count : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } count;
    mw.ui_main->logbox_textedit->viewport()->installEventFilter(&count);
    for (int i = 0; i < 100; ++i) {
        mw.Logbox_Append(QStringLiteral("line %1").arg(i), Qt::black);
    }
    const int after_burst = count.paints;
    QTRY_VERIFY(count.paints > after_burst);
}

void tst_main_window::export_log_data() {
    QTest::addColumn<bool>("chosen");
    QTest::newRow("file chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

void tst_main_window::export_log() {
    QFETCH(bool, chosen);
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier and much longer content that must go away entirely\n");
    }
    MainWindow_Form mw;
    mw.show();
    mw.Logbox_Append("-- Activated Verbose Mode --", Qt::darkGreen);
    mw.Logbox_Append("a < b & c", Qt::red);
    mw.Logbox_Append_Timestamped("Sweep Done!");
    int asked = 0;
    mw.save_file_name = [&](QString *) {
        ++asked;
        return chosen ? path : QString();
    };
    QTest::mouseClick(mw.ui_main->export_button, Qt::LeftButton);
    QCOMPARE(asked, 1);
    // The file is written off the window's thread.
    QTRY_VERIFY(Background_Tasks::Wait(0));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString written = QTextStream(&file).readAll();
    if (chosen) {
        mw.Log().Flush();
        QCOMPARE(written, mw.ui_main->logbox_textedit->toPlainText());
        QCOMPARE(written.split('\n').mid(0, 2),
                 QStringList({"-- Activated Verbose Mode --", "a < b & c"}));
    } else {
        QVERIFY(written.startsWith("an earlier"));
    }
}

namespace {
double Process_Cpu_Seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
} // namespace

// While a sweep waits for an answer, the window waits for the next event
// instead of polling for one.
void tst_main_window::sweep_waiting_for_a_silent_board_uses_little_cpu() {
    FakeBoard board;
    MainWindow_Form mw;
    if (!Show_Connected(mw, board)) {
        return;
    }
    board.setAutoAnswer(false);
    const int frames_before = board.receivedFrames().size();
    double cpu_start = 0;
    double cpu_seconds = 0;
    double wall_seconds = 0;
    int frames_while_waiting = 0;
    QElapsedTimer wall;
    // From once the sweep waits for the answer to code 0 until just before
    // it gives up at its 1 s limit.
    QTimer::singleShot(100, &mw, [&] {
        cpu_start = Process_Cpu_Seconds();
        wall.start();
    });
    QTimer::singleShot(900, &mw, [&] {
        cpu_seconds = Process_Cpu_Seconds() - cpu_start;
        wall_seconds = wall.elapsed() / 1000.0;
        frames_while_waiting = board.receivedFrames().size();
    });
    // The sweep gives up on a silent board by itself; this ends it should
    // that take longer.
    QTimer::singleShot(1100, mw.ui_main->sweep_stop_button, &QAbstractButton::click);
    QTest::mouseClick(mw.ui_main->sweep_button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&mw] { return mw.ui_main->sweep_button->isVisible(); }, 5000));
    QCOMPARE(frames_while_waiting, frames_before + 1);
    QVERIFY2(wall.isValid() && wall_seconds > 0.5, qPrintable(QString::number(wall_seconds)));
    qInfo("CPU %.3f s in %.3f s of waiting", cpu_seconds, wall_seconds);
    // Waiting takes about 1 % of a core (2 % under sanitizers); polling takes
    // whatever the scheduler gives it, over a third of a core even on a
    // loaded two-core machine.
    QVERIFY2(cpu_seconds < 0.15 * wall_seconds,
             qPrintable(QString("%1 s of CPU in %2 s").arg(cpu_seconds).arg(wall_seconds)));
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    tst_main_window test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
