// The sweep results window on its own, fed by real sweeps of a fake board:
// it opens within small and scaled screens, Tab leaves its table, a sweep
// can be removed, a sweep of one code is drawn, an export to what is no
// regular file is refused at once, and its dialogs start in the export folder.
// Two sweeps compare code by code, and the cursor reads every line at a code.

#include "APP/Compare_Table_Model.h"
#include "Evaluation/Background_Task.h"
#include "APP/Export_Folder.h"
#include "APP/GUI_Lib/Screen_Fit.h"
#include "APP/Results_Window.h"
#include "APP/Sweep_Table_Model.h"
#include "Evaluation/PPC_Calculator.h"
#include "Evaluation/Sweep_Compare.h"
#include "Evaluation/Sweep_History.h"
#include "Evaluation/Sweep_Run.h"
#include "Session_Fixture.h"
#include "Temporary_Home.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace QtCharts;

namespace {
const QColor FOCUS_COLOUR(255, 140, 0);

// The colour of the view's left border, half way down.
QColor Border_Colour(QWidget *view) {
    const QImage image = view->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}
} // namespace

class tst_results_window : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opens_within_the_screen_data();
    void opens_within_the_screen();
    void tab_leaves_the_table_and_focus_shows();
    void sweeps_are_removed();
    void sweep_of_one_code_is_a_point();
    void export_to_a_fifo_is_refused_at_once_data();
    void export_to_a_fifo_is_refused_at_once();
    void export_folder_data();
    void export_folder();
    void export_dialogs_start_in_the_export_folder();
    void export_filter_picks_the_form_data();
    void export_filter_picks_the_form();
    void two_sweeps_compare_code_by_code_data();
    void two_sweeps_compare_code_by_code();
    void cursor_reads_every_line_at_a_code();

private:
    bool Run_Sweep(int first, int last);
    QPushButton *Button(const char *name) const;

    Session_Fixture link;
    std::unique_ptr<Sweep_Run> sweep;
    std::unique_ptr<Sweep_History> history;
    std::unique_ptr<Results_Window> window;
    QTemporaryDir dir;
    // The full scale the next sweep runs at.
    double fs = 24;
};

void tst_results_window::init() {
    fs = 24;
    QVERIFY(dir.isValid());
    QVERIFY(link.Set_Up());
    QVERIFY(link.Open());
    sweep = std::make_unique<Sweep_Run>(*link.session);
    history = std::make_unique<Sweep_History>(*sweep, [this] {
        return Sweep_History::Context{fs, link.board->portPath(), QStringLiteral("1.2.3")};
    });
    window = std::make_unique<Results_Window>(*history);
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"))
        .remove(Export_Folder::SETTINGS_KEY);
}

void tst_results_window::cleanup() {
    window.reset();
    history.reset();
    sweep.reset();
    link.Tear_Down();
}

bool tst_results_window::Run_Sweep(int first, int last) {
    QSignalSpy finished(history.get(), &Sweep_History::sweep_finished);
    sweep->Set_Range(first, last);
    sweep->Start();
    return (!finished.isEmpty() || finished.wait(10000)) &&
           sweep->outcome() == Sweep_Run::Outcome::Done;
}

QPushButton *tst_results_window::Button(const char *name) const {
    return window->findChild<QPushButton *>(QLatin1String(name));
}

void tst_results_window::opens_within_the_screen_data() {
    QTest::addColumn<QRect>("available");
    // An invalid area: the window as it opens on the test's own screen.
    QTest::newRow("the screen it opens on") << QRect();
    QTest::newRow("1024 by 768, panel at the bottom") << QRect(0, 0, 1024, 728);
    QTest::newRow("1366 by 768, panel at the top") << QRect(0, 32, 1366, 736);
    QTest::newRow("1600 by 1000 at 150 %") << QRect(0, 0, 1066, 666);
    QTest::newRow("800 by 600 at 150 %") << QRect(0, 0, 533, 400);
}

// The whole frame lies within the screen's available area, before the
// platform has had a say; shown, every part of the window can be reached in
// it, and on the test's own screen (800 by 600) nothing needs scrolling.
void tst_results_window::opens_within_the_screen() {
    QFETCH(QRect, available);
    const bool own_screen = !available.isValid();
    if (own_screen) {
        available = QGuiApplication::primaryScreen()->availableGeometry();
    } else {
        // As the window is before it is fitted to a screen.
        window->resize(Results_Window::DEFAULT_WIDTH, Results_Window::DEFAULT_HEIGHT);
        Screen_Fit::Bound(window.get(), available);
    }
    const QRect frame = window->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
    QVERIFY(window->width() * 10 >= available.width() * 9);
    QVERIFY(window->height() * 10 >= available.height() * 8);
    // The platform would fit the window to its own screen, which is not the
    // one the other areas describe.
    if (!own_screen) {
        return;
    }

    QVERIFY(Run_Sweep(0, 3));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(available.contains(window->frameGeometry()));
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("Results_Scroll"));
    QVERIFY(scroll);
    // The content takes the room the window has, once laid out.
    QTRY_COMPARE(scroll->widget()->size(), scroll->viewport()->size());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QList<QWidget *> parts = {window->Sweep_List(), window->Table(), window->Plot()};
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        parts << button;
    }
    for (QWidget *part : parts) {
        const QRect shown(part->mapTo(window.get(), QPoint(0, 0)), part->size());
        QVERIFY2(window->rect().contains(shown), qPrintable(part->objectName()));
    }
    // The table shows rows enough to read, and scrolls to its last column.
    QTableView *table = window->Table();
    QVERIFY(table->height() > 4 * table->verticalHeader()->defaultSectionSize());
    table->scrollTo(window->Model().index(0, Sweep_Table_Model::Note));
    const int note_at = table->horizontalHeader()->sectionViewportPosition(Sweep_Table_Model::Note);
    QVERIFY(note_at >= 0 && note_at < table->viewport()->width());
}

// Tab and Backtab leave the table (its cells are for the arrows), and the
// view that has the keyboard shows it by its frame.
void tst_results_window::tab_leaves_the_table_and_focus_shows() {
    QVERIFY(Run_Sweep(0, 4));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTableView *table = window->Table();
    table->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(table->hasFocus());
    table->setCurrentIndex(window->Model().index(0, 0));
    QCOMPARE(Border_Colour(table), FOCUS_COLOUR);
    QVERIFY(Border_Colour(window->Plot()) != FOCUS_COLOUR);

    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(),
             window->findChild<QComboBox *>(QStringLiteral("Plot_Column")));
    QVERIFY(Border_Colour(table) != FOCUS_COLOUR);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->Sweep_List());

    window->Plot()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(window->Plot()->hasFocus());
    QCOMPARE(Border_Colour(window->Plot()), FOCUS_COLOUR);
}

// Delete on the list, or its context menu's action, removes the chosen
// sweep; another is shown in its place, and with none left the empty view.
// A running sweep is kept.
void tst_results_window::sweeps_are_removed() {
    QVERIFY(Run_Sweep(0, 2));
    QVERIFY(Run_Sweep(10, 12));
    QVERIFY(Run_Sweep(20, 22));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QListWidget *list = window->Sweep_List();
    QCOMPARE(list->count(), 3);
    QAction *remove = window->Remove_Action();
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(list->actions().contains(remove));
    QCOMPARE(remove->text(), QStringLiteral("Remove sweep"));
    QChart *chart = window->Plot()->chart();
    QCOMPARE(chart->series().size(), 3);

    // The middle one, by key: the last moves up and is shown.
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    window->Show_Sweep(1);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(history->Count(), 2);
    QCOMPARE(list->count(), 2);
    QCOMPARE(window->Shown_Sweep(), 1);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(window->Model().Record(), &history->At(1));
    QCOMPARE(window->Model().index(0, Sweep_Table_Model::Code).data().toInt(), 20);
    QVERIFY(list->item(1)->text().startsWith(QStringLiteral("#2 ")));
    QCOMPARE(chart->series().size(), 2);
    QCOMPARE(window->Plot_Points(0).first().x(), 0.0);
    QCOMPARE(window->Plot_Points(1).first().x(), 20.0);

    // The last one, from the menu: the one before it is shown.
    remove->trigger();
    QCOMPARE(history->Count(), 1);
    QCOMPARE(window->Shown_Sweep(), 0);
    QCOMPARE(window->Model().index(0, Sweep_Table_Model::Code).data().toInt(), 0);
    QCOMPARE(chart->series().size(), 1);

    // A running sweep stays.
    link.board->setAutoAnswer(false);
    sweep->Set_Range(30, 31);
    sweep->Start();
    QCOMPARE(history->Count(), 2);
    QCOMPARE(window->Shown_Sweep(), 1);
    remove->trigger();
    QCOMPARE(history->Count(), 2);
    QVERIFY2(window->Note().contains(QStringLiteral("still running")), qPrintable(window->Note()));
    QSignalSpy finished(history.get(), &Sweep_History::sweep_finished);
    sweep->Stop();
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
    remove->trigger();
    remove->trigger();
    QCOMPARE(history->Count(), 0);
    QCOMPARE(list->count(), 0);
    QCOMPARE(window->Shown_Sweep(), -1);
    QCOMPARE(window->Model().rowCount(), 0);
    QVERIFY(chart->series().isEmpty());
    QVERIFY(!Button("Export_CSV_Button")->isEnabled());
    QVERIFY(!Button("Export_PNG_Button")->isEnabled());
}

// A line needs two points: the one point of a one-code sweep is drawn as a dot.
void tst_results_window::sweep_of_one_code_is_a_point() {
    QVERIFY(Run_Sweep(200, 200));
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->Plot_Points(0).size(), 1);
    QCOMPARE(window->Plot_Points(0).first().x(), 200.0);
    QChart *chart = window->Plot()->chart();
    QCOMPARE(chart->series().size(), 1);
    auto *series = qobject_cast<QLineSeries *>(chart->series().first());
    QVERIFY(series);
    QVERIFY(series->pointsVisible());

    // Inside the plot area (not the legend), the series' colour shows.
    QTRY_VERIFY(!chart->plotArea().isEmpty());
    const QRect area =
        window->Plot()->mapFromScene(chart->mapToScene(chart->plotArea())).boundingRect();
    const QImage image = window->Plot()->grab(area).toImage();
    const QColor colour = series->color();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            inked += qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) +
                                 qAbs(pixel.blue() - colour.blue()) <
                             60
                         ? 1
                         : 0;
        }
    }
    QVERIFY2(inked >= 4, qPrintable(QString::number(inked)));
}

void tst_results_window::export_to_a_fifo_is_refused_at_once_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("CSV") << "Export_CSV_Button";
    QTest::newRow("PNG") << "Export_PNG_Button";
}

// Opening a FIFO for writing waits for a reader: the export refuses it
// without opening it, at once, and says so.
void tst_results_window::export_to_a_fifo_is_refused_at_once() {
    QFETCH(QString, button);
    QVERIFY(Run_Sweep(0, 3));
    const QString fifo = dir.filePath(QStringLiteral("pipe-") + button);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    window->ask_file_name = [&](const QString &, const QString &, const QString &, QString *) {
        return fifo;
    };
    QElapsedTimer took;
    took.start();
    Button(qPrintable(button))->click();
    QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
    QTRY_COMPARE(window->Note(), QStringLiteral("Export failed: %1: not a regular file").arg(fifo));
    QString failure;
    const bool written = button == QLatin1String("Export_CSV_Button")
                             ? window->Export_CSV(fifo, &failure)
                             : window->Export_PNG(fifo, &failure);
    QVERIFY(!written);
    QCOMPARE(failure, fifo + QStringLiteral(": not a regular file"));
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

void tst_results_window::export_folder_data() {
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("documents");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing remembered") << "" << true << "documents";
    QTest::newRow("nothing remembered, no documents folder") << "" << false << "home";
    QTest::newRow("folder last used") << "kept" << true << "kept";
    QTest::newRow("folder last used is gone") << "gone" << true << "documents";
    QTest::newRow("folder last used is gone, no documents folder") << "gone" << false << "home";
}

// An export dialog starts in the folder last saved to while it exists, else
// in the documents folder, else at home; the folder is kept in the settings.
void tst_results_window::export_folder() {
    QFETCH(QString, remembered);
    QFETCH(bool, documents);
    QFETCH(QString, expected);
    const QString documents_folder = QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents_folder);
    if (documents) {
        QVERIFY(QDir().mkpath(documents_folder));
    } else {
        QVERIFY(QDir(documents_folder).removeRecursively());
    }
    const QString used = dir.filePath(QStringLiteral("exports ") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(used));
    if (!remembered.isEmpty()) {
        Export_Folder::Remember(QDir(used).filePath(QStringLiteral("sweep.csv")));
        QCOMPARE(QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"))
                     .value(QStringLiteral("export/last_folder"))
                     .toString(),
                 used);
    }
    if (remembered == QLatin1String("gone")) {
        QVERIFY(QDir(used).removeRecursively());
    }
    const QString folder = expected == QLatin1String("documents") ? documents_folder
                           : expected == QLatin1String("home")    ? QDir::homePath()
                                                                  : used;
    QCOMPARE(Export_Folder::Folder(), folder);
    QCOMPARE(Export_Folder::Start_Path(QStringLiteral("sweep-1.csv")),
             QDir(folder).filePath(QStringLiteral("sweep-1.csv")));
}

// The window's two dialogs start there, and an export keeps its folder for
// the next one.
void tst_results_window::export_dialogs_start_in_the_export_folder() {
    const QString documents_folder = QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents_folder));
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    QVERIFY(Run_Sweep(0, 3));
    QStringList suggested;
    window->ask_file_name = [&](const QString &, const QString &, const QString &path, QString *) {
        suggested << path;
        return QDir(chosen).filePath(QFileInfo(path).fileName());
    };
    // Each file is written off the window's thread; the folder is the one
    // last used once the export has been written.
    Button("Export_CSV_Button")->click();
    QTRY_VERIFY(window->Note().startsWith(QStringLiteral("Sweep #1 exported to")));
    Button("Export_PNG_Button")->click();
    QTRY_VERIFY(window->Note().startsWith(QStringLiteral("Plot saved to")));
    QCOMPARE(suggested, QStringList({QDir(documents_folder).filePath(QStringLiteral("sweep-1.csv")),
                                     QDir(chosen).filePath(QStringLiteral("sweep-plot.png"))}));
    QVERIFY(QFileInfo(QDir(chosen).filePath(QStringLiteral("sweep-1.csv"))).isFile());
    QVERIFY(QFileInfo(QDir(chosen).filePath(QStringLiteral("sweep-plot.png"))).isFile());
}

void tst_results_window::export_filter_picks_the_form_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("form"); // -1: JSON
    QTest::newRow("plain CSV") << "CSV (*.csv)"
                               << "sweep.csv" << int(Sweep_Record::Csv_Form::Plain);
    QTest::newRow("CSV for comma-decimal spreadsheets")
        << "CSV for comma-decimal spreadsheets (*.csv)"
        << "sweep.csv" << int(Sweep_Record::Csv_Form::Semicolon);
    QTest::newRow("JSON") << "JSON (*.json)"
                          << "sweep.json" << -1;
}

// The export dialog offers the three forms, the plain CSV first and chosen;
// the one taken is the one written, with the sweep's context.
void tst_results_window::export_filter_picks_the_form() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(int, form);
    fs = 12.345;
    QVERIFY(Run_Sweep(0, 9));
    const QString path = dir.filePath(QStringLiteral("%1 %2").arg(QTest::currentDataTag(), name));
    QString offered;
    QString preset;
    window->ask_file_name = [&](const QString &, const QString &filters, const QString &,
                                QString *chosen) {
        offered = filters;
        preset = *chosen;
        *chosen = filter;
        return path;
    };
    Button("Export_CSV_Button")->click();
    QCOMPARE(offered, QStringLiteral("CSV (*.csv);;CSV for comma-decimal spreadsheets (*.csv);;"
                                     "JSON (*.json)"));
    QCOMPARE(preset, QStringLiteral("CSV (*.csv)"));
    QTRY_COMPARE(window->Note(), QStringLiteral("Sweep #1 exported to %1").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const Sweep_Record &record = history->At(0);
    QCOMPARE(written, form < 0 ? record.JSON().toUtf8()
                               : record.CSV(true, Sweep_Record::Csv_Form(form)).toUtf8());
    QVERIFY(written.contains(form == int(Sweep_Record::Csv_Form::Semicolon) ? "12,345" : "12.345"));
}

void tst_results_window::two_sweeps_compare_code_by_code_data() {
    QTest::addColumn<QString>("column");
    QTest::newRow("VOUT1") << "vout1_v";
    QTest::newRow("round trip") << "round_trip_ms";
    QTest::newRow("manual data") << "manual_data";
}

// Sweeps at 24 V and 12 V chosen as A and B, by the window's own boxes: the
// plot gets B − A as a line of its own, the table the code, A, B and the
// difference, all as Sweep_Compare gives them; the Tab key reaches every
// choice. Turned off, the line goes and the sweep's rows come back.
void tst_results_window::two_sweeps_compare_code_by_code() {
    QFETCH(QString, column);
    QVERIFY(Run_Sweep(0, 20));
    fs = 12;
    QVERIFY(Run_Sweep(5, 30));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *a = window->findChild<QComboBox *>(QStringLiteral("Compare_A"));
    auto *b = window->findChild<QComboBox *>(QStringLiteral("Compare_B"));
    auto *columns = window->findChild<QComboBox *>(QStringLiteral("Compare_Column"));
    auto *shown = window->findChild<QCheckBox *>(QStringLiteral("Compare_Shown"));
    QVERIFY(a && b && columns && shown);
    QCOMPARE(a->count(), 2);
    QCOMPARE(a->currentIndex(), 0);
    QCOMPARE(b->currentIndex(), 1);

    Button("Export_PNG_Button")->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(Button("Export_PNG_Button")->hasFocus());
    for (QWidget *choice : {static_cast<QWidget *>(a), static_cast<QWidget *>(b),
                            static_cast<QWidget *>(columns), static_cast<QWidget *>(shown)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), choice);
        QVERIFY(!choice->accessibleName().isEmpty());
    }
    columns->setCurrentText(column);
    QCOMPARE(columns->currentText(), column);
    QTest::keyClick(shown, Qt::Key_Space);
    QVERIFY(window->Compare_Shown());

    const QVector<Sweep_Compare::Row> rows =
        Sweep_Compare::Compare(history->At(0), history->At(1), column);
    QCOMPARE(rows.size(), 31);
    QVector<QPointF> expected;
    for (const Sweep_Compare::Row &row : rows) {
        if (row.Difference()) {
            expected.append(QPointF(row.code, *row.Difference()));
        }
    }
    // Codes 5 to 20 are in both sweeps.
    QCOMPARE(expected.size(), 16);
    QCOMPARE(window->Difference_Points(), expected);
    if (column == QLatin1String("vout1_v")) {
        QCOMPARE(expected.last().y(), PPC_Calculator::Compute_VOUT(12, 20).toDouble() -
                                          PPC_Calculator::Compute_VOUT(24, 20).toDouble());
    }
    QChart *chart = window->Plot()->chart();
    QCOMPARE(chart->series().size(), 3);
    QCOMPARE(chart->series().last()->name(), QStringLiteral("B − A ") + column);

    QTableView *table = window->Compare_Table();
    QVERIFY(table->isVisible());
    QVERIFY(!window->Table()->isVisible());
    const QAbstractItemModel &model = *table->model();
    QCOMPARE(model.rowCount(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList shown_row = {
            model.index(i, Compare_Table_Model::Code).data().toString(),
            model.index(i, Compare_Table_Model::A).data().toString(),
            model.index(i, Compare_Table_Model::B).data().toString(),
            model.index(i, Compare_Table_Model::Difference).data().toString()};
        QCOMPARE(shown_row,
                 (QStringList{QString::number(rows[i].code), Sweep_Compare::Text(rows[i].a, column),
                              Sweep_Compare::Text(rows[i].b, column),
                              Sweep_Compare::Text(rows[i].Difference(), column)}));
    }
    QCOMPARE(model.index(0, Compare_Table_Model::B).data().toString(), QString());

    // B and A the other way round: the difference changes sign.
    a->setCurrentIndex(1);
    b->setCurrentIndex(0);
    QCOMPARE(window->Difference_Points().first().y(), -expected.first().y());

    QTest::keyClick(shown, Qt::Key_Space);
    QVERIFY(!window->Compare_Shown());
    QVERIFY(window->Difference_Points().isEmpty());
    QCOMPARE(chart->series().size(), 2);
    QVERIFY(window->Table()->isVisible());
}

// The mouse over the plot at a code, or a little beside it: the cursor
// names the code and each line's value there, the difference's too; off
// the plot it says nothing.
void tst_results_window::cursor_reads_every_line_at_a_code() {
    QVERIFY(Run_Sweep(0, 30));
    fs = 12;
    QVERIFY(Run_Sweep(0, 30));
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->Set_Compare(0, 1, QStringLiteral("vout1_v"));
    QChartView *view = window->Plot();
    QChart *chart = view->chart();
    QTRY_VERIFY(!chart->plotArea().isEmpty());
    QCOMPARE(chart->series().size(), 3);
    auto *axis = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
    QVERIFY(axis);
    const double middle = (axis->min() + axis->max()) / 2;
    const auto move_to = [&](const QPoint &at) {
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
    };
    for (const double x : {0.0, 17.3, 29.6}) {
        const int code = qRound(x);
        move_to(view->mapFromScene(chart->mapToScene(chart->mapToPosition(QPointF(x, middle)))));
        const QString a = PPC_Calculator::Compute_VOUT(24, code);
        const QString b = PPC_Calculator::Compute_VOUT(12, code);
        const QString difference = Sweep_Compare::Text(b.toDouble() - a.toDouble(), "vout1_v");
        QCOMPARE(window->Cursor_Text(),
                 QStringLiteral("Code %1 — %2: %3; %4: %5; B − A vout1_v: %6")
                     .arg(code)
                     .arg(chart->series().at(0)->name(), a, chart->series().at(1)->name(), b,
                          difference));
    }
    move_to(QPoint(1, 1));
    QCOMPARE(window->Cursor_Text(), QString());
}

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The settings store and the documents folder follow HOME: set it first.
    Temporary_Home home;
    QApplication app(argc, argv);
    tst_results_window test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_results_window.moc"
