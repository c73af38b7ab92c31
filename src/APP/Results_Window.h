#pragma once

// The sweeps of this session, to see, compare and keep: a table of the
// chosen sweep's rows (filled as it runs), a plot of a chosen column against
// the code with the checked sweeps overlaid, each sweep's summary line, and
// exports of the chosen sweep (CSV with its context) and of the plot (PNG).
// A sweep that is no longer wanted can be removed (Delete, or the list's
// context menu). The sweeps kept from earlier runs are listed too (by date,
// port and full scale, with a filter), and any of them, or any sweep CSV the
// program wrote, opens beside this run's: from the list, with "Open
// sweep…", or dropped on the window. A file that is no sweep record is
// refused with the line at fault named. Two sweeps (A and B) compare code by
// code in a column: B − A is drawn as a line of its own and listed in the
// table's place. A cursor follows the mouse over the plot and reads every
// drawn line at the code nearest to it. The window opens within the screen
// it is on and scrolls where the screen is too small for its content.
//
// Rows that come in while a sweep runs are taken into the table at most once
// per refresh interval and into the plot at most once a second, so that the
// view costs the sweep next to nothing.

#include "Evaluation/Sweep_Store.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGraphicsLineItem;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTableView;
class Compare_Table_Model;
class Sweep_History;
class Sweep_Table_Model;

namespace QtCharts {
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
} // namespace QtCharts

class Results_Window : public QWidget {
    Q_OBJECT
public:
    static constexpr int REFRESH_MS = 250;
    static constexpr int LIVE_PLOT_MS = 1000;
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 700;

    explicit Results_Window(Sweep_History &history, QWidget *parent = nullptr);
    ~Results_Window() override;

    // Asks where to save (caption, file filters, suggested path in the
    // export folder, the filter chosen: in the first, out the one taken);
    // an empty answer cancels. Replaceable, so that exports run without a
    // person.
    std::function<QString(const QString &caption, const QString &filters, const QString &path,
                          QString *chosen_filter)>
        ask_file_name;
    // The file types the sweep export offers; the filter chosen picks the
    // form written.
    static const QString CSV_FILTER;
    static const QString SEMICOLON_CSV_FILTER;
    static const QString JSON_FILTER;
    // Asks which sweep files to open; replaceable like ask_file_name.
    std::function<QStringList()> ask_open_file_names;

    // Reads each file as a sweep record and adds it to the sweeps shown;
    // a file that is none gives one red line naming it and its line. false
    // when any was refused.
    bool Open_Files(const QStringList &paths);
    // The kept sweeps of the data folder, newest first, as listed (the
    // filter may hide some).
    QListWidget *Kept_List() const { return kept_list_; }
    QLineEdit *Kept_Filter() const { return kept_filter_; }
    // Lists the kept sweeps anew; the files are read on a thread of their
    // own and the list follows.
    void Refresh_Kept();
    // How many listings of the kept sweeps have been shown.
    int Kept_Listings_Shown() const { return kept_shown_; }

    // The sweep the table shows (-1 for none) and its choosing.
    int Shown_Sweep() const { return shown_; }
    void Show_Sweep(int index);
    // Removes the chosen sweep from the history (not a running one).
    void Remove_Shown_Sweep();
    // Whether a sweep is drawn in the plot.
    void Set_Plotted(int index, bool plotted);
    bool Plotted(int index) const;
    // The column plotted against the code (Sweep_Table_Model::Column).
    void Set_Plot_Column(int column);
    int Plot_Column() const;

    // Two sweeps compared code by code: B − A of a column (one of
    // Sweep_Compare::Columns()) as a line of its own in the plot, and in
    // the table's place code, A, B and the difference. Set_Compare chooses
    // and shows it.
    void Set_Compare(int a, int b, const QString &column);
    void Show_Compare(bool shown);
    bool Compare_Shown() const;
    // The plotted points of B − A; empty while the comparison is not shown.
    QVector<QPointF> Difference_Points() const;
    Compare_Table_Model &Compare_Model() const { return *compare_model_; }
    QTableView *Compare_Table() const { return compare_table_; }
    // What the cursor over the plot reads: the code nearest the mouse and
    // each drawn line's value there; empty while the mouse is off the plot.
    QString Cursor_Text() const;

    // The exports, written before they return (for scripts); the window's
    // buttons write the same bytes off its thread.
    bool Export_CSV(const QString &path, QString *failure) const;
    // The chosen sweep in the form of a filter (one of the three above;
    // another one by the path's suffix: .json JSON, else plain CSV).
    bool Export_Sweep(const QString &path, const QString &filter, QString *failure) const;
    bool Export_PNG(const QString &path, QString *failure) const;

    Sweep_Table_Model &Model() const { return *model_; }
    QTableView *Table() const { return table_; }
    QListWidget *Sweep_List() const { return list_; }
    QtCharts::QChartView *Plot() const { return plot_view_; }
    QAction *Remove_Action() const { return remove_action_; }
    // The plotted points of a sweep; empty when it is not plotted.
    QVector<QPointF> Plot_Points(int index) const;
    // The last line the window gave about an export.
    QString Note() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Take_Drag(QDropEvent *event);
    void Filter_Kept();
    void Show_Kept(const QVector<Sweep_Store::Entry> &entries);
    void Ask_Open();
    void Sweep_Added(int index);
    void Row_Added(int index);
    void Sweep_Finished(int index);
    void Sweep_Removed(int index);
    void Refresh();
    void Redraw_Series(int index);
    void Fit_Axes();
    void Show_Details();
    void Item_Changed(QListWidgetItem *item);
    void Ask_Export_CSV();
    void Ask_Export_PNG();
    // The bytes of an export; empty with failure set when there are none.
    QByteArray Sweep_Bytes(const QString &path, const QString &filter, QString *failure) const;
    QByteArray Plot_Bytes(const QString &path, QString *failure) const;
    // Writes bytes off this thread, then says done (or why not).
    void Export_In_Background(const QString &path, QByteArray bytes, const QString &done);
    void Say(const QString &line, bool failure);
    // Whether sweep index takes part in the comparison shown.
    bool Compared(int index) const;
    // Lists the sweeps to compare, keeping the choices (removed: the index
    // of a sweep just removed, or -1).
    void Fill_Compare_Choices(int removed);
    void Update_Compare();
    // The cursor at a point of the chart view's viewport.
    void Move_Cursor(const QPoint &at);
    QString Item_Text(int index) const;
    QString Series_Name(int index) const;

    Sweep_History &history_;
    Sweep_Table_Model *model_ = nullptr;
    QListWidget *list_ = nullptr;
    QListWidget *kept_list_ = nullptr;
    QLineEdit *kept_filter_ = nullptr;
    int kept_listings_ = 0; // asked for
    int kept_shown_ = 0;
    QLabel *details_ = nullptr;
    QLabel *note_ = nullptr;
    QTableView *table_ = nullptr;
    QTableView *compare_table_ = nullptr;
    QStackedWidget *tables_ = nullptr;
    QLabel *table_label_ = nullptr;
    Compare_Table_Model *compare_model_ = nullptr;
    QComboBox *compare_a_ = nullptr;
    QComboBox *compare_b_ = nullptr;
    QComboBox *compare_column_ = nullptr;
    QCheckBox *compare_box_ = nullptr;
    QLabel *cursor_label_ = nullptr;
    QGraphicsLineItem *cursor_line_ = nullptr;
    // B − A; null while the comparison is not shown.
    QtCharts::QLineSeries *difference_ = nullptr;
    QComboBox *column_box_ = nullptr;
    QPushButton *csv_button_ = nullptr;
    QPushButton *png_button_ = nullptr;
    QAction *remove_action_ = nullptr;
    QtCharts::QChart *chart_ = nullptr;
    QtCharts::QChartView *plot_view_ = nullptr;
    QtCharts::QValueAxis *axis_x_ = nullptr;
    QtCharts::QValueAxis *axis_y_ = nullptr;
    // One per sweep of the history; null while it is not plotted.
    QVector<QtCharts::QLineSeries *> series_;
    // Sweeps with rows not yet taken into the view.
    QVector<bool> pending_;
    QTimer refresh_;
    // Since the plot of the running sweep was last drawn.
    QElapsedTimer live_plot_;
    int shown_ = -1;
};
