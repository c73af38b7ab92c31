// The sweep results end to end: records fixed when the sweep runs, their
// export with its context, the results view (table, marks, overlaid plot),
// the VOUT1 limit in the window and on the command line, refused keystrokes,
// the way back to the last acknowledged code, and the status line.

#include "tst_main_window_fixture.h"

#include "APP/Results_Window.h"
#include "APP/Status_Line.h"
#include "APP/Sweep_Table_Model.h"
#include "Cli_Run.h"
#include "Evaluation/Background_Task.h"
#include "Evaluation/PPC_Calculator.h"
#include "Evaluation/Sweep_History.h"
#include "Evaluation/Sweep_Record_Reader.h"
#include "Evaluation/Sweep_Store.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QDragEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtCharts/QChartView>

#include <atomic>

using namespace fixture;

namespace {
const QString CSV_HEADER =
    QStringLiteral("code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms");

QByteArray PPC_Write(int code) {
    return FakeBoard::frame(15, 0, std::uint8_t(code));
}

// The "# name: value" lines of a CSV, by name, and its other lines.
struct Csv_File {
    QMap<QString, QString> context;
    QStringList lines;
};

Csv_File Read_Csv(const QString &path) {
    QFile file(path);
    Csv_File csv;
    if (!file.open(QIODevice::ReadOnly)) {
        return csv;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith('#')) {
            const int colon = line.indexOf(QStringLiteral(": "));
            if (colon > 0) {
                csv.context.insert(line.mid(2, colon - 2), line.mid(colon + 2));
            }
        } else {
            csv.lines << line;
        }
    }
    return csv;
}

QString Vout_Of_Row(const QString &row) {
    return row.section(',', 1, 1);
}

QByteArray Read_Bytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Visible_Items(const QListWidget &list) {
    int visible = 0;
    for (int i = 0; i < list.count(); ++i) {
        visible += list.item(i)->isHidden() ? 0 : 1;
    }
    return visible;
}
} // namespace

class tst_sweep_results : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void export_keeps_the_sweeps_full_scale_and_context();
    void export_without_a_sweep_writes_nothing();
    void results_view_lists_and_marks_rows();
    void results_view_overlays_sweeps();
    void results_view_fills_while_the_sweep_runs();
    void vout_limit_in_the_window_data();
    void vout_limit_in_the_window();
    void vout_limit_refuses_a_sweep();
    void vout_limit_is_kept_in_the_settings();
    void vout_limit_on_the_command_line_data();
    void vout_limit_on_the_command_line();
    void refused_keystroke_is_shown();
    void back_to_the_last_acknowledged_code();
    void status_line_follows_the_connection();
    void status_line_is_legible();
    void command_line_csv_context();
    void row_marks_data();
    void row_marks();
    void kept_sweeps_reopen_in_a_fresh_window();
    void sweep_not_kept_is_one_red_line();
    void window_closed_as_a_sweep_ends_keeps_it();
    void sweep_files_open_as_overlays();
    void command_line_compare();
    void command_line_csv_form();

private:
    bool Connect_Window();
    // Clicks Sweep and returns once the sweep ended and the code from
    // before it is back.
    bool Sweep();
    // Types into a box and waits until the write it starts is answered.
    bool Set_Box(QAbstractSpinBox *box, const QString &text);
    QString Export_Csv(const QString &path);

    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<MainWindow_Form> mw;
    QTemporaryDir dir;
};

void tst_sweep_results::initTestCase() {
    No_Settle_Time();
    QVERIFY(dir.isValid());
}

void tst_sweep_results::init() {
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).remove("write_guard");
    QDir(Sweep_Store::Folder()).removeRecursively();
    QFile::remove(Sweep_Store::Folder()); // a file in its place
    board = std::make_unique<FakeBoard>();
    mw = std::make_unique<MainWindow_Form>();
}

void tst_sweep_results::cleanup() {
    mw.reset();
    board.reset();
}

bool tst_sweep_results::Connect_Window() {
    return Show_Connected(*mw, *board);
}

bool tst_sweep_results::Sweep() {
    const int records = mw->Sweeps().Count();
    QTest::mouseClick(mw->ui_main->sweep_button, Qt::LeftButton);
    return QTest::qWaitFor(
        [&] {
            return mw->Sweeps().Count() == records + 1 && mw->Sweeps().Last()->Finished() &&
                   !mw->Session().Line_Busy();
        },
        20000);
}

bool tst_sweep_results::Set_Box(QAbstractSpinBox *box, const QString &text) {
    Type_Into(box, text);
    return QTest::qWaitFor([&] { return !mw->Session().Line_Busy(); }, 5000);
}

QString tst_sweep_results::Export_Csv(const QString &path) {
    mw->save_file_name = [&](QString *filter) {
        *filter = MainWindow_Form::SWEEP_CSV_FILTER;
        return path;
    };
    QTest::mouseClick(mw->ui_main->export_button, Qt::LeftButton);
    // The file is written off the window's thread.
    if (!QTest::qWaitFor([] { return Background_Tasks::Wait(0); }, 10000)) {
        qWarning("the export did not end within 10 s");
    }
    return path;
}

// A sweep at 12 V full scale, then the box at 24 V: the export still reads
// 12 V, from the record, and names the full scale, port, firmware and times.
void tst_sweep_results::export_keeps_the_sweeps_full_scale_and_context() {
    QVERIFY(Connect_Window());
    UI_MainWindow &ui = *mw->ui_main;
    QVERIFY(Set_Box(ui.fs_vout_spinbox, "12"));
    QCOMPARE(ui.fs_vout_spinbox->value(), 12.0);
    QVERIFY(Sweep());
    QVERIFY(Set_Box(ui.fs_vout_spinbox, "24"));
    QCOMPARE(ui.fs_vout_spinbox->value(), 24.0);

    const Csv_File csv = Read_Csv(Export_Csv(dir.filePath("after.csv")));
    QCOMPARE(csv.lines.size(), 1 + 256);
    QCOMPARE(csv.lines.first(), CSV_HEADER);
    for (int code : {0, 100, 200, 251, 255}) {
        QCOMPARE(csv.lines.at(1 + code).section(',', 0, 0).toInt(), code);
        QCOMPARE(Vout_Of_Row(csv.lines.at(1 + code)), PPC_Calculator::Compute_VOUT(12, code));
    }
    QCOMPARE(Vout_Of_Row(csv.lines.at(1 + 251)), QString("12.000"));
    QCOMPARE(csv.context.value("full_scale_v"), QString("12.000"));
    QCOMPARE(csv.context.value("port"), board->portPath());
    QCOMPARE(csv.context.value("firmware_version"), QString("1.2.3"));
    QCOMPARE(csv.context.value("program_version"), QString(KOLVANE_VERSION));
    QCOMPARE(csv.context.value("ended"), QString("done"));
    QVERIFY(csv.context.value("summary").startsWith("256 codes answered in "));
    const QDateTime start =
        QDateTime::fromString(csv.context.value("start_utc"), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(csv.context.value("end_utc"), Qt::ISODateWithMs);
    QVERIFY2(start.isValid() && end.isValid(), qPrintable(csv.context.value("start_utc")));
    QCOMPARE(start.timeSpec(), Qt::UTC);
    QVERIFY(start <= end);
    QVERIFY(qAbs(end.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // The results view exports the same record the same way.
    Results_Window *results = mw->Show_Results();
    QString failure;
    QVERIFY2(results->Export_CSV(dir.filePath("view.csv"), &failure), qPrintable(failure));
    const Csv_File view = Read_Csv(dir.filePath("view.csv"));
    QCOMPARE(view.lines, csv.lines);
    QCOMPARE(view.context, csv.context);
}

void tst_sweep_results::export_without_a_sweep_writes_nothing() {
    mw->show();
    const QString said = QStringLiteral("No sweep to export yet: run a sweep first.");
    const QString path = Export_Csv(dir.filePath("none.csv"));
    const QList<Log_Line> log = Log_Lines(*mw);
    QCOMPARE(Count_Messages(*mw, said), 1);
    QCOMPARE(log.last().text, said);
    QCOMPARE(log.last().colour, QColor(Qt::red));
    QVERIFY(!QFileInfo::exists(path));
}

// The view, open while the sweep runs, takes its 256 rows in; the one with
// an error answer (the last) is marked by colour and by a note.
void tst_sweep_results::results_view_lists_and_marks_rows() {
    QVERIFY(Connect_Window());
    Results_Window *results = mw->Show_Results();
    QVERIFY(QTest::qWaitForWindowExposed(results));
    board->setPpcScript([](std::uint8_t code, int) {
        return FakeBoard::status16(code, code == 255 ? 0x05 : 0) + FakeBoard::data17(code);
    });
    QVERIFY(Sweep());
    const Sweep_Table_Model &model = results->Model();
    QTRY_COMPARE(model.rowCount(), 256);
    QCOMPARE(results->Table()->model(), &model);
    QCOMPARE(model.columnCount(), int(Sweep_Table_Model::COLUMNS));
    const QStringList titles = {"Code",    "VOUT1 (V)", "ACK",   "Parity",          "Manual data",
                                "Address", "Auto CRC",  "Error", "Round trip (ms)", "Note"};
    for (int column = 0; column < titles.size(); ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), titles.at(column));
    }
    for (int row = 0; row < 255; ++row) {
        QCOMPARE(model.index(row, 0).data().toString(), QString::number(row));
        QVERIFY2(!model.index(row, 0).data(Qt::BackgroundRole).isValid(),
                 qPrintable(QString::number(row)));
        QVERIFY(model.index(row, Sweep_Table_Model::Note).data().toString().isEmpty());
    }
    QCOMPARE(model.index(100, Sweep_Table_Model::Vout1).data().toString(),
             PPC_Calculator::Compute_VOUT(24, 100));
    QCOMPARE(model.index(100, Sweep_Table_Model::Ack).data().toString(), QString("1"));
    const QModelIndex error_row = model.index(255, Sweep_Table_Model::Error);
    QCOMPARE(error_row.data().toString(), QString("0x05"));
    QCOMPARE(error_row.data(Qt::BackgroundRole).value<QColor>(),
             Sweep_Table_Model::Flag_Colour(Sweep_Record::Error));
    QVERIFY(model.index(255, Sweep_Table_Model::Note).data().toString().contains("error 0x05"));
    // The summary line of the sweep is shown with it.
    QCOMPARE(results->Sweep_List()->count(), 1);
    QVERIFY(results->Sweep_List()->item(0)->text().contains("error answer"));
    QVERIFY(results->Sweep_List()->item(0)->text().contains(mw->Sweeps().At(0).summary));
    // After the sweep the window points to the view.
    QCOMPARE(mw->Status().Message(), QString("Sweep results: Ctrl+T"));
}

// Two sweeps at different full scales, overlaid; either can be left out of
// the plot; plot and table export. The picture is kept for the README when
// asked for.
void tst_sweep_results::results_view_overlays_sweeps() {
    QVERIFY(Connect_Window());
    UI_MainWindow &ui = *mw->ui_main;
    QVERIFY(Set_Box(ui.fs_vout_spinbox, "12"));
    QVERIFY(Sweep());
    QVERIFY(Set_Box(ui.fs_vout_spinbox, "24"));
    QVERIFY(Sweep());
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw.get()));
    QTest::keyClick(mw.get(), Qt::Key_T, Qt::ControlModifier);
    Results_Window *results = nullptr;
    QTRY_VERIFY(results = mw->findChild<Results_Window *>());
    QVERIFY(QTest::qWaitForWindowExposed(results));
    results->resize(1366, 768);
    QCOMPARE(results->Sweep_List()->count(), 2);
    QVERIFY(results->Plotted(0) && results->Plotted(1));
    QCOMPARE(results->Plot_Points(0).size(), 256);
    QCOMPARE(results->Plot_Points(0).at(251), QPointF(251, 12));
    QCOMPARE(results->Plot_Points(1).at(251), QPointF(251, 24));
    // The newest is shown in the table.
    QCOMPARE(results->Shown_Sweep(), 1);

    // Everything fits at 1366 x 768: no button is cut short.
    for (QPushButton *button : results->findChildren<QPushButton *>()) {
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
    QVERIFY(results->Table()->height() >
            8 * results->Table()->verticalHeader()->defaultSectionSize());
    const QString shot = qEnvironmentVariable("KOLVANE_RESULTS_SCREENSHOT");
    if (!shot.isEmpty()) {
        QVERIFY(results->grab().save(shot));
    }

    QString failure;
    QVERIFY2(results->Export_PNG(dir.filePath("plot.png"), &failure), qPrintable(failure));
    QImage image(dir.filePath("plot.png"));
    QCOMPARE(image.size(), results->Plot()->size() * results->Plot()->devicePixelRatioF());

    // Unchecked from the keyboard: the first sweep leaves the plot.
    results->Sweep_List()->setFocus();
    results->Sweep_List()->setCurrentRow(0);
    QTest::keyClick(results->Sweep_List(), Qt::Key_Space);
    QVERIFY(!results->Plotted(0));
    QVERIFY(results->Plot_Points(0).isEmpty());
    QCOMPARE(results->Shown_Sweep(), 0);
    QCOMPARE(results->Model().index(251, Sweep_Table_Model::Vout1).data().toString(),
             QString("12.000"));
    // Another column against the code.
    results->Set_Plot_Column(Sweep_Table_Model::Manual_Data);
    QCOMPARE(results->Plot_Points(1).at(200), QPointF(200, 200));
}

// A sweep that waits (here for an answer that never comes) shows its rows so
// far; the code without an answer is marked when the sweep gives up.
void tst_sweep_results::results_view_fills_while_the_sweep_runs() {
    QVERIFY(Connect_Window());
    Results_Window *results = mw->Show_Results();
    board->setPpcScript([](std::uint8_t code, int) {
        return code == 100 ? QByteArray() : FakeBoard::status16(code) + FakeBoard::data17(code);
    });
    int rows_while_running = -1;
    bool running = false;
    // Looked at while code 100 waits for its answer, after the view's
    // update has come round.
    QElapsedTimer since_100;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (!since_100.isValid() &&
            board->receivedFrames().contains(FakeBoard::frame(15, 0, 100))) {
            since_100.start();
        }
        if (since_100.isValid() && since_100.elapsed() >= 400 && rows_while_running < 0) {
            running = mw->Sweeps().Count() == 1 && !mw->Sweeps().At(0).Finished();
            rows_while_running = results->Model().rowCount();
        }
    });
    look.start(10);
    QVERIFY(Sweep());
    look.stop();
    QVERIFY(running);
    QCOMPARE(rows_while_running, 100);
    const Sweep_Table_Model &model = results->Model();
    QCOMPARE(model.rowCount(), 101);
    QCOMPARE(model.index(100, 0).data(Qt::BackgroundRole).value<QColor>(),
             Sweep_Table_Model::Flag_Colour(Sweep_Record::No_Answer));
    QVERIFY(model.index(100, Sweep_Table_Model::Note).data().toString().contains("no answer"));
    QCOMPARE(model.index(100, Sweep_Table_Model::Ack).data().toString(), QString("-"));
    QCOMPARE(results->Plot_Points(0).size(), 101);
    QVERIFY(results->Sweep_List()->item(0)->text().contains("no answer"));
}

void tst_sweep_results::vout_limit_in_the_window_data() {
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("refused");
    QTest::newRow("above") << 10.0 << 200 << true;
    QTest::newRow("just above") << PPC_Calculator::Compute_VOUT(24, 120).toDouble() - 0.001 << 120
                                << true;
    QTest::newRow("at the limit") << PPC_Calculator::Compute_VOUT(24, 120).toDouble() << 120
                                  << false;
    QTest::newRow("below") << 10.0 << 50 << false;
}

// With the limit on, a code above it is refused with one red line, nothing
// is sent, and the readout shows what the chip holds.
void tst_sweep_results::vout_limit_in_the_window() {
    QFETCH(double, limit);
    QFETCH(int, code);
    QFETCH(bool, refused);
    QVERIFY(Connect_Window());
    UI_MainWindow &ui = *mw->ui_main;
    QVERIFY(Set_Box(ui.ppc_in_spinbox, "30"));
    // Its answer is shown once confirmed.
    QTRY_VERIFY(Log_Lines(*mw).last().text.endsWith("Response Received!"));
    mw->Status().Set_Vout_Limit(limit);
    const int frames = board->receivedFrames().size();
    const int lines = Log_Lines(*mw).size();
    QVERIFY(Set_Box(ui.ppc_in_spinbox, QString::number(code)));
    if (refused) {
        QTest::qWait(100); // no write may follow
        QCOMPARE(board->receivedFrames().size(), frames);
        const QList<Log_Line> log = Log_Lines(*mw);
        QCOMPARE(log.size(), lines + 1);
        QCOMPARE(log.last().colour, QColor(Qt::red));
        QVERIFY2(log.last().text.startsWith(QString("PPC code %1 (VOUT1 ").arg(code)),
                 qPrintable(log.last().text));
        QTRY_COMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 30"));
        QCOMPARE(ui.ppc_in_spinbox->value(), 30);
    } else {
        QTRY_COMPARE(board->receivedFrames().size(), frames + 1);
        QCOMPARE(board->receivedFrames().last(), PPC_Write(code));
    }
}

void tst_sweep_results::vout_limit_refuses_a_sweep() {
    QVERIFY(Connect_Window());
    mw->Status().Set_Vout_Limit(20.0);
    const int frames = board->receivedFrames().size();
    QTest::mouseClick(mw->ui_main->sweep_button, Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(board->receivedFrames().size(), frames);
    QCOMPARE(mw->Sweeps().Count(), 0);
    QVERIFY(Log_Lines(*mw).last().text.startsWith("Sweep to PPC code 255 not started: "));
    QCOMPARE(Log_Lines(*mw).last().colour, QColor(Qt::red));
    // Off again, the sweep runs.
    mw->Status().Set_Vout_Limit(std::nullopt);
    QVERIFY(Sweep());
    QCOMPARE(mw->Sweeps().Last()->rows.size(), 256);
}

void tst_sweep_results::vout_limit_is_kept_in_the_settings() {
    QVERIFY(!mw->Status().Vout_Limit()); // off by default
    mw->Status().Limit_Check()->setChecked(true);
    mw->Status().Limit_Box()->setValue(7.5);
    mw = std::make_unique<MainWindow_Form>();
    QCOMPARE(mw->Status().Vout_Limit(), std::optional<double>(7.5));
    mw->Status().Limit_Check()->setChecked(false);
    mw = std::make_unique<MainWindow_Form>();
    QVERIFY(!mw->Status().Vout_Limit());
}

void tst_sweep_results::vout_limit_on_the_command_line_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("writes");
    QTest::newRow("write above")
        << QStringList{"write", "--code", "200", "--max-vout", "10"} << QByteArray() << 2
        << "kolvane-ppc: PPC code 200 (VOUT1 19.143 V) not written: above the VOUT1 limit of "
           "10.000 V."
        << 0;
    QTest::newRow("write by VOUT1 above")
        << QStringList{"write", "--vout", "11", "--full-scale", "12", "--max-vout", "10"}
        << QByteArray() << 2 << "" << 0;
    QTest::newRow("write below") << QStringList{"write", "--code", "50", "--max-vout", "10"}
                                 << QByteArray() << 0 << "" << 1;
    QTest::newRow("sweep above")
        << QStringList{"sweep", "--from", "200", "--to", "210", "--max-vout", "19.5"}
        << QByteArray() << 2
        << QString("kolvane-ppc: Sweep to PPC code 210 not started: PPC code 204 (VOUT1 %1 V) is "
                   "above the VOUT1 limit of 19.500 V; the highest code within it is 203.")
               .arg(PPC_Calculator::Compute_VOUT(24, 204))
        << 0;
    QTest::newRow("session write above")
        << QStringList{"session"} << QByteArray("write --code 200 --max-vout 10\nquit\n") << 2 << ""
        << 0;
}

// Refused before the port opens: the board receives nothing.
void tst_sweep_results::vout_limit_on_the_command_line() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exit_code);
    QFETCH(QString, said);
    QFETCH(int, writes);
    board->setAutoAnswer(true);
    QProcess cli;
    cli.start(cli_run::Cli(),
              arguments + QStringList{"--port", board->portPath(), "--settle", "0"});
    QVERIFY(cli.waitForStarted());
    cli.write(input);
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(cli_run::wait_ms));
    QCOMPARE(cli.exitCode(), exit_code);
    const QStringList err =
        QString::fromLocal8Bit(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    if (exit_code != 0 && arguments.first() != "session") {
        QCOMPARE(err.size(), 1);
        QVERIFY(out.isEmpty());
        if (!said.isEmpty()) {
            QCOMPARE(err.first(), said);
        }
    }
    if (arguments.first() == "session") {
        QVERIFY2(out.contains("\"status\":2") && out.contains("above the VOUT1 limit"),
                 qPrintable(out));
    }
    QCOMPARE(board->receivedFrames().size(), writes);
}

// "300" typed into the code box: the last "0" is refused, and says so.
void tst_sweep_results::refused_keystroke_is_shown() {
    mw->show();
    QVERIFY(QTest::qWaitForWindowActive(mw.get()));
    mw->Enable_Inputs(true);
    SpinBoxClass *box = mw->ui_main->ppc_in_spinbox;
    QSignalSpy refused(box, &SpinBoxClass::keystroke_refused);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "300");
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().first().toString(), QString("\"0\" not taken: allowed 0 to 255"));
    QCOMPARE(mw->Status().Message(), refused.first().first().toString());
    QVERIFY(box->styleSheet().contains("background-color: rgb(255, 200, 200)"));
    QTRY_VERIFY_WITH_TIMEOUT(!box->styleSheet().contains("rgb(255, 200, 200)"), 5000);
    // Keys that are taken are not reported.
    box->selectAll();
    QTest::keyClicks(box, "25");
    QCOMPARE(refused.size(), 1);
    DoubleSpinBoxClass *fs = mw->ui_main->fs_vout_spinbox;
    QSignalSpy fs_refused(fs, &DoubleSpinBoxClass::keystroke_refused);
    fs->setFocus();
    fs->selectAll();
    QTest::keyClicks(fs, "45");
    QCOMPARE(fs_refused.size(), 1);
    const QString fs_message = fs_refused.value(0).value(0).toString();
    QVERIFY2(fs_message.endsWith("allowed 0.100 V to 30.000 V"), qPrintable(fs_message));
}

void tst_sweep_results::back_to_the_last_acknowledged_code() {
    QVERIFY(Connect_Window());
    UI_MainWindow &ui = *mw->ui_main;
    QVERIFY(Set_Box(ui.ppc_in_spinbox, "100"));
    QVERIFY(Set_Box(ui.ppc_in_spinbox, "120"));
    const int frames = board->receivedFrames().size();
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw.get()));
    QTest::keyClick(mw.get(), Qt::Key_B, Qt::ControlModifier);
    QTRY_COMPARE(board->receivedFrames().size(), frames + 1);
    QCOMPARE(board->receivedFrames().last(), PPC_Write(100));
    QTRY_VERIFY(!mw->Session().Line_Busy()); // answered and confirmed
    QCOMPARE(ui.ppc_out_value_label->text(), QString("PPC Code : 100"));
    QCOMPARE(ui.ppc_in_spinbox->value(), 100);
    // Once more: back to 120, as an undo undone.
    QTest::mouseClick(mw->Status().Back_Button(), Qt::LeftButton);
    QTRY_COMPARE(board->receivedFrames().last(), PPC_Write(120));
}

void tst_sweep_results::status_line_follows_the_connection() {
    mw->show();
    Status_Line &status = mw->Status();
    QCOMPARE(status.Current_State(), Status_Line::State::Not_Connected);
    QCOMPARE(status.State_Text(), QString("Not connected"));
    // Above the log, beside its title, clear of the version label.
    QVERIFY(status.geometry().bottom() < mw->ui_main->logbox_textedit->geometry().top());
    QVERIFY(!status.geometry().intersects(mw->ui_main->version_label->geometry()));
    QVERIFY(!status.geometry().intersects(mw->ui_main->logbox_label->geometry()));
    Connect(*mw, *board);
    QCOMPARE(status.Current_State(), Status_Line::State::Connected);
    QCOMPARE(status.State_Text(), QString("Connected: %1 · firmware 1.2.3").arg(board->portPath()));
    QCOMPARE(mw->ui_main->version_label->text(), QString("FW version 1.2.3"));
    const QString shot = qEnvironmentVariable("KOLVANE_MAIN_SCREENSHOT");
    if (!shot.isEmpty()) {
        QVERIFY(mw->grab().save(shot));
    }
    // Once the board answered a write, its measured round trip is shown.
    Type_Into(mw->ui_main->ppc_in_spinbox, QStringLiteral("17"));
    const QRegularExpression with_round_trip(
        QStringLiteral("^Connected: .* · firmware 1\\.2\\.3 · round trip \\d+\\.\\d ms$"));
    QTRY_VERIFY2(with_round_trip.match(status.State_Text()).hasMatch(),
                 qPrintable(status.State_Text()));
    // A lost board is waited for.
    board->hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(status.Current_State(), Status_Line::State::Waiting, 5000);
    QCOMPARE(status.State_Text(), QString("Waiting for the board on %1").arg(board->portPath()));
    QTest::mouseClick(mw->ui_main->disconnect_button, Qt::LeftButton);
    QCOMPARE(status.Current_State(), Status_Line::State::Not_Connected);
}

// Messages stand out from what they are painted on (4.5:1 at least), a text
// too long for its place is cut with its whole text in the tool tip, and a
// disconnect clears what was said of the connection.
void tst_sweep_results::status_line_is_legible() {
    mw->show();
    QVERIFY(QTest::qWaitForWindowExposed(mw.get()));
    Status_Line &status = mw->Status();
    QLabel *label = status.Message_Label();
    for (const QColor &colour : {QColor(Qt::darkGreen), QColor(Qt::red), QColor(Qt::black)}) {
        status.Say(QStringLiteral("WWWW MMMM"), colour);
        const QImage shot = label->grab().toImage();
        const QColor ground = shot.pixelColor(2, shot.height() / 2);
        double best = 1;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                best = std::max(best, Status_Line::Contrast(shot.pixelColor(x, y), ground));
            }
        }
        QVERIFY2(best >= 4.5, qPrintable(QString("%1: %2").arg(colour.name()).arg(best)));
    }
    const QString long_text = QStringLiteral("A message far longer than the room the status "
                                             "line has for it, which is cut where it is shown "
                                             "and read whole from the tool tip.");
    status.Say(long_text, Qt::red);
    QVERIFY(label->text() != long_text);
    QVERIFY(label->text().endsWith(QStringLiteral("…")));
    QCOMPARE(label->toolTip(), long_text);
    QCOMPARE(status.Message(), long_text);
    Connect(*mw, *board);
    status.Say(QStringLiteral("Sweep results: Ctrl+T"), Qt::darkGreen);
    QTest::mouseClick(mw->ui_main->disconnect_button, Qt::LeftButton);
    QTRY_COMPARE(status.Message(), QString());
}

// The command line gives the same context: in the CSV when asked, and in
// the JSON summary.
void tst_sweep_results::command_line_csv_context() {
    board->setAutoAnswer(true);
    const QString path = dir.filePath("cli.csv");
    const cli_run::Run_Result run =
        cli_run::Run({"sweep", "--port", board->portPath(), "--settle", "0", "--from", "250",
                      "--to", "252", "--full-scale", "12", "--csv", path, "--csv-context"});
    QCOMPARE(run.exit_code, 0);
    const Csv_File csv = Read_Csv(path);
    QCOMPARE(csv.lines.size(), 4);
    QCOMPARE(csv.lines.first(), CSV_HEADER);
    QCOMPARE(Vout_Of_Row(csv.lines.at(2)), QString("12.000"));
    QCOMPARE(csv.context.value("full_scale_v"), QString("12.000"));
    QCOMPARE(csv.context.value("port"), board->portPath());
    QCOMPARE(csv.context.value("firmware_version"), QString("1.2.3"));
    QCOMPARE(csv.context.value("ended"), QString("done"));
    QVERIFY(QDateTime::fromString(csv.context.value("end_utc"), Qt::ISODateWithMs).isValid());

    // To standard output: what is known at the start first, how it ended last.
    const cli_run::Run_Result out =
        cli_run::Run({"sweep", "--port", board->portPath(), "--settle", "0", "--from", "7", "--to",
                      "8", "--csv-context"});
    QCOMPARE(out.exit_code, 0);
    const QStringList lines = out.out.split('\n', Qt::SkipEmptyParts);
    const int header = lines.indexOf(CSV_HEADER);
    QVERIFY2(header > 0, qPrintable(out.out));
    QVERIFY(lines.mid(0, header).join('\n').contains("# start_utc: "));
    QVERIFY(!lines.mid(0, header).join('\n').contains("# ended: "));
    QCOMPARE(lines.mid(header + 1, 2).join('\n').count('#'), 0);
    QVERIFY(lines.mid(header + 3).contains("# ended: done"));
    QVERIFY(lines.last().startsWith("# summary: 2 codes answered in "));

    // Without the option the CSV keeps its shape, and no version is asked.
    board->clearReceived();
    const cli_run::Run_Result plain = cli_run::Run(
        {"sweep", "--port", board->portPath(), "--settle", "0", "--from", "250", "--to", "251"});
    QCOMPARE(plain.exit_code, 0);
    QVERIFY(plain.out.startsWith(CSV_HEADER + '\n'));
    QVERIFY(!plain.out.contains('#'));
    QCOMPARE(board->receivedFrames(), (QList<QByteArray>{PPC_Write(250), PPC_Write(251)}));
}

void tst_sweep_results::row_marks_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("ack");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("note");
    const int done = int(Sweep_Run::Outcome::Done);
    const int unexpected = int(Sweep_Run::Outcome::Unexpected);
    QTest::newRow("good") << 0 << true << 1 << done << 0 << "";
    QTest::newRow("no ACK") << 0 << true << 0 << done << int(Sweep_Record::No_Ack) << "no ACK";
    QTest::newRow("error") << 3 << false << 0 << done << int(Sweep_Record::Error) << "error 0x03";
    QTest::newRow("no answer") << 0 << false << 0 << done << int(Sweep_Record::No_Answer)
                               << "no answer";
    QTest::newRow("not trusted") << 0 << true << 1 << unexpected << int(Sweep_Record::Not_Trusted)
                                 << "not trusted";
}

// What the last row of a record is marked with, in colour and in words.
void tst_sweep_results::row_marks() {
    QFETCH(int, error);
    QFETCH(bool, answered);
    QFETCH(int, ack);
    QFETCH(int, outcome);
    QFETCH(int, flags);
    QFETCH(QString, note);
    Sweep_Record record;
    record.full_scale = 24;
    record.rows.append(Sweep_Run::Result{4, Response_Record{1, 1, 4, 4, 0}, 0, 1.0, true, false});
    Sweep_Run::Result last;
    last.code = 5;
    last.error = error;
    last.round_trip_ms = 2.0;
    // The sweep marks the rows from the code where answers may have shifted.
    last.trusted = !(flags & Sweep_Record::Not_Trusted);
    if (answered) {
        last.record = Response_Record{ack, 0, 5, 5, 0};
    }
    record.rows.append(last);
    record.outcome = Sweep_Run::Outcome(outcome);
    QCOMPARE(record.Row_Flags(0), 0);
    QCOMPARE(record.Row_Flags(1), flags);
    QCOMPARE(record.Row_Note(1), note);
    Sweep_Table_Model model;
    model.Set_Record(&record);
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(!model.index(0, 0).data(Qt::BackgroundRole).isValid());
    QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).isValid(), flags != 0);
    QCOMPARE(model.index(1, Sweep_Table_Model::Note).data().toString(),
             note.isEmpty() ? QString() : QString("\u26A0 ") + note);
    // Rows that come later are inserted, not reset.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    record.rows.append(Sweep_Run::Result{6, Response_Record{1, 0, 6, 6, 0}, 0, 1.0, true, false});
    model.Sync();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(reset.size(), 0);
}

// Two sweeps of one run are kept as they end; a fresh window lists both
// (newest first, filtered by what the user types) and opens them again with
// the rows they were kept with, byte for byte.
void tst_sweep_results::kept_sweeps_reopen_in_a_fresh_window() {
    QVERIFY(Connect_Window());
    QVERIFY(Set_Box(mw->ui_main->fs_vout_spinbox, "12"));
    QVERIFY(Sweep());
    QVERIFY(Set_Box(mw->ui_main->fs_vout_spinbox, "24"));
    QVERIFY(Sweep());
    // Each is written on a thread of its own as it ends.
    QTRY_COMPARE(Sweep_Store::Files().size(), 2);
    const QStringList kept = Sweep_Store::Files();
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(Read_Bytes(kept[i]), mw->Sweeps().At(i).CSV(true).toUtf8());
    }

    mw = std::make_unique<MainWindow_Form>();
    mw->show();
    Results_Window *results = mw->Show_Results();
    QListWidget &list = *results->Kept_List();
    // Listed once the files have been read, off the window's thread.
    QTRY_COMPARE(results->Kept_Listings_Shown(), 1);
    QCOMPARE(list.count(), 2);
    QVERIFY2(list.item(0)->text().contains(" ·  24.000 V") &&
                 list.item(0)->text().contains(board->portPath()),
             qPrintable(list.item(0)->text()));
    QVERIFY(list.item(1)->text().contains(" ·  12.000 V"));
    QTest::keyClicks(results->Kept_Filter(), "12.000");
    QCOMPARE(Visible_Items(list), 1);
    results->Kept_Filter()->clear();
    QCOMPARE(Visible_Items(list), 2);

    for (int i = 0; i < 2; ++i) {
        list.setCurrentRow(1 - i); // the older one first
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(mw->Sweeps().Count(), i + 1);
        QCOMPARE(mw->Sweeps().At(i).CSV(true).toUtf8(), Read_Bytes(kept[i]));
        QCOMPARE(mw->Sweeps().Origin(i), kept[i]);
    }
    QCOMPARE(results->Shown_Sweep(), 1);
    QCOMPARE(results->Model().rowCount(), 256);
    QCOMPARE(results->Plot_Points(0).size(), 256);
    QCOMPARE(results->Plot_Points(1).last().y(), 24.0);
    // Opened sweeps are not kept again, and not taken for this run's newest.
    QCOMPARE(Sweep_Store::Files(), kept);
    QVERIFY(mw->Sweeps().Last() == nullptr);

    // Today's sweep at 18 V against the earlier run's at 12 V: B − A of
    // VOUT1 is 6 V at full scale.
    QVERIFY(Connect_Window());
    QVERIFY(Set_Box(mw->ui_main->fs_vout_spinbox, "18"));
    QVERIFY(Sweep());
    QCOMPARE(mw->Sweeps().Count(), 3);
    // Kept as well, and listed with the others once it is.
    QTRY_COMPARE(list.count(), 3);
    QCOMPARE(Sweep_Store::Files().size(), 3);
    results->Set_Compare(0, 2, QStringLiteral("vout1_v"));
    QVERIFY(results->Compare_Shown());
    const QVector<QPointF> difference = results->Difference_Points();
    QCOMPARE(difference.size(), 256);
    QCOMPARE(difference.at(251), QPointF(251, 6.0));
    // The README's picture of it, when asked for.
    const QString shot = qEnvironmentVariable("KOLVANE_COMPARE_SCREENSHOT");
    if (!shot.isEmpty()) {
        results->resize(1280, 900);
        QVERIFY(results->grab().save(shot));
    }
}

// A data folder that cannot take the record: one red line, and the window
// goes on sweeping.
void tst_sweep_results::sweep_not_kept_is_one_red_line() {
    QVERIFY(QDir().mkpath(QFileInfo(Sweep_Store::Folder()).path()));
    QFile blocker(Sweep_Store::Folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("a file, not a folder") > 0);
    blocker.close();
    QVERIFY(Connect_Window());
    QVERIFY(Sweep());
    const QString said =
        "Sweep not kept: " + Sweep_Store::Folder() + ": the folder cannot be created";
    QTRY_COMPARE(Count_Messages(*mw, said), 1);
    for (const Log_Line &line : Log_Lines(*mw)) {
        if (Message(line.text) == said) {
            QCOMPARE(line.colour, QColor(Qt::red));
        }
    }
    QVERIFY(Sweep());
    QTRY_COMPARE(Count_Messages(*mw, said), 2);
    QCOMPARE(mw->Sweeps().Count(), 2);
    QCOMPARE(Read_Bytes(Sweep_Store::Folder()), QByteArray("a file, not a folder"));
}

// The window closed at once as a sweep ends: the sweep, being kept on a
// thread of its own, is whole on disk before the window is gone; a closing
// window lets such work end (here one that takes 300 ms) before it goes.
void tst_sweep_results::window_closed_as_a_sweep_ends_keeps_it() {
    QVERIFY(Connect_Window());
    connect(&mw->Sweeps(), &Sweep_History::sweep_finished, this,
            [this] { QTimer::singleShot(0, this, [this] { mw.reset(); }); });
    QTest::mouseClick(mw->ui_main->sweep_button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !mw; }, 20000));
    const QStringList kept = Sweep_Store::Files();
    QCOMPARE(kept.size(), 1);
    // Whole: every code's row, up to the last.
    const QList<QByteArray> lines = Read_Bytes(kept.first()).trimmed().split('\n');
    QVERIFY(lines.last().startsWith("255,"));
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const QByteArray &line) { return !line.startsWith('#'); }),
             1 + 256);

    mw = std::make_unique<MainWindow_Form>();
    std::atomic<bool> ended{false};
    Run_In_Background<bool>(
        mw.get(), QStringLiteral("slow-work"),
        [&ended] {
            QThread::msleep(300);
            ended = true;
            return true;
        },
        [](bool) {});
    QElapsedTimer closing;
    closing.start();
    mw.reset();
    QVERIFY(ended);
    QVERIFY(closing.elapsed() >= 200);
}

// kolvane-ppc's CSV, with and without its context, opens beside the sweeps
// of the window, also when dropped on it; a file that is no sweep record is
// refused with its line named, and the window stays.
void tst_sweep_results::sweep_files_open_as_overlays() {
    board->setAutoAnswer(true);
    const QString context = dir.filePath("context.csv");
    const QString plain = dir.filePath("plain.csv");
    for (const QString &path : {context, plain}) {
        QStringList arguments{
            "sweep", "--port", board->portPath(), "--settle", "0", "--from", "100", "--to", "140",
            "--csv", path,     "--full-scale",    "7.5"};
        if (path == context) {
            arguments << "--csv-context";
        }
        QCOMPARE(cli_run::Run(arguments).exit_code, 0);
    }
    const QString bad = dir.filePath("bad.csv");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Read_Bytes(plain).replace("\n101,", "\n1O1,"));
    file.close();

    mw->show();
    Results_Window *results = mw->Show_Results();
    QVERIFY(results->Open_Files({context}));
    QCOMPARE(mw->Sweeps().At(0).CSV(true).toUtf8(), Read_Bytes(context));
    QCOMPARE(mw->Sweeps().At(0).port, board->portPath());
    QCOMPARE(results->Note(), "Opened " + context + " as sweep #1.");

    QVERIFY(!results->Open_Files({bad}));
    QCOMPARE(results->Note(),
             "Not opened: " + bad + ": line 3: code \"1O1\" is no whole number from 0 to 255");
    QCOMPARE(mw->Sweeps().Count(), 1);
    QVERIFY(results->isVisible());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(plain)});
    const QPoint middle = results->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(results, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(results, &drop);
    QCOMPARE(mw->Sweeps().Count(), 2);
    QCOMPARE(mw->Sweeps().At(1).CSV(false).toUtf8(), Read_Bytes(plain));
    QCOMPARE(mw->Sweeps().At(1).full_scale, 7.5);
    QCOMPARE(results->Plot_Points(1), results->Plot_Points(0));
}

// kolvane-ppc compare: a sweep against itself is equal; against one at
// another full scale it differs from the first code past the tolerance; a
// file that is no sweep record is refused with its line named.
void tst_sweep_results::command_line_compare() {
    board->setAutoAnswer(true);
    const QString a = dir.filePath("a.csv");
    const QString b = dir.filePath("b.csv");
    for (const auto &[path, fs] : {std::pair<QString, QString>{a, "24"}, {b, "12"}}) {
        QCOMPARE(cli_run::Run({"sweep", "--port", board->portPath(), "--settle", "0", "--to", "20",
                               "--csv", path, "--csv-context", "--full-scale", fs})
                     .exit_code,
                 0);
    }
    const cli_run::Run_Result same = cli_run::Run({"compare", a, a});
    QCOMPARE(same.exit_code, 0);
    QVERIFY2(same.err_lines.isEmpty(), qPrintable(same.err_lines.join('\n')));
    const QStringList lines = same.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.first(), QString("code,a,b,difference"));
    QCOMPARE(lines.at(21), QString("20,%1,%1,0.000").arg(PPC_Calculator::Compute_VOUT(24, 20)));

    const cli_run::Run_Result differ = cli_run::Run({"compare", a, b, "--tolerance", "0.01"});
    QCOMPARE(differ.exit_code, 1);
    QCOMPARE(differ.out.split('\n', Qt::SkipEmptyParts).at(1), QString("0,0.095,0.048,-0.047"));
    QCOMPARE(differ.err_lines, QStringList{"kolvane-ppc: compare: vout1_v differs first at code 0: "
                                           "0.095 in A, 0.048 in B (tolerance 0.010)"});
    // Half a volt apart first at code 10 (12 V / 252 x 11 = 0.524 V).
    const cli_run::Run_Result later =
        cli_run::Run({"compare", a, b, "--tolerance", "0.5", "--json"});
    QCOMPARE(later.exit_code, 1);
    QVERIFY2(later.err_lines.value(0).contains("differs first at code 10: 1.048 in A, 0.524 in B"),
             qPrintable(later.err_lines.join('\n')));
    QVERIFY(later.out.split('\n', Qt::SkipEmptyParts)
                .at(10)
                .startsWith(
                    R"({"command":"compare","code":10,"column":"vout1_v","a":1.048,"b":0.524)"));
    const cli_run::Run_Result acks = cli_run::Run({"compare", a, b, "--column", "ack"});
    QCOMPARE(acks.exit_code, 0);

    const int cut_line = Read_Bytes(b).count('\n') + 1;
    QFile file(b);
    QVERIFY(file.open(QIODevice::Append));
    file.write("21,1.048,1,0,21,5,21\n");
    file.close();
    const cli_run::Run_Result refused = cli_run::Run({"compare", a, b});
    QCOMPARE(refused.exit_code, 2);
    QCOMPARE(refused.err_lines,
             QStringList{QStringLiteral("kolvane-ppc: compare: %1: line %2: 9 fields expected, "
                                        "found 7")
                             .arg(b)
                             .arg(cut_line)});
    QVERIFY(refused.out.isEmpty());
}

// kolvane-ppc sweep --csv-form semicolon writes ";" and ",", to a file with
// its context and to standard output, and the record reads back; plain is
// the default; a form it does not know is bad usage, as is one with --json.
void tst_sweep_results::command_line_csv_form() {
    board->setAutoAnswer(true);
    const QString path = dir.filePath("semicolon.csv");
    const QStringList sweep{"sweep", "--port", board->portPath(), "--settle", "0", "--from", "250",
                            "--to",  "252",    "--full-scale",    "12.5"};
    QCOMPARE(
        cli_run::Run(sweep + QStringList{"--csv", path, "--csv-context", "--csv-form", "semicolon"})
            .exit_code,
        0);
    const QString written = QString::fromUtf8(Read_Bytes(path));
    QVERIFY2(written.contains("\n# full_scale_v: 12,500\n") &&
                 written.contains("\ncode;vout1_v;ack;"),
             qPrintable(written));
    QVERIFY2(written.contains("\n252;12,500;1;"), qPrintable(written));
    QString error;
    const std::optional<Sweep_Record> read = Sweep_Record_Reader::Read_File(path, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->rows.size(), 3);
    QCOMPARE(read->full_scale, 12.5);
    QCOMPARE(read->CSV(true, Sweep_Record::Csv_Form::Semicolon), written);

    const cli_run::Run_Result out = cli_run::Run(sweep + QStringList{"--csv-form", "semicolon"});
    QCOMPARE(out.exit_code, 0);
    QVERIFY2(out.out.startsWith(QString(CSV_HEADER).replace(',', ';') + "\n250;12,450;"),
             qPrintable(out.out));
    const cli_run::Run_Result plain = cli_run::Run(sweep + QStringList{"--csv-form", "plain"});
    QCOMPARE(plain.exit_code, 0);
    QVERIFY2(plain.out.startsWith(CSV_HEADER + "\n250,12.450,"), qPrintable(plain.out));

    const cli_run::Run_Result unknown = cli_run::Run(sweep + QStringList{"--csv-form", "tab"});
    QCOMPARE(unknown.exit_code, 2);
    QCOMPARE(unknown.err_lines,
             QStringList{"kolvane-ppc: sweep: --csv-form \"tab\" is neither plain nor semicolon"});
    const cli_run::Run_Result json =
        cli_run::Run(sweep + QStringList{"--csv-form", "semicolon", "--json"});
    QCOMPARE(json.exit_code, 2);
}

QTEST_MAIN(tst_sweep_results)
#include "tst_sweep_results.moc"
