/*
 * Shows the sweeps held in a shared Sweep_History: a list of them, the chosen one's context and
 * rows in a table, a chart with one line per checked sweep against the code, a B − A comparison of
 * two sweeps, the sweeps kept from earlier runs, and CSV, JSON and PNG export. The history's
 * signals drive it, and series_, pending_, the list rows and the comparison choices are kept index
 * for index in step with the history. Rows that arrive during a sweep only mark pending_ and start
 * a single-shot timer; Refresh then syncs the table and redraws the plots. shown_ is the index of
 * the sweep in the table and details, -1 when none. Export bytes are made on the GUI thread and
 * written by File_Export.
 */
#include "APP/Results_Window.h"

#include "APP/Compare_Table_Model.h"
#include "APP/Export_Folder.h"
#include "APP/GUI_Lib/Screen_Fit.h"
#include "APP/Sweep_Table_Model.h"
#include "Evaluation/Sweep_History.h"
#include "Evaluation/Sweep_Record_Reader.h"
#include "Evaluation/Background_Task.h"
#include "Evaluation/Sweep_Store.h"
#include "Evaluation/File_Export.h"
#include "Evaluation/Whole_File.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QLineEdit>
#include <QMimeData>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

using namespace QtCharts;

namespace {
// Columns that make sense against the code.
const int PLOT_COLUMNS[] = {Sweep_Table_Model::Vout1,       Sweep_Table_Model::Round_Trip,
                            Sweep_Table_Model::Ack,         Sweep_Table_Model::Parity,
                            Sweep_Table_Model::Manual_Data, Sweep_Table_Model::Address,
                            Sweep_Table_Model::Auto_Crc,    Sweep_Table_Model::Error};

// The view that has the keyboard shows it by its frame, in the colour the
// other windows' boxes show it in.
QString Focus_Frame(const QString &name) {
    // %1 becomes the object name in both selectors, so the rule reaches only the widget of that
    // name, e.g. "#Sweep_Table{...}#Sweep_Table:focus{...}": grey at rest, orange while it has the
    // keyboard.
    return QStringLiteral("#%1{border: 2px solid rgb(190, 190, 190);}"
                          "#%1:focus{border: 2px solid rgb(255, 140, 0);}")
        .arg(name);
}
} // namespace

// Qt::Window makes it a top-level window of its own even though it has a parent, which still
// deletes it.
Results_Window::Results_Window(Sweep_History &history, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , history_(history) {
    setObjectName(QStringLiteral("Results_Window"));
    setWindowTitle(QStringLiteral("Sweep Results"));
    // Readable at 1366 x 768 with the task bar; smaller screens get less
    // (Screen_Fit::Bound below).
    resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
    // Every save dialog goes through this callable: Ask_Export_CSV passes chosen_filter to learn
    // which form was picked, Ask_Export_PNG passes null.
    ask_file_name = [this](const QString &caption, const QString &filters, const QString &path,
                           QString *chosen_filter) {
        return QFileDialog::getSaveFileName(this, caption, path, filters, chosen_filter);
    };
    // The open dialog starts in the export folder and offers the sweep CSV files first.
    ask_open_file_names = [this] {
        return QFileDialog::getOpenFileNames(
            this, QStringLiteral("Open sweep"), Export_Folder::Folder(),
            QStringLiteral("Sweep CSV files (*.csv);;All files (*)"));
    };
    // Without this the window gets no dragEnterEvent or dropEvent; both go to Take_Drag.
    setAcceptDrops(true);

    model_ = new Sweep_Table_Model(this);

    // --- Left: the sweeps, the chosen one's context ---
    auto *list_label = new QLabel(QStringLiteral("&Sweeps (checked ones are plotted)"), this);
    // Row i of this list is the history's sweep at index i, shown as #i+1; Sweep_Added and
    // Sweep_Removed keep that true.
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Sweep_List"));
    list_->setWordWrap(true);
    list_->setAlternatingRowColors(true);
    list_label->setBuddy(list_);
    list_label->setWordWrap(true);
    // Parented to the list with a widget-context shortcut, so Delete removes a sweep only while
    // the list has the keyboard, and the action shows in the list's context menu.
    remove_action_ = new QAction(QStringLiteral("Remove sweep"), list_);
    remove_action_->setObjectName(QStringLiteral("Remove_Sweep"));
    remove_action_->setShortcut(QKeySequence::Delete);
    remove_action_->setShortcutContext(Qt::WidgetShortcut);
    list_->addAction(remove_action_);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("Sweep_Details"));
    details_->setWordWrap(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The colours come from Flag_Colour, so the legend matches the marks of the table's rows.
    auto *legend = new QLabel(
        QStringLiteral("Marked rows: <span style='background:%1'>&nbsp;error&nbsp;</span> "
                       "<span style='background:%2'>&nbsp;no answer&nbsp;</span> "
                       "<span style='background:%3'>&nbsp;no ACK&nbsp;</span> "
                       "<span style='background:%4'>&nbsp;not trusted&nbsp;</span>")
            .arg(Sweep_Table_Model::Flag_Colour(Sweep_Record::Error).name(),
                 Sweep_Table_Model::Flag_Colour(Sweep_Record::No_Answer).name(),
                 Sweep_Table_Model::Flag_Colour(Sweep_Record::No_Ack).name(),
                 Sweep_Table_Model::Flag_Colour(Sweep_Record::Not_Trusted).name()),
        this);
    legend->setWordWrap(true);
    // The sweeps kept from earlier runs, to open beside this run's.
    auto *kept_label = new QLabel(QStringLiteral("&Kept sweeps (double-click to open):"), this);
    // Filter_Kept hides each kept row whose text lacks the trimmed filter, in any case.
    kept_filter_ = new QLineEdit(this);
    kept_filter_->setObjectName(QStringLiteral("Kept_Filter"));
    kept_filter_->setPlaceholderText(QStringLiteral("Filter by date, port or full scale"));
    kept_filter_->setClearButtonEnabled(true);
    kept_list_ = new QListWidget(this);
    kept_list_->setObjectName(QStringLiteral("Kept_List"));
    kept_list_->setAlternatingRowColors(true);
    kept_label->setBuddy(kept_list_);
    kept_label->setWordWrap(true);
    auto *open_button = new QPushButton(QStringLiteral("&Open sweep… (Ctrl+O)"), this);
    open_button->setObjectName(QStringLiteral("Open_Sweep_Button"));
    auto *left = new QWidget(this);
    auto *left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(list_label);
    left_layout->addWidget(list_, 3);
    left_layout->addWidget(details_, 2);
    left_layout->addWidget(legend);
    left_layout->addWidget(kept_label);
    left_layout->addWidget(kept_filter_);
    left_layout->addWidget(kept_list_, 2);
    left_layout->addWidget(open_button);

    // --- Right: the table above the plot ---
    const auto new_table = [this](const QString &name, QAbstractItemModel *model) {
        auto *table = new QTableView(this);
        table->setObjectName(name);
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Tab leaves the table for the next control; the arrows move in it.
        table->setTabKeyNavigation(false);
        table->setStyleSheet(Focus_Frame(name));
        table->verticalHeader()->setVisible(false);
        // One line of text plus 6 pixels a row.
        table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        table->horizontalHeader()->setStretchLastSection(true);
        return table;
    };
    table_ = new_table(QStringLiteral("Sweep_Table"), model_);
    // Every title whole; the note takes the rest.
    for (int column = 0; column < Sweep_Table_Model::Note; ++column) {
        // The title's width plus 18 pixels, at least 64: a title 30 pixels wide gets 64, one 80
        // wide gets 98. Only the columns before Note are set; Note stretches as the last one.
        const int title =
            fontMetrics().horizontalAdvance(Sweep_Table_Model::Column_Title(column)) + 18;
        table_->setColumnWidth(column, std::max(title, 64));
    }
    // The comparison's rows take the table's place while it is shown.
    compare_model_ = new Compare_Table_Model(this);
    compare_table_ = new_table(QStringLiteral("Compare_Table"), compare_model_);
    compare_table_->setAccessibleName(QStringLiteral("B minus A code by code"));
    // Each column from A on is as wide as 24 zero digits.
    for (int column = Compare_Table_Model::A; column < Compare_Table_Model::COLUMNS; ++column) {
        compare_table_->setColumnWidth(column,
                                       fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
    }
    // The stack holds table_ and compare_table_; Update_Compare chooses which one is seen.
    tables_ = new QStackedWidget(this);
    tables_->addWidget(table_);
    tables_->addWidget(compare_table_);
    table_label_ = new QLabel(this);
    table_label_->setWordWrap(true);

    column_box_ = new QComboBox(this);
    column_box_->setObjectName(QStringLiteral("Plot_Column"));
    // Each item carries its model column as data: Plot_Column reads it back and Set_Plot_Column
    // finds an item by it.
    for (int column : PLOT_COLUMNS) {
        column_box_->addItem(Sweep_Table_Model::Column_Title(column), column);
    }
    auto *column_label = new QLabel(QStringLiteral("&Plot against code:"), this);
    column_label->setBuddy(column_box_);
    csv_button_ = new QPushButton(QStringLiteral("&Export… (Ctrl+S)"), this);
    csv_button_->setObjectName(QStringLiteral("Export_CSV_Button"));
    png_button_ = new QPushButton(QStringLiteral("Save plot as P&NG… (Ctrl+Shift+S)"), this);
    png_button_->setObjectName(QStringLiteral("Export_PNG_Button"));

    // Two sweeps compared code by code: B − A in the plot and the table.
    compare_a_ = new QComboBox(this);
    compare_a_->setObjectName(QStringLiteral("Compare_A"));
    compare_a_->setAccessibleName(QStringLiteral("Sweep A of the comparison"));
    compare_b_ = new QComboBox(this);
    compare_b_->setObjectName(QStringLiteral("Compare_B"));
    compare_b_->setAccessibleName(QStringLiteral("Sweep B of the comparison"));
    compare_column_ = new QComboBox(this);
    compare_column_->setObjectName(QStringLiteral("Compare_Column"));
    compare_column_->setAccessibleName(QStringLiteral("Column compared"));
    // The compared column is chosen by its text, which Update_Compare hands to
    // Sweep_Compare::Compare and Move_Cursor to Sweep_Compare::Text.
    compare_column_->addItems(Sweep_Compare::Columns());
    // Narrow screens shorten the choices, not the window's other parts.
    for (QComboBox *box : {compare_a_, compare_b_, compare_column_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(4);
    }
    compare_box_ = new QCheckBox(QStringLiteral("Show B − A (&D)"), this);
    compare_box_->setObjectName(QStringLiteral("Compare_Shown"));
    compare_box_->setAccessibleName(QStringLiteral("Show the difference B minus A"));
    auto *compare_a_label = new QLabel(QStringLiteral("Compare &A:"), this);
    compare_a_label->setBuddy(compare_a_);
    auto *compare_b_label = new QLabel(QStringLiteral("with &B:"), this);
    compare_b_label->setBuddy(compare_b_);
    auto *compare_column_label = new QLabel(QStringLiteral("c&olumn:"), this);
    compare_column_label->setBuddy(compare_column_);
    auto *close_button = new QPushButton(QStringLiteral("Close (Esc)"), this);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("Results_Note"));
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    chart_ = new QChart();
    // The starting titles name VOUT1, the first of PLOT_COLUMNS and so the column box's first
    // choice; the box's handler replaces them on each change.
    chart_->setTitle(QStringLiteral("VOUT1 (V) vs PPC Code"));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    axis_x_ = new QValueAxis(chart_);
    axis_x_->setTitleText(QStringLiteral("PPC Code"));
    // The codes run 0 to 255; 18 ticks give 17 steps of 15 codes.
    axis_x_->setRange(0, 255);
    axis_x_->setTickCount(18);
    axis_x_->setLabelFormat(QStringLiteral("%d"));
    // Its range and ticks are set by Fit_Axes whenever the drawn points change.
    axis_y_ = new QValueAxis(chart_);
    axis_y_->setTitleText(QStringLiteral("VOUT1 (V)"));
    axis_y_->setTickCount(7);
    chart_->addAxis(axis_x_, Qt::AlignBottom);
    chart_->addAxis(axis_y_, Qt::AlignLeft);
    plot_view_ = new QChartView(chart_, this);
    plot_view_->setObjectName(QStringLiteral("Sweep_Plot"));
    plot_view_->setRenderHint(QPainter::Antialiasing);
    plot_view_->setFocusPolicy(Qt::StrongFocus);
    plot_view_->setStyleSheet(Focus_Frame(plot_view_->objectName()));
    // The cursor: a line at the code nearest the mouse, and each plotted
    // sweep's value there.
    plot_view_->viewport()->setMouseTracking(true);
    // With mouse tracking, moves reach eventFilter even with no button pressed; Leave reaches it
    // too, to hide the cursor.
    plot_view_->viewport()->installEventFilter(this);
    // The line is a chart item, placed in chart coordinates by Move_Cursor; Z 100 puts it above
    // the chart's items of lower Z.
    cursor_line_ = new QGraphicsLineItem(chart_);
    cursor_line_->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    cursor_line_->setZValue(100);
    cursor_line_->hide();
    cursor_label_ = new QLabel(this);
    cursor_label_->setObjectName(QStringLiteral("Plot_Cursor"));
    // A long reading is cut, not a reason to widen the window; its tool
    // tip has it whole.
    cursor_label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cursor_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Two rows, so that a narrow screen still has room for every button.
    auto *column_row = new QHBoxLayout();
    column_row->addWidget(column_label);
    column_row->addWidget(column_box_);
    column_row->addStretch(1);
    column_row->addWidget(close_button);
    auto *export_row = new QHBoxLayout();
    export_row->addWidget(csv_button_);
    export_row->addWidget(png_button_);
    export_row->addStretch(1);
    auto *compare_row = new QHBoxLayout();
    compare_row->addWidget(compare_a_label);
    compare_row->addWidget(compare_a_, 2);
    compare_row->addWidget(compare_b_label);
    compare_row->addWidget(compare_b_, 2);
    auto *compare_column_row = new QHBoxLayout();
    compare_column_row->addWidget(compare_column_label);
    compare_column_row->addWidget(compare_column_, 1);
    compare_column_row->addWidget(compare_box_);

    auto *table_part = new QWidget(this);
    auto *table_layout = new QVBoxLayout(table_part);
    table_layout->setContentsMargins(0, 0, 0, 0);
    table_layout->addWidget(table_label_);
    table_layout->addWidget(tables_);
    auto *plot_part = new QWidget(this);
    auto *plot_layout = new QVBoxLayout(plot_part);
    plot_layout->setContentsMargins(0, 0, 0, 0);
    plot_layout->addLayout(column_row);
    plot_layout->addLayout(export_row);
    plot_layout->addLayout(compare_row);
    plot_layout->addLayout(compare_column_row);
    plot_layout->addWidget(plot_view_);
    plot_layout->addWidget(cursor_label_);
    plot_layout->addWidget(note_);
    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(table_part);
    right->addWidget(plot_part);
    right->setStretchFactor(0, 2);
    right->setStretchFactor(1, 3);
    // Two fifths of the default height for the table, three fifths for the plot, matching the 2 :
    // 3 stretch.
    right->setSizes({DEFAULT_HEIGHT * 2 / 5, DEFAULT_HEIGHT * 3 / 5});

    auto *columns = new QSplitter(Qt::Horizontal, this);
    columns->addWidget(left);
    columns->addWidget(right);
    columns->setStretchFactor(0, 1);
    columns->setStretchFactor(1, 3);
    // 360 pixels for the list side, the rest for the table and plot.
    columns->setSizes({360, DEFAULT_WIDTH - 360});
    // On a screen too small for the parts' least sizes the window scrolls
    // instead of reaching past the screen's edge.
    auto *content = new QWidget();
    auto *content_layout = new QVBoxLayout(content);
    content_layout->addWidget(columns);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Results_Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the scroll area's size; scroll bars appear only when the area is smaller
    // than the content's least size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Tab goes list, tables, plot choices, plot, kept sweeps, open button; the hidden table of the
    // stack is skipped by the focus chain.
    setTabOrder(list_, table_);
    setTabOrder(table_, compare_table_);
    setTabOrder(compare_table_, column_box_);
    setTabOrder(column_box_, close_button);
    setTabOrder(close_button, csv_button_);
    setTabOrder(csv_button_, png_button_);
    setTabOrder(png_button_, compare_a_);
    setTabOrder(compare_a_, compare_b_);
    setTabOrder(compare_b_, compare_column_);
    setTabOrder(compare_column_, compare_box_);
    setTabOrder(compare_box_, plot_view_);
    setTabOrder(plot_view_, kept_filter_);
    setTabOrder(kept_filter_, kept_list_);
    setTabOrder(kept_list_, open_button);

    connect(csv_button_, &QPushButton::clicked, this, &Results_Window::Ask_Export_CSV);
    connect(png_button_, &QPushButton::clicked, this, &Results_Window::Ask_Export_PNG);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    // The shortcuts work anywhere in this window, not only on their buttons.
    auto *csv_key = new QShortcut(QKeySequence::Save, this);
    connect(csv_key, &QShortcut::activated, this, &Results_Window::Ask_Export_CSV);
    auto *png_key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this);
    connect(png_key, &QShortcut::activated, this, &Results_Window::Ask_Export_PNG);
    connect(open_button, &QPushButton::clicked, this, &Results_Window::Ask_Open);
    auto *open_key = new QShortcut(QKeySequence::Open, this);
    connect(open_key, &QShortcut::activated, this, &Results_Window::Ask_Open);
    connect(kept_filter_, &QLineEdit::textChanged, this, &Results_Window::Filter_Kept);
    // Each kept row holds its file path in UserRole; activating one (double-click or Enter) opens
    // that file beside this run's sweeps.
    connect(kept_list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Open_Files({item->data(Qt::UserRole).toString()}); });
    auto *close_key = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close_key, &QShortcut::activated, this, &QWidget::close);

    connect(remove_action_, &QAction::triggered, this, &Results_Window::Remove_Shown_Sweep);
    // Changing the current row shows that sweep; Show_Sweep sets the row only when it differs, so
    // the two do not call each other without end.
    connect(list_, &QListWidget::currentRowChanged, this, &Results_Window::Show_Sweep);
    // itemChanged comes for text changes as well as checks; Item_Changed acts only when the check
    // and the plot disagree.
    connect(list_, &QListWidget::itemChanged, this, &Results_Window::Item_Changed);
    // A new plot column rebuilds every plotted line from its record, then the axes are fitted
    // once.
    connect(column_box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        chart_->setTitle(QStringLiteral("%1 vs PPC Code").arg(column_box_->currentText()));
        axis_y_->setTitleText(column_box_->currentText());
        for (int i = 0; i < series_.size(); ++i) {
            Redraw_Series(i);
        }
        Fit_Axes();
    });
    for (QComboBox *box : {compare_a_, compare_b_, compare_column_}) {
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &Results_Window::Update_Compare);
    }
    connect(compare_box_, &QCheckBox::toggled, this, &Results_Window::Update_Compare);
    // Before any sweep this disables the comparison's choices and shows the sweep table.
    Update_Compare();

    // Single shot and started only when idle, so a steady stream of rows gives at most one Refresh
    // each REFRESH_MS, not a delay pushed back by every row.
    refresh_.setSingleShot(true);
    refresh_.setInterval(REFRESH_MS);
    connect(&refresh_, &QTimer::timeout, this, &Results_Window::Refresh);
    connect(&history_, &Sweep_History::sweep_added, this, &Results_Window::Sweep_Added);
    connect(&history_, &Sweep_History::row_added, this,
            [this](int index, int) { Row_Added(index); });
    connect(&history_, &Sweep_History::sweep_finished, this, &Results_Window::Sweep_Finished);
    connect(&history_, &Sweep_History::sweep_removed, this, &Results_Window::Sweep_Removed);

    // Sweeps the history already holds are replayed as added and then finished, so the window
    // shows them as if it had followed them.
    for (int i = 0; i < history_.Count(); ++i) {
        Sweep_Added(i);
        Sweep_Finished(i);
    }
    // With a sweep, Sweep_Added's row change shows its details; with none this shows the hint and
    // disables both export buttons.
    if (history_.Count() == 0) {
        Show_Details();
    }
    Refresh_Kept();
    Screen_Fit::Bound(this);
}

Results_Window::~Results_Window() {
    // The plot goes after the window's own members: no cursor for it then.
    plot_view_->viewport()->removeEventFilter(this);
}

namespace {
// This run's sweeps by their time, those read back by their date as well.
QString Start_Text(const Sweep_Record &record, bool opened) {
    // This run's sweeps show only the time, opened ones the full date as well; both are given in
    // UTC.
    if (!record.started.isValid()) {
        return QStringLiteral("time unknown");
    }
    return record.started.toUTC().toString(opened ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                  : QStringLiteral("HH:mm:ss")) +
           QStringLiteral(" UTC");
}

// A record that is not Finished has no outcome to name.
QString Outcome_Text(const Sweep_Record &record) {
    return record.Finished() ? Sweep_Run::Outcome_Name(record.outcome)
                             : QStringLiteral("how it ended is not known");
}
} // namespace

// Two lines: "#1  <start>  ·  2.500 V  ·  running" for sweep index 0 at 2.5 V, then the codes so
// far if running, the source file's name if opened, otherwise the record's summary.
QString Results_Window::Item_Text(int index) const {
    const Sweep_Record &record = history_.At(index);
    const QString origin = history_.Origin(index);
    const bool running = history_.Running(index);
    QString text =
        QStringLiteral("#%1  %2  ·  %3 V  ·  %4")
            .arg(index + 1)
            .arg(Start_Text(record, !origin.isEmpty()), QString::number(record.full_scale, 'f', 3),
                 running ? QStringLiteral("running") : Outcome_Text(record));
    if (running) {
        text += QStringLiteral("\n%1 codes so far").arg(record.rows.size());
    } else if (!origin.isEmpty()) {
        text += QStringLiteral("\nopened from ") + QFileInfo(origin).fileName();
    } else {
        text += QLatin1Char('\n') + record.summary;
    }
    return text;
}

// The short name of the legend and of the comparison choices; it carries the number, so
// Sweep_Removed renames the later ones.
QString Results_Window::Series_Name(int index) const {
    const Sweep_Record &record = history_.At(index);
    return QStringLiteral("#%1 %2, %3 V")
        .arg(index + 1)
        .arg(Start_Text(record, !history_.Origin(index).isEmpty()),
             QString::number(record.full_scale, 'f', 3));
}

// Restarting the shared clock makes a new running sweep's first plot wait LIVE_PLOT_MS, unless it
// ends sooner.
void Results_Window::Sweep_Added(int index) {
    live_plot_.start();
    // The new sweep is taken to be the last of the history; the new entries start with no series
    // and nothing pending.
    series_.resize(history_.Count());
    pending_.resize(history_.Count());
    // The view moves to the new sweep when nothing is shown or the shown one was the newest until
    // now: shown_ 2 and a new sweep 3 follow, shown_ 1 stays.
    const bool follow = shown_ < 0 || shown_ == index - 1;
    auto *item = new QListWidgetItem(Item_Text(index));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The newest sweep is plotted beside the ones the user chose, once it
    // has ended (or when checked again meanwhile).
    item->setCheckState(Qt::Checked);
    list_->addItem(item);
    // -1: nothing removed; the choices are rebuilt with the new sweep's name and keep what was
    // chosen.
    Fill_Compare_Choices(-1);
    // A running sweep gets its line from Refresh or Sweep_Finished; a sweep read from a file is
    // plotted at once, with its path as the tool tip.
    if (!history_.Running(index)) {
        Set_Plotted(index, true);
        item->setToolTip(history_.Origin(index).isEmpty() ? history_.At(index).summary
                                                          : history_.Origin(index));
    }
    if (follow) {
        list_->setCurrentRow(index);
    }
    Update_Compare();
}

// Rows of a sweep this window has not added yet are ignored.
void Results_Window::Row_Added(int index) {
    if (index >= pending_.size()) {
        return;
    }
    pending_[index] = true;
    if (!refresh_.isActive()) {
        refresh_.start();
    }
}

// The last rows are shown at once: the timer is stopped and Refresh run now, and the sweep no
// longer counts as running there, so its line is redrawn in full.
void Results_Window::Sweep_Finished(int index) {
    if (index >= pending_.size()) {
        return;
    }
    pending_[index] = true;
    refresh_.stop();
    Refresh();
    // A sweep that stayed checked while running without a line gets one now.
    if (list_->item(index)->checkState() == Qt::Checked && !Plotted(index)) {
        Set_Plotted(index, true);
    }
    list_->item(index)->setText(Item_Text(index));
    list_->item(index)->setToolTip(history_.At(index).summary);
    if (index == shown_) {
        Show_Details();
    }
    // The comparison is worked out again only when one of its two sweeps ended.
    if (Compared(index)) {
        Update_Compare();
    }
}

// Removes the current row's sweep from the history; the list, lines and choices change only in
// Sweep_Removed, when the history reports it.
void Results_Window::Remove_Shown_Sweep() {
    const int index = list_->currentRow();
    if (index < 0 || index >= history_.Count()) {
        return;
    }
    // A running sweep is refused, with the reason in red.
    if (history_.Running(index)) {
        Say(QStringLiteral("Sweep #%1 is still running: remove it once it has ended.")
                .arg(index + 1),
            true);
        return;
    }
    history_.Remove(index);
}

// The entry at index leaves series_, pending_ and the list, so each later entry moves down by one,
// as in the history.
void Results_Window::Sweep_Removed(int index) {
    if (index < 0 || index >= series_.size()) {
        return;
    }
    if (series_[index]) {
        chart_->removeSeries(series_[index]);
        delete series_[index];
    }
    series_.remove(index);
    pending_.remove(index);
    {
        // Blocked so that taking the row out does not run Show_Sweep before the indices below are
        // in step again.
        const QSignalBlocker quiet(list_);
        delete list_->takeItem(index);
    }
    // The later sweeps moved up: their numbers follow.
    for (int i = index; i < list_->count(); ++i) {
        list_->item(i)->setText(Item_Text(i));
        if (series_[i]) {
            series_[i]->setName(Series_Name(i));
        }
    }
    // The one shown goes on being shown; in place of a removed one, the one
    // that took its place in the list (or the one before it).
    int next = shown_;
    if (shown_ == index) {
        next = std::min(index, history_.Count() - 1);
    } else if (shown_ > index) {
        next = shown_ - 1;
    }
    shown_ = -1;
    // Show_Sweep hands the model the record now at that index even when the number did not change,
    // since the record there may differ.
    Show_Sweep(next);
    // Choices after the removed sweep move down; a removed choice falls back to the newest sweep
    // or the one before it.
    Fill_Compare_Choices(index);
    Update_Compare();
    Fit_Axes();
    Say(QStringLiteral("Sweep #%1 removed.").arg(index + 1), false);
}

// Each pending mark is used up here, even when the plot of a running sweep waits: that sweep's
// plot and list text then wait for its next row after the interval, or for its end.
void Results_Window::Refresh() {
    bool redrawn = false;
    bool compared = false;
    for (int i = 0; i < pending_.size(); ++i) {
        if (!pending_[i]) {
            continue;
        }
        pending_[i] = false;
        // The comparison is redone once at the end, which fits the axes too; without it the axes
        // are fitted only if a line was redrawn.
        compared = compared || Compared(i);
        if (i == shown_) {
            // Only the shown sweep's table is synced; the others are read when shown.
            model_->Sync();
        }
        // A chart is redrawn whole, which holds up the answers: while a sweep
        // runs its plot follows at most once a second (a short sweep's only
        // when it ends), its table at every refresh.
        if (history_.Running(i)) {
            // One clock for every running sweep: a redraw of any restarts it.
            if (live_plot_.elapsed() < LIVE_PLOT_MS) {
                continue;
            }
            live_plot_.restart();
            // Set_Plotted makes and draws the line itself, so it is not drawn a second time.
            if (list_->item(i)->checkState() == Qt::Checked && !Plotted(i)) {
                Set_Plotted(i, true);
                continue;
            }
        }
        if (series_[i]) {
            Redraw_Series(i);
            redrawn = true;
        }
        list_->item(i)->setText(Item_Text(i));
    }
    if (compared) {
        Update_Compare();
    } else if (redrawn) {
        Fit_Axes();
    }
}

// An index out of range shows nothing: an empty table and export disabled.
void Results_Window::Show_Sweep(int index) {
    if (index < 0 || index >= history_.Count()) {
        index = -1;
    }
    shown_ = index;
    model_->Set_Record(index >= 0 ? &history_.At(index) : nullptr);
    // Only when it differs, since the row change signal calls back here.
    if (list_->currentRow() != index) {
        list_->setCurrentRow(index);
    }
    Show_Details();
}

// PNG export needs only some sweep in the history, CSV a shown one.
void Results_Window::Show_Details() {
    const bool any = shown_ >= 0;
    csv_button_->setEnabled(any);
    png_button_->setEnabled(history_.Count() > 0);
    if (!any) {
        details_->setText(QStringLiteral("No sweep to show. Start one with the Sweep button of "
                                         "the main window."));
        return;
    }
    const Sweep_Record &record = history_.At(shown_);
    QString text = QStringLiteral("<b>Sweep #%1</b><br>").arg(shown_ + 1);
    for (const auto &field : record.Context()) {
        // Doubles with three decimals (2.5 gives "2.500"), the rest as text; empty values are left
        // out, and values are escaped since the label renders rich text.
        const QString value = field.second.type() == QVariant::Double
                                  ? QString::number(field.second.toDouble(), 'f', 3)
                                  : field.second.toString();
        if (!value.isEmpty()) {
            text += QStringLiteral("%1: %2<br>").arg(field.first, value.toHtmlEscaped());
        }
    }
    details_->setText(text);
}

// Acts only when the check disagrees with the plot, so text changes and the check set by
// Set_Plotted change nothing.
void Results_Window::Item_Changed(QListWidgetItem *item) {
    const int index = list_->row(item);
    if (index >= 0 && index < series_.size() &&
        (item->checkState() == Qt::Checked) != Plotted(index)) {
        Set_Plotted(index, item->checkState() == Qt::Checked);
    }
}

// A sweep is plotted exactly when it has a line in series_.
bool Results_Window::Plotted(int index) const {
    return index >= 0 && index < series_.size() && series_[index] != nullptr;
}

// Nothing happens for an index out of range or a state already held; the check is set with the
// list's signals blocked so that Item_Changed does not come back here.
void Results_Window::Set_Plotted(int index, bool plotted) {
    if (index < 0 || index >= series_.size() || Plotted(index) == plotted) {
        return;
    }
    if (QListWidgetItem *item = list_->item(index)) {
        const QSignalBlocker quiet(list_);
        item->setCheckState(plotted ? Qt::Checked : Qt::Unchecked);
    }
    if (!plotted) {
        chart_->removeSeries(series_[index]);
        delete series_[index];
        series_[index] = nullptr;
        Fit_Axes();
        return;
    }
    // The line is owned by the chart, drawn on both axes, filled from the record and the axes
    // fitted.
    auto *series = new QLineSeries(chart_);
    series->setName(Series_Name(index));
    chart_->addSeries(series);
    series->attachAxis(axis_x_);
    series->attachAxis(axis_y_);
    series_[index] = series;
    Redraw_Series(index);
    Fit_Axes();
}

// A column not in the box is ignored; a change of index redraws every line through the box's
// handler.
void Results_Window::Set_Plot_Column(int column) {
    const int found = column_box_->findData(column);
    if (found >= 0) {
        column_box_->setCurrentIndex(found);
    }
}

int Results_Window::Plot_Column() const {
    return column_box_->currentData().toInt();
}

// Empty for a sweep without a line.
QVector<QPointF> Results_Window::Plot_Points(int index) const {
    return Plotted(index) ? series_[index]->pointsVector() : QVector<QPointF>();
}

// value() gives null for an index out of range, as for an unplotted sweep.
void Results_Window::Redraw_Series(int index) {
    QLineSeries *series = series_.value(index);
    if (!series) {
        return;
    }
    const Sweep_Record &record = history_.At(index);
    const int column = Plot_Column();
    QVector<QPointF> points;
    // Untrusted rows may carry other codes' answers: they are not data.
    const int kept = Sweep_Run::Kept(record.rows);
    // Only the first kept rows are used; a row whose value the model cannot give for this column
    // is left out, so the line joins across the gap.
    points.reserve(kept);
    for (int row = 0; row < kept; ++row) {
        double value = 0;
        if (Sweep_Table_Model::Value(record, row, column, &value)) {
            points.append(QPointF(record.rows.at(row).code, value));
        }
    }
    series->replace(points);
    // A line needs two points: a lone one is drawn as a dot.
    series->setPointsVisible(points.size() == 1);
}

// Covers every line drawn and the difference.
void Results_Window::Fit_Axes() {
    double low = 0;
    double high = 0;
    bool any = false;
    QVector<QLineSeries *> drawn = series_;
    drawn.append(difference_);
    for (QLineSeries *series : drawn) {
        if (!series) {
            continue;
        }
        for (const QPointF &point : series->pointsVector()) {
            low = any ? std::min(low, point.y()) : point.y();
            high = any ? std::max(high, point.y()) : point.y();
            any = true;
        }
    }
    // The axis always reaches zero; with no points, or a highest point not above the lowest, the
    // span becomes 1.
    low = std::min(low, 0.0);
    if (high <= low) {
        high = low + 1;
    }
    // About six steps of 1, 2 or 5 times a power of ten, the top one above the highest point.
    const double rough = (high - low) / 6;
    // Points from 0.3 to 3.2: low 0, rough 3.2 / 6 = 0.53, power 0.1; 0.1, 0.2 and 0.5 are too
    // small, so step 1. The axis runs 0 to 4 with 5 ticks and "%g" labels. With no points, 0 to 1
    // in steps of 0.2: 6 ticks, "%.2f". A factor of 10 always reaches rough, so a step is always
    // found.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    axis_y_->setRange(low, high);
    axis_y_->setTickCount(static_cast<int>(std::lround((high - low) / step)) + 1);
    axis_y_->setLabelFormat(step < 1 ? QStringLiteral("%.2f") : QStringLiteral("%g"));
}

// A failure is written in red; any other line in the default colour.
void Results_Window::Say(const QString &line, bool failure) {
    note_->setStyleSheet(failure ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
    note_->setText(line);
}

QString Results_Window::Note() const {
    return note_->text();
}

// The filter texts also tell which form was chosen: Sweep_Bytes compares the dialog's chosen
// filter with them, so they must match the texts the dialog is given.
const QString Results_Window::CSV_FILTER = QStringLiteral("CSV (*.csv)");
const QString Results_Window::SEMICOLON_CSV_FILTER =
    QStringLiteral("CSV for comma-decimal spreadsheets (*.csv)");
const QString Results_Window::JSON_FILTER = QStringLiteral("JSON (*.json)");

// Writes on the calling thread, in plain CSV.
bool Results_Window::Export_CSV(const QString &path, QString *failure) const {
    return Export_Sweep(path, CSV_FILTER, failure);
}

QByteArray Results_Window::Sweep_Bytes(const QString &path, const QString &filter,
                                       QString *failure) const {
    // Empty bytes mean failure; the reason goes to failure when asked for.
    if (shown_ < 0) {
        if (failure) {
            *failure = QStringLiteral("No sweep to export yet: run a sweep first.");
        }
        return QByteArray();
    }
    using Form = Sweep_Record::File_Form;
    // The JSON filter gives JSON and the semicolon filter semicolon CSV; a filter that is none of
    // the three, with a path ending in ".json" in any case, gives JSON; otherwise CSV. The CSV
    // filter with "a.json" still gives CSV.
    const Form form =
        filter == JSON_FILTER            ? Form::Json
        : filter == SEMICOLON_CSV_FILTER ? Form::Semicolon_Csv
        : filter != CSV_FILTER && path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
            ? Form::Json
            : Form::Csv;
    return history_.At(shown_).File_Bytes(form);
}

// The view is grabbed as drawn, into memory; the path is only for the failure text.
QByteArray Results_Window::Plot_Bytes(const QString &path, QString *failure) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!plot_view_->grab().save(&buffer, "PNG")) {
        if (failure) {
            *failure = path + QStringLiteral(": the plot could not be drawn as PNG");
        }
        return QByteArray();
    }
    return bytes;
}

// With empty bytes the file is not touched and failure already holds the reason.
bool Results_Window::Export_Sweep(const QString &path, const QString &filter,
                                  QString *failure) const {
    const QByteArray bytes = Sweep_Bytes(path, filter, failure);
    return !bytes.isEmpty() && Whole_File::Replace_File_Only(path, bytes, failure);
}

bool Results_Window::Export_PNG(const QString &path, QString *failure) const {
    const QByteArray bytes = Plot_Bytes(path, failure);
    return !bytes.isEmpty() && Whole_File::Replace_File_Only(path, bytes, failure);
}

// The bytes are moved to the writer; when it reports, an empty failure text means success, and
// only then is the path handed to Export_Folder::Remember and the done line shown.
void Results_Window::Export_In_Background(const QString &path, QByteArray bytes,
                                          const QString &done) {
    File_Export::Write(this, path, std::move(bytes), [this, path, done](const QString &failure) {
        if (failure.isEmpty()) {
            Export_Folder::Remember(path);
            Say(done, false);
        } else {
            Say(QStringLiteral("Export failed: ") + failure, true);
        }
    });
}

void Results_Window::Ask_Export_CSV() {
    if (shown_ < 0) {
        Say(QStringLiteral("No sweep to export yet: run a sweep first."), true);
        return;
    }
    // Plain CSV unless another form is chosen.
    QString filter = CSV_FILTER;
    // The dialog starts with sweep-N.csv for sweep #N, under the folder Export_Folder gives.
    const QString path = ask_file_name(
        QStringLiteral("Export sweep"),
        QStringList{CSV_FILTER, SEMICOLON_CSV_FILTER, JSON_FILTER}.join(QStringLiteral(";;")),
        Export_Folder::Start_Path(QStringLiteral("sweep-%1.csv").arg(shown_ + 1)), &filter);
    if (path.isEmpty()) {
        return;
    }
    QString failure;
    QByteArray bytes = Sweep_Bytes(path, filter, &failure);
    if (bytes.isEmpty()) {
        Say(QStringLiteral("Export failed: ") + failure, true);
        return;
    }
    Export_In_Background(path, std::move(bytes),
                         QStringLiteral("Sweep #%1 exported to %2").arg(shown_ + 1).arg(path));
}

void Results_Window::Ask_Export_PNG() {
    // One form only, so no chosen filter is asked for.
    const QString path =
        ask_file_name(QStringLiteral("Save plot as PNG"), QStringLiteral("PNG images (*.png)"),
                      Export_Folder::Start_Path(QStringLiteral("sweep-plot.png")), nullptr);
    if (path.isEmpty()) {
        return;
    }
    QString failure;
    QByteArray bytes = Plot_Bytes(path, &failure);
    if (bytes.isEmpty()) {
        Say(QStringLiteral("Export failed: ") + failure, true);
        return;
    }
    Export_In_Background(path, std::move(bytes), QStringLiteral("Plot saved to %1").arg(path));
}

// The kept files are read on a thread of its own; the list follows.
void Results_Window::Refresh_Kept() {
    // Each listing gets the next number; one that ends after a newer one has started is dropped,
    // so the list never goes back to older contents.
    ++kept_listings_;
    Run_In_Background<QVector<Sweep_Store::Entry>>(
        this, QStringLiteral("kept-listing"), &Sweep_Store::List,
        [this, listing = kept_listings_](const QVector<Sweep_Store::Entry> &entries) {
            // Only the newest listing is shown.
            if (listing == kept_listings_) {
                Show_Kept(entries);
            }
        });
}

// The chosen kept file is found again by its path after the list is rebuilt, and the filter
// applied anew.
void Results_Window::Show_Kept(const QVector<Sweep_Store::Entry> &entries) {
    const QString chosen = kept_list_->currentItem()
                               ? kept_list_->currentItem()->data(Qt::UserRole).toString()
                               : QString();
    kept_list_->clear();
    for (const Sweep_Store::Entry &entry : entries) {
        const Sweep_Record &record = entry.context;
        auto *item = new QListWidgetItem(
            QStringLiteral("%1  ·  %2  ·  %3 V  ·  %4")
                .arg(Start_Text(record, true),
                     record.port.isEmpty() ? QStringLiteral("no port") : record.port,
                     QString::number(record.full_scale, 'f', 3), Outcome_Text(record)),
            kept_list_);
        item->setData(Qt::UserRole, entry.path);
        item->setToolTip(entry.path);
        if (entry.path == chosen) {
            kept_list_->setCurrentItem(item);
        }
    }
    Filter_Kept();
    // Counts the listings that reached the list.
    ++kept_shown_;
}

// An empty filter is contained in every text, so it shows every row.
void Results_Window::Filter_Kept() {
    const QString filter = kept_filter_->text().trimmed();
    for (int i = 0; i < kept_list_->count(); ++i) {
        QListWidgetItem *item = kept_list_->item(i);
        item->setHidden(!item->text().contains(filter, Qt::CaseInsensitive));
    }
}

void Results_Window::Ask_Open() {
    const QStringList paths = ask_open_file_names();
    if (!paths.isEmpty()) {
        Open_Files(paths);
    }
}

// The files are read one by one; unreadable ones are set aside with their reasons and the rest
// still added. The view goes to the last one added.
bool Results_Window::Open_Files(const QStringList &paths) {
    QStringList refused;
    int opened = -1;
    for (const QString &path : paths) {
        QString error;
        const std::optional<Sweep_Record> record = Sweep_Record_Reader::Read_File(path, &error);
        if (!record) {
            refused << error;
            continue;
        }
        opened = history_.Add(*record, path);
    }
    if (opened >= 0) {
        Show_Sweep(opened);
    }
    // False when any file was refused, even if others were added: three refused give "Not opened:
    // <first reason> (and 2 more files)".
    if (!refused.isEmpty()) {
        // One line for each file: the first one's reason, and how many more.
        Say(QStringLiteral("Not opened: ") + refused.first() +
                (refused.size() > 1 ? QStringLiteral(" (and %1 more files)").arg(refused.size() - 1)
                                    : QString()),
            true);
        return false;
    }
    // Reached only with none refused, so every path was added: one path is named, more are
    // counted.
    if (opened >= 0) {
        Say(QStringLiteral("Opened %1 as sweep #%2.")
                .arg(paths.size() == 1 ? paths.first()
                                       : QStringLiteral("%1 files").arg(paths.size()))
                .arg(opened + 1),
            false);
    }
    return true;
}

// Used for both enter and drop: only local files count; a drag with none is ignored and shows no
// drop, and only the drop itself opens the files.
void Results_Window::Take_Drag(QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    QStringList paths;
    if (data != nullptr && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile()) {
                paths << url.toLocalFile();
            }
        }
    }
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        Open_Files(paths);
    }
}

void Results_Window::dragEnterEvent(QDragEnterEvent *event) {
    Take_Drag(event);
}

void Results_Window::dropEvent(QDropEvent *event) {
    Take_Drag(event);
}

// True when the comparison is shown and the sweep is its A or its B.
bool Results_Window::Compared(int index) const {
    return Compare_Shown() &&
           (index == compare_a_->currentIndex() || index == compare_b_->currentIndex());
}

// removed is the index just taken out of the history, or -1. With signals blocked the caller runs
// Update_Compare once. Count 2 after removing 1: a choice of 2 becomes 1, a choice of 1 falls back
// to the default.
void Results_Window::Fill_Compare_Choices(int removed) {
    const int count = history_.Count();
    for (QComboBox *box : {compare_a_, compare_b_}) {
        const QSignalBlocker quiet(box);
        int chosen = box->currentIndex();
        if (removed >= 0 && chosen >= removed) {
            chosen = chosen == removed ? -1 : chosen - 1;
        }
        box->clear();
        for (int i = 0; i < count; ++i) {
            box->addItem(Series_Name(i));
        }
        // Not chosen yet, or gone: B is the newest sweep, A the one before.
        if (chosen < 0) {
            // With one sweep both A and B are 0.
            chosen = box == compare_b_ ? count - 1 : std::max(0, count - 2);
        }
        box->setCurrentIndex(chosen);
    }
    // Once there are two sweeps, the first choice compares them.
    if (removed < 0 && count == 2 && compare_a_->currentIndex() == compare_b_->currentIndex()) {
        const QSignalBlocker quiet_a(compare_a_);
        const QSignalBlocker quiet_b(compare_b_);
        compare_a_->setCurrentIndex(0);
        compare_b_->setCurrentIndex(1);
    }
}

// The four are set with signals blocked, then the comparison is worked out once rather than up to
// four times.
void Results_Window::Set_Compare(int a, int b, const QString &column) {
    {
        const QSignalBlocker quiet_a(compare_a_);
        const QSignalBlocker quiet_b(compare_b_);
        const QSignalBlocker quiet_column(compare_column_);
        const QSignalBlocker quiet_box(compare_box_);
        compare_a_->setCurrentIndex(a);
        compare_b_->setCurrentIndex(b);
        compare_column_->setCurrentText(column);
        compare_box_->setChecked(true);
    }
    Update_Compare();
}

// A change of the box runs Update_Compare through its toggled signal.
void Results_Window::Show_Compare(bool shown) {
    compare_box_->setChecked(shown);
}

bool Results_Window::Compare_Shown() const {
    // Shown only when checked and both sweeps are chosen.
    return compare_box_->isChecked() && compare_a_->currentIndex() >= 0 &&
           compare_b_->currentIndex() >= 0;
}

QVector<QPointF> Results_Window::Difference_Points() const {
    return difference_ ? difference_->pointsVector() : QVector<QPointF>();
}

// Runs on every change of the comparison's choices and whenever one of its sweeps changes.
void Results_Window::Update_Compare() {
    const bool shown = Compare_Shown();
    const bool enabled = history_.Count() > 0;
    for (QWidget *choice :
         {static_cast<QWidget *>(compare_a_), static_cast<QWidget *>(compare_b_),
          static_cast<QWidget *>(compare_column_), static_cast<QWidget *>(compare_box_)}) {
        choice->setEnabled(enabled);
    }
    tables_->setCurrentWidget(shown ? compare_table_ : table_);
    table_label_->setText(shown ? QStringLiteral("&Rows: B − A code by code")
                                : QStringLiteral("&Rows of the chosen sweep"));
    // The label's shortcut goes to whichever table is seen.
    table_label_->setBuddy(tables_->currentWidget());
    if (!shown) {
        // Hidden: the comparison rows are emptied and the difference line taken off the chart.
        compare_model_->Set_Rows({}, QString(), QString(), QString());
        if (difference_) {
            chart_->removeSeries(difference_);
            delete difference_;
            difference_ = nullptr;
        }
        Fit_Axes();
        return;
    }
    const int a = compare_a_->currentIndex();
    const int b = compare_b_->currentIndex();
    const QString column = compare_column_->currentText();
    const QVector<Sweep_Compare::Row> rows =
        Sweep_Compare::Compare(history_.At(a), history_.At(b), column);
    compare_model_->Set_Rows(rows, column, QStringLiteral("#%1").arg(a + 1),
                             QStringLiteral("#%1").arg(b + 1));
    // The difference line, red and dashed, is made once and kept while the comparison stays shown.
    if (!difference_) {
        difference_ = new QLineSeries(chart_);
        chart_->addSeries(difference_);
        difference_->attachAxis(axis_x_);
        difference_->attachAxis(axis_y_);
        QPen pen(QColor(200, 0, 0), 2, Qt::DashLine);
        difference_->setPen(pen);
    }
    difference_->setName(QStringLiteral("B − A %1").arg(column));
    QVector<QPointF> points;
    // Codes without a difference are in the table only, not on the line.
    for (const Sweep_Compare::Row &row : rows) {
        if (const std::optional<double> difference = row.Difference()) {
            points.append(QPointF(row.code, *difference));
        }
    }
    difference_->replace(points);
    difference_->setPointsVisible(points.size() == 1);
    Fit_Axes();
}

// Mouse moves and leaving the plot move the cursor; the events are never taken, only passed on.
bool Results_Window::eventFilter(QObject *watched, QEvent *event) {
    if (watched == plot_view_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            Move_Cursor(static_cast<QMouseEvent *>(event)->pos());
        } else if (event->type() == QEvent::Leave) {
            // A point left of and above the viewport, outside the plot area, so the cursor is
            // hidden.
            Move_Cursor(QPoint(-1, -1));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Results_Window::Move_Cursor(const QPoint &at) {
    // Viewport to scene to chart coordinates, so that plotArea and mapToValue can be used.
    const QPointF in_chart = chart_->mapFromScene(plot_view_->mapToScene(at));
    const QRectF area = chart_->plotArea();
    if (!area.contains(in_chart)) {
        cursor_line_->hide();
        cursor_label_->clear();
        cursor_label_->setToolTip(QString());
        return;
    }
    const double x = chart_->mapToValue(in_chart).x();
    // Rounded and held within 0 to 255: 127.6 gives code 128.
    const int code = std::max(0, std::min(255, static_cast<int>(std::lround(x))));
    const double line_x = chart_->mapToPosition(QPointF(code, 0)).x();
    cursor_line_->setLine(line_x, area.top(), line_x, area.bottom());
    cursor_line_->show();
    // Every line drawn, the difference last, with its value at the code.
    // As the table and the CSV write them: VOUT1 and the round trip with
    // three decimals, the rest whole.
    const bool whole =
        Plot_Column() != Sweep_Table_Model::Vout1 && Plot_Column() != Sweep_Table_Model::Round_Trip;
    QStringList values;
    QVector<QLineSeries *> drawn = series_;
    drawn.append(difference_);
    for (QLineSeries *series : drawn) {
        if (!series) {
            continue;
        }
        QString value = QStringLiteral("no value");
        for (const QPointF &point : series->pointsVector()) {
            // Only a point at exactly that code counts: a gap or a code not reached reads "no
            // value".
            if (point.x() == code) {
                value = series == difference_
                            ? Sweep_Compare::Text(point.y(), compare_column_->currentText())
                        : whole ? QString::number(std::lround(point.y()))
                                : QString::number(point.y(), 'f', 3);
                break;
            }
        }
        values << QStringLiteral("%1: %2").arg(series->name(), value);
    }
    // The tool tip has every value on a line of its own; the label joins them with "; " and may be
    // cut.
    cursor_label_->setToolTip(values.join(QLatin1Char('\n')));
    cursor_label_->setText(
        QStringLiteral("Code %1 — %2").arg(code).arg(values.join(QStringLiteral("; "))));
}

// Empty while the mouse is outside the plot area.
QString Results_Window::Cursor_Text() const {
    return cursor_label_->text();
}
