/*
 * Builds the main window's whole widget tree in setup_ui: fonts and icons first, then the title
 * strip, the chart with its readouts, and the log box, all placed by nested Qt layouts rather than
 * at fixed coordinates. The gaps between widgets are derived from differences between the
 * catalogue's position constants, so the layouts reproduce the catalogue's spacing while still
 * letting the window grow or shrink. Small factory helpers create each kind of widget, parented to
 * the frame it belongs in; they read members such as control_frame, output_frame, logbox_frame,
 * the fonts and the icon sizes, so setup_ui must assign each of those before the first helper that
 * needs it. Place_Status_Line depends on logbox_header and so works only after setup_ui has run.
 */
#include "APP/MainWindow_Designer.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Axis_Class.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ChartView_Class.h"
#include "APP/GUI_Lib/Chart_Class.h"
#include "APP/GUI_Lib/DoubleSpinbox_Class.h"
#include "APP/GUI_Lib/Frame_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/LineEdit_Class.h"
#include "APP/GUI_Lib/MainWIndow_Class.h"
#include "APP/GUI_Lib/ScatterSeries_Class.h"
#include "APP/GUI_Lib/Series_Class.h"
#include "APP/GUI_Lib/SpinBox_Class.h"
#include "APP/GUI_Lib/TextEdit_Class.h"
#include "APP/GUI_Lib/Widget_Class.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QSplitter>

#include <utility>

#include <algorithm>

using namespace UI_Header;

namespace {
// The gaps between the catalogue's positions, which the layouts keep.
// Above the title strip's buttons, and on the strip's right end.
constexpr int STRIP_MARGIN = CONNECT_BUTTON_Y;
// Between an input's label and its box, and between the strip's groups.
constexpr int GAP = FS_VOUT_SPBOX_X - FS_VOUT_LABEL_X - CONTROL_BODY_WIDTH;
// Between the rows of the target and the code.
constexpr int ROW_GAP = PPC_IN_SPBOX_Y - VOUT_IN_SPBOX_Y - CONTROL_INPUT_HEIGHT;
// Between the last input and the upload group's separator.
constexpr int BEFORE_UPLOAD = VLINE4_X - VOUT_IN_SPBOX_X - CONTROL_INPUT_WIDTH;
} // namespace

void UI_MainWindow::setup_ui(MainWindowClass *main_window) {
    // The fonts come first because the axes, the spin boxes, the labels and the readouts built
    // below all read these members.
    header_font = FontClass(UI_FONT_STYLE, HEADER_FONT_SIZE, UI_REGULAR);
    logbox_font = FontClass(UI_FONT_STYLE, LOGBOX_FONT_SIZE, UI_BOLD);
    version_font = FontClass(UI_FONT_STYLE, HEADER_FONT_SIZE, UI_BOLD);
    body_font_bold = FontClass(UI_FONT_STYLE, BODY_FONT_SIZE, UI_BOLD);
    body_font = FontClass(UI_FONT_STYLE, BODY_FONT_SIZE, UI_REGULAR);
    body_small_font_bold = FontClass(UI_FONT_STYLE, BODY_SMALL_FONT_SIZE, UI_BOLD);
    body_small_font = FontClass(UI_FONT_STYLE, BODY_SMALL_FONT_SIZE, UI_REGULAR);

    main_window_icon = IconClass(MAIN_WINDOW_ICON);
    connect_icon = IconClass(CONNECT_ICON, CONNECT_ICON_DISABLED);
    sweep_icon = IconClass(SWEEP_ICON, SWEEP_ICON_DISABLED);
    disconnect_icon = IconClass(DISCONNECT_ICON, DISCONNECT_ICON_DISABLED);
    load_icon = IconClass(LOAD_ICON, LOAD_ICON_DISABLED);
    clear_icon = IconClass(CLEAR_ICON);
    verbose_icon = IconClass(VERBOSE_ICON);
    export_icon = IconClass(EXPORT_ICON);

    // Both sizes must be set before the helpers run: New_Title_Button reads icon_size and
    // New_Logbox_Button reads mini_icon_size.
    icon_size = QSize(ICON_SIZE, ICON_SIZE);
    mini_icon_size = QSize(MINI_ICON_SIZE, MINI_ICON_SIZE);

    // --- The window ---
    // Its layouts share out the room: the default size on a screen with room
    // for it, smaller (down to what the layouts need) or larger at the user's
    // wish or the screen's.
    main_window->_set_name(MAIN_WINDOW_NAME);
    main_window->_set_size(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    main_window->_set_style(QString());
    main_window->_set_window_title(MAIN_WINDOW_TITLE);
    main_window->_set_window_icon(main_window_icon);
    // No minimum of the window's own: the layouts set it.
    main_window->_set_min_width(0);
    main_window->_set_min_height(0);

    // --- Bands and frames ---
    central_widget = new WidgetClass(main_window);
    central_widget->_set_style(QString());
    main_window->_set_central_widget(central_widget);
    // The central layout holds only main_frame, with no margin, so that frame fills the whole
    // central widget.
    auto *central_layout = new QVBoxLayout(central_widget);
    central_layout->setContentsMargins(0, 0, 0, 0);

    main_frame = new FrameClass(central_widget);
    main_frame->_set_style(MAIN_FRAME_STYLE);
    // Without a border of its own: the bands reach the window's edges.
    main_frame->_set_shape(QFrame::NoFrame);
    central_layout->addWidget(main_frame);

    title_frame = new FrameClass(main_frame);
    // A fixed height keeps extra window height out of the strip; all of it goes to the splitter
    // row, which is added with stretch 1 at the end.
    title_frame->_set_fixed_height(TITLE_FRAME_HEIGHT);
    title_frame->_set_style(TITLE_FRAME_STYLE);

    h_line = new FrameClass(main_frame);
    h_line->_set_fixed_height(H_LINE_HEIGHT);
    h_line->_set_style(HLINE_STYLE);
    h_line->_set_shape(QFrame::HLine);
    h_line->_set_shadow(QFrame::Sunken);

    // The strip's buttons, headers, inputs and separators are created by the helpers as children
    // of this frame, so it must exist before the first of them.
    control_frame = new FrameClass(title_frame);
    control_frame->_set_name(CONTROL_FRAME_NAME);
    control_frame->_set_style(TRANSPARENT_STYLE);

    // --- Title strip ---
    // Each button over its header; a hidden button's partner stands in its place.
    connect_button = New_Title_Button(CONNECT_BUTTON_NAME, CONNECT_BUTTON_STYLE, connect_icon,
                                      CONNECT_BUTTON_TOOLTIP);
    disconnect_button = New_Title_Button(DISCONNECT_BUTTON_NAME, DISCONNECT_BUTTON_STYLE,
                                         disconnect_icon, DISCONNECT_BUTTON_TOOLTIP);
    // Title_Group places each button in one shared slot. Only connect shows at first; disconnect
    // waits hidden in the same slot.
    disconnect_button->_set_visible(false);
    port_label = New_Header(PORT_LABEL_NAME, PORT_LABEL_TEXT);
    v_line_1 = New_Separator(VLINE1_NAME);
    sweep_button =
        New_Title_Button(SWEEP_BUTTON_NAME, SWEEP_BUTTON_STYLE, sweep_icon, SWEEP_BUTTON_TOOLTIP);
    // Sweep starts disabled; nothing in this file enables it again.
    sweep_button->_set_enabled(false);
    sweep_stop_button = New_Title_Button(SWEEP_BUTTON_NAME, SWEEP_BUTTON_STOP_STYLE, sweep_icon,
                                         SWEEP_STOP_BUTTON_TOOLTIP);
    sweep_stop_button->_set_visible(false);
    sweep_label = New_Header(SWEEP_LABEL_NAME, SWEEP_LABEL_TEXT);
    v_line_2 = New_Separator(VLINE2_NAME);

    input_label = New_Header(INPUT_LABEL_NAME, INPUT_LABEL_TEXT);
    fs_vout_label = New_Input_Label(FS_VOUT_LABEL_NAME, FS_VOUT_LABEL_TEXT);
    fs_vout_spinbox = New_Spinbox<DoubleSpinBoxClass>(FS_VOUT_SPBOX_NAME, FS_VOUT_SPBOX_MIN,
                                                      FS_VOUT_SPBOX_MAX, FS_VOUT_SPBOX_VAL);
    vout_in_label = New_Input_Label(VOUT_LABEL_NAME, VOUT_IN_LABEL_TEXT);
    vout_in_spinbox = New_Spinbox<DoubleSpinBoxClass>(VOUT_IN_SPBOX_NAME, VOUT_IN_SPBOX_MIN,
                                                      VOUT_IN_SPBOX_MAX, VOUT_IN_SPBOX_VAL);
    ppc_in_label = New_Input_Label(PPC_LABEL_NAME, PPC_LABEL_TEXT);
    ppc_in_spinbox = New_Spinbox<SpinBoxClass>(PPC_IN_SPBOX_NAME, PPC_IN_SPBOX_MIN,
                                               PPC_IN_SPBOX_MAX, PPC_IN_SPBOX_VAL);

    v_line_4 = New_Separator(VLINE4_NAME);
    hex_button = New_Title_Button(HEX_BUTTON_NAME, HEX_BUTTON_STYLE, load_icon, HEX_BUTTON_TOOLTIP);
    hex_stop_button = New_Title_Button(HEX_STOP_BUTTON_NAME, SWEEP_BUTTON_STOP_STYLE, load_icon,
                                       HEX_STOP_BUTTON_TOOLTIP);
    hex_stop_button->_set_visible(false);
    hex_label = New_Header(HEX_LABEL_NAME, HEX_LABEL_TEXT);

    // The full-scale input between the two rows of the target and the code.
    auto *inputs = new QGridLayout();
    // The grid has six columns: full-scale label (0), a gap column (1), full-scale box (2), the
    // target and code labels (3), a gap column (4) and their boxes (5). The label and box in
    // columns 0 and 2 span both rows. Horizontal spacing is zero, so the only horizontal gaps come
    // from the minimum widths of columns 1 and 4.
    inputs->setContentsMargins(0, 0, 0, 0);
    inputs->setHorizontalSpacing(0);
    inputs->setVerticalSpacing(ROW_GAP);
    inputs->addWidget(fs_vout_label, 0, 0, 2, 1);
    // GAP is derived from the catalogue. For instance, a label at x=10 that is 100 wide, with its
    // box at x=120, gives GAP = 120 - 10 - 100 = 10.
    inputs->setColumnMinimumWidth(1, GAP);
    inputs->addWidget(fs_vout_spinbox, 0, 2, 2, 1);
    inputs->addWidget(vout_in_label, 0, 3);
    inputs->addWidget(ppc_in_label, 1, 3);
    inputs->setColumnMinimumWidth(4, GAP);
    inputs->addWidget(vout_in_spinbox, 0, 5);
    inputs->addWidget(ppc_in_spinbox, 1, 5);
    auto *input_group = new QVBoxLayout();
    // The controls layout already adds STRIP_MARGIN above everything, so this margin subtracts it.
    // For instance, STRIP_MARGIN 5 and VOUT_IN_SPBOX_Y 12 give 7 here, and the first row lands 12
    // pixels down, as in the catalogue.
    input_group->setContentsMargins(0, VOUT_IN_SPBOX_Y - STRIP_MARGIN, 0, 0);
    input_group->setSpacing(0);
    input_group->addLayout(inputs);
    // The group's header goes under the inputs, as the headers go under the buttons in
    // Title_Group.
    input_group->addWidget(input_label);

    auto *controls = new QHBoxLayout(control_frame);
    controls->setContentsMargins(0, STRIP_MARGIN, 0, 0);
    controls->setSpacing(0);
    controls->addLayout(Title_Group({connect_button, disconnect_button}, port_label));
    // The separators are top-aligned, so they start at the strip margin instead of being centred
    // in the taller groups.
    controls->addWidget(v_line_1, 0, Qt::AlignTop);
    controls->addLayout(Title_Group({sweep_button, sweep_stop_button}, sweep_label));
    controls->addWidget(v_line_2, 0, Qt::AlignTop);
    controls->addSpacing(GAP);
    controls->addLayout(input_group);
    // BEFORE_UPLOAD is the catalogue's distance from the right edge of the target box to the
    // fourth separator. It keeps the upload group where the catalogue puts it.
    controls->addSpacing(BEFORE_UPLOAD);
    controls->addWidget(v_line_4, 0, Qt::AlignTop);
    controls->addLayout(Title_Group({hex_button, hex_stop_button}, hex_label));
    // The trailing stretch takes the strip's spare width, so the groups stay packed together at
    // the left.
    controls->addStretch(1);

    // The logos are parented to title_frame, not control_frame, because they sit in the title
    // layout beside the control frame.
    halvern_logo = New_Logo(HALVERN_LOGO_NAME, HALVERN_LOGO_WIDTH, HALVERN_LOGO_HEIGHT,
                            HALVERN_LOGO_STYLE, HALVERN_IMAGE);
    ppc_logo = New_Logo(PPC_LOGO_NAME, PPC_LOGO_WIDTH, PPC_LOGO_HEIGHT, PPC_LOGO_STYLE, PPC_IMAGE);
    halvern_logo->setToolTip(QString::fromUtf8(LOGO_TOOLTIP));
    ppc_logo->setToolTip(QString::fromUtf8(LOGO_TOOLTIP));
    v_line_3 = New_Separator(VLINE3_NAME);
    // New_Separator parents every line to control_frame. This one stands between the logos in the
    // title layout, so it is moved to title_frame and made shorter than the strip's separators.
    v_line_3->_set_parent(title_frame);
    v_line_3->_set_fixed_height(VLINE_HEIGHT - 5);

    auto *title = new QHBoxLayout(title_frame);
    title->setContentsMargins(0, 0, STRIP_MARGIN, 0);
    title->setSpacing(GAP);
    // The control frame alone takes stretch 1, which holds the logos and their separator at the
    // strip's right end whatever the window width.
    title->addWidget(control_frame, 1);
    title->addWidget(ppc_logo);
    title->addWidget(v_line_3);
    title->addWidget(halvern_logo);

    // --- Graph area ---
    graph_frame = new FrameClass(main_frame);
    graph_frame->_set_name(GRAPH_FRAME_NAME);
    graph_frame->_set_style(GRAPH_FRAME_STYLE);

    graph_widget = new WidgetClass(graph_frame);
    graph_widget->_set_name(GRAPH_WIDGET_NAME);
    graph_widget->_set_style(TRANSPARENT_STYLE);

    vp_axis_x = new AxisClass(VP_AXIS_X_LABEL, body_font_bold, body_small_font, VP_AXIS_X_MIN,
                              VP_AXIS_X_MAX);
    vp_axis_x->_set_tick_count(VP_AXIS_X_TICK);
    vp_axis_y = new AxisClass(VP_AXIS_Y_LABEL, body_font_bold, body_small_font, VP_AXIS_Y_MIN,
                              VP_AXIS_Y_MAX);
    vp_axis_y->_set_tick_count(VP_AXIS_Y_TICK);

    vp_series = new SeriesClass();
    vp_scatter = new ScatterSeriesClass();
    vp_series_line = new SeriesClass(Qt::red);
    // The red series runs from x=0 to VP_AXIS_X_MAX at y=6, a horizontal line across the whole x
    // range. The labelled marker added below at (240, 6) lies on that line.
    vp_series_line->append(0, 6);
    vp_series_line->append(VP_AXIS_X_MAX, 6);
    vp_scatter_line = new ScatterSeriesClass();
    vp_scatter_line->_set_marker_size(VP_SCATTER_MARK_SIZE);
    vp_scatter_line->append(240, 6);
    vp_scatter_line->setPointLabelsColor(Qt::red);
    vp_scatter_line->_set_points_label_font(body_small_font_bold);
    vp_scatter_line->_set_point_label_format(VP_SCATTER_FORMAT);

    vp_chart = new ChartClass();
    vp_chart->_set_title(VP_CHART_TITLE);
    vp_chart->_set_title_font(logbox_font);
    // Each series is attached to both axes only after the series and the axes have been added to
    // the chart. QtCharts refuses an attachment made before that.
    vp_chart->_add_series(vp_series_line);
    vp_chart->_add_series(vp_series);
    vp_chart->_add_series(vp_scatter);
    vp_chart->_add_series(vp_scatter_line);
    vp_chart->_add_axis(vp_axis_x, Qt::AlignBottom);
    vp_chart->_add_axis(vp_axis_y, Qt::AlignLeft);
    // The casts give the braced list one element type; the range-for cannot deduce an
    // initializer_list from a mix of SeriesClass and ScatterSeriesClass pointers.
    for (QtCharts::QAbstractSeries *series :
         {static_cast<QtCharts::QAbstractSeries *>(vp_series_line),
          static_cast<QtCharts::QAbstractSeries *>(vp_series),
          static_cast<QtCharts::QAbstractSeries *>(vp_scatter),
          static_cast<QtCharts::QAbstractSeries *>(vp_scatter_line)}) {
        series->attachAxis(vp_axis_x);
        series->attachAxis(vp_axis_y);
    }

    vp_chart_view = new ChartViewClass(vp_chart);
    vp_chart_view->setParent(graph_widget);
    // Below this the axes' labels crowd out the plot.
    vp_chart_view->setMinimumSize(CHART_MINIMUM_WIDTH, CHART_MINIMUM_HEIGHT);
    vp_chart_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The chart takes no keys: a Tab stop there would show nothing.
    vp_chart_view->setFocusPolicy(Qt::NoFocus);
    // With no margin and an Expanding policy, the view fills graph_widget. That widget takes the
    // graph frame's spare height through its stretch of 1 in the graph layout.
    auto *chart_layout = new QVBoxLayout(graph_widget);
    chart_layout->setContentsMargins(0, 0, 0, 0);
    chart_layout->addWidget(vp_chart_view);

    // The readout in a row of its own under the chart, right-aligned, so that
    // it never hides a part of the plot.
    output_frame = new FrameClass(graph_frame);
    output_frame->_set_name(OUTPUT_FRAME_NAME);
    output_frame->_set_style(OUTPUT_STYLE);
    vout_out_value_label =
        New_Readout(VOUT_LABEL_NAME, VOUT_OUT_VALUE_LABEL_WIDTH, VOUT_OUT_VALUE_LABEL_TEXT);
    // The code readout is as wide as its longest text, a write on its way included.
    ppc_out_value_label = New_Readout(PPC_LABEL_NAME, PPC_OUT_VALUE_LABEL_WIDTH,
                                      PPC_OUT_VALUE_LABEL_TEXT, READOUT_WIDEST_TEXT);
    auto *readouts = new QHBoxLayout(output_frame);
    readouts->setContentsMargins(0, 0, 0, 0);
    // The spacing places the code readout at PPC_OUT_VALUE_LABEL_X when the voltage readout is
    // exactly VOUT_OUT_VALUE_LABEL_WIDTH wide. For instance, 150 - 120 gives 30. If New_Readout
    // widens the first readout to 130 to fit its text, the second moves right to 160 rather than
    // overlapping it.
    readouts->setSpacing(PPC_OUT_VALUE_LABEL_X - VOUT_OUT_VALUE_LABEL_WIDTH);
    readouts->addWidget(vout_out_value_label);
    readouts->addWidget(ppc_out_value_label);

    auto *graph = new QVBoxLayout(graph_frame);
    graph->setContentsMargins(GRAPH_WIDGET_X, GRAPH_WIDGET_Y, GRAPH_WIDGET_X, GRAPH_WIDGET_Y);
    graph->setSpacing(0);
    graph->addWidget(graph_widget, 1);
    // Stretch 0 with right alignment keeps the readout row at its own width, against the frame's
    // right edge.
    graph->addWidget(output_frame, 0, Qt::AlignRight);

    // --- Log box ---
    logbox_frame = new FrameClass(main_frame);
    logbox_frame->_set_name(LOGBOX_FRAME_NAME);
    logbox_frame->_set_style(HEADER_STYLE);

    logbox_label = new LabelClass(logbox_frame);
    logbox_label->_set_name(LOGBOX_LABEL_NAME);
    logbox_label->_set_fixed_size(CONTROL_HEADER_WIDTH, CONTROL_HEADER_HEIGHT);
    logbox_label->_set_style(TRANSPARENT_STYLE);
    logbox_label->_set_text(LOGBOX_LABEL_TEXT);
    logbox_label->_set_alignment(Qt::AlignLeft | Qt::AlignVCenter);
    logbox_label->_set_font(logbox_font);

    logbox_textedit = new TextEditClass(logbox_frame);
    logbox_textedit->_set_name(LOGBOX_TEXTEDIT_NAME);
    logbox_textedit->_set_style(LOGBOX_STYLE);
    logbox_textedit->setReadOnly(true);
    logbox_textedit->setFont(body_small_font);
    // The bar is always shown, so the text area keeps one width and its lines do not rewrap when
    // the log first overflows.
    logbox_textedit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logbox_textedit->verticalScrollBar()->setStyleSheet(SCROLL_STYLE);
    // The box is read-only and only ever written by the program, so an undo history would serve no
    // purpose.
    logbox_textedit->setUndoRedoEnabled(false);
    // However small the window, a few lines of the log stay in view.
    logbox_textedit->_set_minimum_height(LOGBOX_MINIMUM_LINES *
                                             logbox_textedit->fontMetrics().lineSpacing() +
                                         2 * logbox_textedit->frameWidth());

    clear_button = New_Logbox_Button(CLEAR_BUTTON_TOOLTIP, clear_icon);
    verbose_button = New_Logbox_Button(VERBOSE_BUTTON_TOOLTIP, verbose_icon);
    export_button = New_Logbox_Button(EXPORT_BUTTON_TOOLTIP, export_icon);
    // From the keyboard the log box is a stop of its own, and its tools follow it in the order
    // they stand in; clicking a tool leaves the focus where it was.
    logbox_textedit->setFocusPolicy(Qt::StrongFocus);
    // Selection without editing: a keyboard user who tabs into the log can still select and copy
    // from it.
    logbox_textedit->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    // Each setTabOrder call puts its second widget right after its first, so the chain runs log,
    // clear, verbose, export.
    QWidget::setTabOrder(logbox_textedit, clear_button);
    QWidget::setTabOrder(clear_button, verbose_button);
    QWidget::setTabOrder(verbose_button, export_button);

    version_label = new LabelClass(logbox_frame);
    version_label->_set_name(VERSION_LABEL_NAME);
    // The version label is placed after the tools' stretch, so it stays at the right end of the
    // row, right-aligned within its minimum width.
    version_label->_set_minimum_width(VERSION_LABEL_WIDTH);
    version_label->_set_style(TRANSPARENT_STYLE);
    version_label->_set_text(VERSION_LABEL_TEXT);
    version_label->_set_alignment(Qt::AlignRight | Qt::AlignVCenter);
    version_label->_set_font(version_font);

    // The title with the status line beside it, the log, and under the log
    // its tools and the version: nothing lies over the log's lines.
    logbox_header = new QHBoxLayout();
    logbox_header->setSpacing(LOGBOX_LABEL_Y);
    // The layout's spacing also falls between this spacer and the title, so LOGBOX_LABEL_Y is
    // subtracted here. Margin plus spacer plus spacing then sums to LOGBOX_TEXTEDIT_X +
    // (LOGBOX_LABEL_X - LOGBOX_TEXTEDIT_X - LOGBOX_LABEL_Y) + LOGBOX_LABEL_Y = LOGBOX_LABEL_X.
    logbox_header->addSpacing(LOGBOX_LABEL_X - LOGBOX_TEXTEDIT_X - LOGBOX_LABEL_Y);
    logbox_header->addWidget(logbox_label, 0, Qt::AlignLeft);
    auto *tools = new QHBoxLayout();
    // The catalogue's button pitch less one button's width leaves the gap between buttons. For
    // instance, buttons at x=10 and x=40 that are 24 wide leave 6.
    tools->setSpacing(VERBOSE_BUTTON_X - CLEAR_BUTTON_X - LOGBOX_BUTTON_SIZE);
    tools->addWidget(clear_button);
    tools->addWidget(verbose_button);
    tools->addWidget(export_button);
    tools->addStretch(1);
    tools->addWidget(version_label);
    auto *logbox = new QVBoxLayout(logbox_frame);
    logbox->setContentsMargins(LOGBOX_TEXTEDIT_X, LOGBOX_LABEL_Y / 2, LOGBOX_TEXTEDIT_X,
                               LOGBOX_LABEL_Y);
    logbox->setSpacing(LOGBOX_LABEL_Y / 2);
    logbox->addLayout(logbox_header);
    logbox->addWidget(logbox_textedit, 1);
    logbox->addLayout(tools);

    // --- The chart over the log, their shares to be dragged ---
    graph_log_splitter = new QSplitter(Qt::Vertical, main_frame);
    graph_log_splitter->setObjectName(QString::fromLatin1(GRAPH_LOG_SPLITTER_NAME));
    // The handle is as wide as the side and bottom margins of the splitter row, so the chart and
    // the log are set apart by the same gap as from the frame's edges.
    graph_log_splitter->setHandleWidth(GRAPH_FRAME_X);
    // When not collapsible, a drag stops at each pane's minimum (the chart view's minimum size,
    // the log's few lines) instead of hiding a pane.
    graph_log_splitter->setChildrenCollapsible(false);
    graph_log_splitter->addWidget(graph_frame);
    graph_log_splitter->addWidget(logbox_frame);
    // Room a larger window gains goes mostly to the chart.
    graph_log_splitter->setStretchFactor(0, 2);
    graph_log_splitter->setStretchFactor(1, 1);
    // These heights give only the first share; the stretch factors above then divide any later
    // change in height.
    graph_log_splitter->setSizes({GRAPH_FRAME_HEIGHT, LOGBOX_FRAME_HEIGHT});

    auto *bands = new QVBoxLayout(main_frame);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(title_frame);
    bands->addWidget(h_line);
    // The gap from the line's bottom to the chart frame's top. For instance, a line at y=80 that
    // is 2 high, with the frame at y=90, leaves 8.
    bands->addSpacing(GRAPH_FRAME_Y - H_LINE_Y - H_LINE_HEIGHT);
    auto *split = new QHBoxLayout();
    split->setContentsMargins(GRAPH_FRAME_X, 0, GRAPH_FRAME_X, GRAPH_FRAME_X);
    split->addWidget(graph_log_splitter);
    // Only this row has stretch; the title frame and the line have fixed heights, so every change
    // in window height reaches the splitter.
    bands->addLayout(split, 1);

    // This runs last because it touches nearly every widget built above. The members start as
    // nullptr, so an earlier call would reach null pointers.
    Name_For_Assistive_Tools();
}

// What a screen reader says for each control: many show only an icon, and
// the boxes' labels are separate widgets.
void UI_MainWindow::Name_For_Assistive_Tools() {
    // Each name is a UTF-8 literal paired with the widget it names; the loop below converts each
    // name to a QString.
    const std::initializer_list<std::pair<QWidget *, const char *>> names = {
        {connect_button, "Connect to the board"},
        {disconnect_button, "Disconnect from the board"},
        {sweep_button, "Sweep all PPC codes"},
        {sweep_stop_button, "Stop the sweep"},
        {hex_button, "Load a firmware hex file"},
        {hex_stop_button, "Stop the firmware upload"},
        {fs_vout_spinbox, "VOUT1 at start-up (full scale), volts"},
        {vout_in_spinbox, "Target VOUT1, volts"},
        {ppc_in_spinbox, "PPC code to write"},
        {vp_chart_view, "Chart of VOUT1 against PPC code"},
        {vout_out_value_label, "VOUT1 of the chip's code"},
        {ppc_out_value_label, "PPC code of the chip"},
        {logbox_textedit, "Log"},
        {clear_button, "Clear the log"},
        {verbose_button, "Verbose log"},
        {export_button, "Export the log or the last sweep"},
        {version_label, "Firmware version of the board"},
        {graph_log_splitter, "Share of the height between chart and log"},
    };
    for (const auto &[widget, name] : names) {
        widget->setAccessibleName(QString::fromUtf8(name));
    }
    // Each buddy ties a label to its spin box. A mnemonic in the label's text then moves focus to
    // the box, and the label is reported as the box's label.
    fs_vout_label->setBuddy(fs_vout_spinbox);
    vout_in_label->setBuddy(vout_in_spinbox);
    ppc_in_label->setBuddy(ppc_in_spinbox);
}

void UI_MainWindow::Place_Status_Line(QWidget *status_line) {
    // This needs setup_ui to have run first, because logbox_header is null before it. Stretch 1
    // gives the status line all of the row's width left after the title.
    logbox_header->addWidget(status_line, 1);
}

QBoxLayout *UI_MainWindow::Title_Group(std::initializer_list<QWidget *> buttons, QWidget *header) {
    // Qt layouts give a hidden widget no room, so only the visible button of each pair takes the
    // slot. Each button is centred over the header added after them.
    auto *group = new QVBoxLayout();
    group->setSpacing(0);
    for (QWidget *button : buttons) {
        group->addWidget(button, 0, Qt::AlignHCenter);
    }
    group->addWidget(header);
    return group;
}

LabelClass *UI_MainWindow::New_Logo(const char *name, int width, int height, const char *style,
                                    const char *image) {
    // The logo is parented to title_frame, so setup_ui must have created that frame before calling
    // this helper.
    auto *logo = new LabelClass(title_frame);
    logo->_set_name(name);
    logo->_set_fixed_size(width, height);
    logo->_set_style(style);
    logo->_set_pix_map(QString(image));
    return logo;
}

// Each range is set before the start value, which it would otherwise clip
// (the toolkit's default maximum of 99 would turn 251 into 99).
template <class Box>
Box *UI_MainWindow::New_Spinbox(const char *name, double minimum, double maximum, double value) {
    // Box is either of the two spin box types. The limits and the start value arrive as doubles,
    // whatever the box type.
    auto *box = new Box(control_frame);
    box->_set_name(name);
    box->_set_fixed_size(CONTROL_INPUT_WIDTH, CONTROL_INPUT_HEIGHT);
    box->_set_font(body_font);
    box->_set_range(minimum, maximum);
    box->setValue(value);
    return box;
}

FrameClass *UI_MainWindow::New_Separator(const char *name) {
    auto *line = new FrameClass(control_frame);
    line->_set_name(name);
    // Every separator from here has the same size and is parented to control_frame; setup_ui moves
    // one of them to title_frame afterwards.
    line->_set_fixed_size(VLINE_WIDTH, VLINE_HEIGHT);
    line->_set_style(VLINE_STYLE);
    line->_set_shape(QFrame::VLine);
    line->_set_shadow(QFrame::Sunken);
    return line;
}

// The header under a button or a group, in the strip's last pixels.
LabelClass *UI_MainWindow::New_Header(const char *name, const char *text) {
    auto *label = new LabelClass(control_frame);
    label->_set_name(name);
    label->_set_minimum_width(CONTROL_HEADER_WIDTH);
    // The header takes what is left of the strip's height under the top margin and a button. For
    // instance, 100 - 5 - 60 = 35, so button and header fill the strip exactly.
    label->_set_fixed_height(TITLE_FRAME_HEIGHT - STRIP_MARGIN - CONNECT_BUTTON_HEIGHT);
    label->_set_style(TRANSPARENT_STYLE);
    label->_set_text(text);
    label->_set_alignment(Qt::AlignCenter);
    label->_set_font(header_font);
    return label;
}

ButtonClass *UI_MainWindow::New_Title_Button(const char *name, const char *style, const QIcon &icon,
                                             const char *tooltip) {
    auto *button = new ButtonClass(control_frame);
    button->_set_name(name);
    // Every title button has the same fixed size, so swapping the visible button of a pair moves
    // nothing around it.
    button->_set_fixed_size(CONNECT_BUTTON_WIDTH, CONNECT_BUTTON_HEIGHT);
    button->_set_style(style);
    button->_set_icon(icon);
    button->_set_icon_size(icon_size);
    button->_set_tooltip(tooltip);
    return button;
}

LabelClass *UI_MainWindow::New_Input_Label(const char *name, const char *text) {
    auto *label = new LabelClass(control_frame);
    label->_set_name(name);
    // The minimum width is the same CONTROL_BODY_WIDTH that GAP's derivation subtracts, so the gap
    // after the label matches the catalogue's.
    label->_set_minimum_width(CONTROL_BODY_WIDTH);
    label->_set_fixed_height(CONTROL_BODY_HEIGHT);
    label->_set_style(TRANSPARENT_STYLE);
    label->_set_text(text);
    label->_set_alignment(Qt::AlignRight | Qt::AlignVCenter);
    label->_set_font(body_font_bold);
    return label;
}

// At least width wide, and wide enough for the widest text it is to show.
LineEditClass *UI_MainWindow::New_Readout(const char *name, int width, const char *text,
                                          const char *widest) {
    auto *readout = new LineEditClass(output_frame);
    readout->_set_name(name);
    readout->_set_style(OUTPUT_STYLE);
    readout->_set_text(text);
    readout->_set_alignment(Qt::AlignLeft);
    readout->_set_font(body_font_bold);
    readout->_set_read_only(true);
    const QFontMetrics metrics = readout->fontMetrics();
    // The text's advance plus two average character widths leaves room for padding. For instance,
    // a 90-pixel text with 7-pixel characters needs 104, so a width of 120 is kept; a 130-pixel
    // text raises it to 144.
    const int needed = metrics.horizontalAdvance(QString::fromUtf8(widest ? widest : text)) +
                       2 * metrics.averageCharWidth();
    readout->_set_fixed_size(std::max(width, needed), CONTROL_BODY_HEIGHT);
    // A click selects the value for copying; Tab passes over it, as over a label.
    readout->setFocusPolicy(Qt::ClickFocus);
    return readout;
}

ButtonClass *UI_MainWindow::New_Logbox_Button(const char *tooltip, const QIcon &icon) {
    auto *button = new ButtonClass(logbox_frame);
    // The log tools have no object name, unlike the title buttons. They use the smaller
    // mini_icon_size, which must be set before this helper runs.
    button->_set_fixed_size(LOGBOX_BUTTON_SIZE, LOGBOX_BUTTON_SIZE);
    button->_set_style(LOGBOX_BUTTON_STYLE);
    button->_set_tooltip(tooltip);
    button->_set_icon(icon);
    button->_set_icon_size(mini_icon_size);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}
