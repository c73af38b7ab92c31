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

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

using namespace UI_Header;

void UI_MainWindow::setup_ui(MainWindowClass *main_window) {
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

    icon_size = QSize(ICON_SIZE, ICON_SIZE);
    mini_icon_size = QSize(MINI_ICON_SIZE, MINI_ICON_SIZE);

    // --- The window ---
    main_window->_set_name(MAIN_WINDOW_NAME);
    main_window->_set_size(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    main_window->_set_style(QString());
    main_window->_set_window_title(MAIN_WINDOW_TITLE);
    main_window->_set_window_icon(main_window_icon);
    main_window->_set_fixed_size(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    // Ten pixels above the centre of the available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main_window->_set_location(
        static_cast<int>(screen.width() / 2.0 - MAIN_WINDOW_WIDTH / 2.0),
        static_cast<int>(screen.height() / 2.0 - MAIN_WINDOW_HEIGHT / 2.0 - 10));

    // --- Bands and frames ---
    central_widget = new WidgetClass(main_window);
    central_widget->_set_size(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    central_widget->_set_style(QString());
    main_window->_set_central_widget(central_widget);

    main_frame = new FrameClass(central_widget);
    main_frame->_set_location(0, 0);
    main_frame->_set_size(MAIN_WINDOW_WIDTH, MAIN_WINDOW_HEIGHT);
    main_frame->_set_style(MAIN_FRAME_STYLE);

    title_frame = new FrameClass(main_frame);
    title_frame->_set_location(0, 0);
    title_frame->_set_size(MAIN_WINDOW_WIDTH, TITLE_FRAME_HEIGHT);
    title_frame->_set_style(TITLE_FRAME_STYLE);

    h_line = new FrameClass(main_frame);
    h_line->_set_location(H_LINE_X, H_LINE_Y);
    h_line->_set_size(MAIN_WINDOW_WIDTH, H_LINE_HEIGHT);
    h_line->_set_style(HLINE_STYLE);
    h_line->_set_shape(QFrame::HLine);
    h_line->_set_shadow(QFrame::Sunken);

    halvern_logo = New_Logo(HALVERN_LOGO_NAME, HALVERN_LOGO_X, HALVERN_LOGO_Y, HALVERN_LOGO_WIDTH,
                            HALVERN_LOGO_HEIGHT, HALVERN_LOGO_STYLE, HALVERN_IMAGE);
    ppc_logo = New_Logo(PPC_LOGO_NAME, PPC_LOGO_X, PPC_LOGO_Y, PPC_LOGO_WIDTH, PPC_LOGO_HEIGHT,
                        PPC_LOGO_STYLE, PPC_IMAGE);
    halvern_logo->setToolTip(QString::fromUtf8(LOGO_TOOLTIP));
    ppc_logo->setToolTip(QString::fromUtf8(LOGO_TOOLTIP));

    control_frame = new FrameClass(title_frame);
    control_frame->_set_name(CONTROL_FRAME_NAME);
    control_frame->_set_location(0, 0);
    control_frame->_set_size(MAIN_WINDOW_WIDTH, CONTROL_FRAME_HEIGHT);
    control_frame->_set_style(TRANSPARENT_STYLE);

    // --- Title strip ---
    connect_button = New_Title_Button(CONNECT_BUTTON_NAME, CONNECT_BUTTON_X, CONNECT_BUTTON_STYLE,
                                      connect_icon, CONNECT_BUTTON_TOOLTIP);
    disconnect_button =
        New_Title_Button(DISCONNECT_BUTTON_NAME, DISCONNECT_BUTTON_X, DISCONNECT_BUTTON_STYLE,
                         disconnect_icon, DISCONNECT_BUTTON_TOOLTIP);
    disconnect_button->_set_visible(false);
    v_line_1 = New_Separator(VLINE1_NAME, VLINE1_X, VLINE_Y, VLINE_HEIGHT);
    sweep_button = New_Title_Button(SWEEP_BUTTON_NAME, SWEEP_BUTTON_X, SWEEP_BUTTON_STYLE,
                                    sweep_icon, SWEEP_BUTTON_TOOLTIP);
    sweep_button->_set_enabled(false);
    sweep_stop_button = New_Title_Button(SWEEP_BUTTON_NAME, SWEEP_BUTTON_X, SWEEP_BUTTON_STOP_STYLE,
                                         sweep_icon, SWEEP_STOP_BUTTON_TOOLTIP);
    sweep_stop_button->_set_visible(false);
    v_line_2 = New_Separator(VLINE2_NAME, VLINE2_X, VLINE_Y, VLINE_HEIGHT);

    port_label = New_Header(PORT_LABEL_NAME, PORT_LABEL_X, CONTROL_HEADER_WIDTH, PORT_LABEL_TEXT);
    sweep_label =
        New_Header(SWEEP_LABEL_NAME, CONTROL_HEADER_WIDTH, CONTROL_HEADER_WIDTH, SWEEP_LABEL_TEXT);
    input_label = New_Header(INPUT_LABEL_NAME, 2 * CONTROL_HEADER_X - 10, CONTROL_HEADER_WIDTH + 20,
                             INPUT_LABEL_TEXT);

    fs_vout_label =
        New_Input_Label(FS_VOUT_LABEL_NAME, FS_VOUT_LABEL_X, FS_VOUT_LABEL_Y, FS_VOUT_LABEL_TEXT);
    fs_vout_spinbox =
        New_Spinbox<DoubleSpinBoxClass>(FS_VOUT_SPBOX_NAME, FS_VOUT_SPBOX_X, FS_VOUT_SPBOX_Y,
                                        FS_VOUT_SPBOX_MIN, FS_VOUT_SPBOX_MAX, FS_VOUT_SPBOX_VAL);

    vout_in_label =
        New_Input_Label(VOUT_LABEL_NAME, VOUT_IN_LABEL_X, VOUT_IN_LABEL_Y, VOUT_IN_LABEL_TEXT);
    vout_in_spinbox =
        New_Spinbox<DoubleSpinBoxClass>(VOUT_IN_SPBOX_NAME, VOUT_IN_SPBOX_X, VOUT_IN_SPBOX_Y,
                                        VOUT_IN_SPBOX_MIN, VOUT_IN_SPBOX_MAX, VOUT_IN_SPBOX_VAL);

    ppc_in_label = New_Input_Label(PPC_LABEL_NAME, PPC_IN_LABEL_X, PPC_IN_LABEL_Y, PPC_LABEL_TEXT);
    ppc_in_spinbox =
        New_Spinbox<SpinBoxClass>(PPC_IN_SPBOX_NAME, PPC_IN_SPBOX_X, PPC_IN_SPBOX_Y,
                                  PPC_IN_SPBOX_MIN, PPC_IN_SPBOX_MAX, PPC_IN_SPBOX_VAL);

    v_line_4 = New_Separator(VLINE4_NAME, VLINE4_X, VLINE_Y, VLINE_HEIGHT);
    hex_button = New_Title_Button(HEX_BUTTON_NAME, HEX_BUTTON_X, HEX_BUTTON_STYLE, load_icon,
                                  HEX_BUTTON_TOOLTIP);
    hex_stop_button = New_Title_Button(HEX_STOP_BUTTON_NAME, HEX_BUTTON_X, SWEEP_BUTTON_STOP_STYLE,
                                       load_icon, HEX_STOP_BUTTON_TOOLTIP);
    hex_stop_button->_set_visible(false);
    hex_label = New_Header(HEX_LABEL_NAME, HEX_LABEL_X, CONTROL_HEADER_WIDTH, HEX_LABEL_TEXT);
    v_line_3 = New_Separator(VLINE3_NAME, VLINE3_X, VLINE_Y + 5, VLINE_HEIGHT - 5);

    // --- Graph area ---
    graph_frame = new FrameClass(main_frame);
    graph_frame->_set_name(GRAPH_FRAME_NAME);
    graph_frame->_set_location(GRAPH_FRAME_X, GRAPH_FRAME_Y);
    graph_frame->_set_size(GRAPH_FRAME_WIDTH, GRAPH_FRAME_HEIGHT);
    graph_frame->_set_style(GRAPH_FRAME_STYLE);

    graph_widget = new WidgetClass(graph_frame);
    graph_widget->_set_name(GRAPH_WIDGET_NAME);
    graph_widget->_set_location(GRAPH_WIDGET_X, GRAPH_WIDGET_Y);
    graph_widget->_set_size(GRAPH_WIDGET_WIDTH, GRAPH_WIDGET_HEIGHT);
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
    vp_chart->_add_series(vp_series_line);
    vp_chart->_add_series(vp_series);
    vp_chart->_add_series(vp_scatter);
    vp_chart->_add_series(vp_scatter_line);
    vp_chart->_add_axis(vp_axis_x, Qt::AlignBottom);
    vp_chart->_add_axis(vp_axis_y, Qt::AlignLeft);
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
    vp_chart_view->move(0, 0);
    vp_chart_view->setFixedSize(MAIN_WINDOW_WIDTH - 20, GRAPH_WIDGET_HEIGHT);
    // The chart takes no keys: a Tab stop there would show nothing.
    vp_chart_view->setFocusPolicy(Qt::NoFocus);

    output_frame = new FrameClass(graph_frame);
    output_frame->_set_name(OUTPUT_FRAME_NAME);
    output_frame->_set_location(OUTPUT_FRAME_X, OUTPUT_FRAME_Y);
    output_frame->_set_size(OUTPUT_FRAME_WIDTH, OUTPUT_FRAME_HEIGHT);
    output_frame->_set_style(OUTPUT_STYLE);
    vout_out_value_label =
        New_Readout(VOUT_LABEL_NAME, VOUT_OUT_VALUE_LABEL_X, VOUT_OUT_VALUE_LABEL_Y,
                    VOUT_OUT_VALUE_LABEL_WIDTH, VOUT_OUT_VALUE_LABEL_TEXT);
    ppc_out_value_label = New_Readout(PPC_LABEL_NAME, PPC_OUT_VALUE_LABEL_X, PPC_OUT_VALUE_LABEL_Y,
                                      PPC_OUT_VALUE_LABEL_WIDTH, PPC_OUT_VALUE_LABEL_TEXT);
    // The code readout is as wide as its longest text, a write on its way
    // included; the frame grows to the left, into the chart's free corner.
    const int widest = ppc_out_value_label->fontMetrics().horizontalAdvance(
                           QString::fromUtf8(READOUT_WIDEST_TEXT)) +
                       2 * ppc_out_value_label->fontMetrics().averageCharWidth();
    if (widest > PPC_OUT_VALUE_LABEL_WIDTH) {
        const int extra = widest - PPC_OUT_VALUE_LABEL_WIDTH;
        ppc_out_value_label->_set_size(widest, CONTROL_BODY_HEIGHT);
        output_frame->_set_location(OUTPUT_FRAME_X - extra, OUTPUT_FRAME_Y);
        output_frame->_set_size(OUTPUT_FRAME_WIDTH + extra, OUTPUT_FRAME_HEIGHT);
    }

    // --- Log box ---
    logbox_frame = new FrameClass(main_frame);
    logbox_frame->_set_name(LOGBOX_FRAME_NAME);
    logbox_frame->_set_location(LOGBOX_FRAME_X, LOGBOX_FRAME_Y);
    logbox_frame->_set_size(LOGBOX_FRAME_WIDTH, LOGBOX_FRAME_HEIGHT);
    logbox_frame->_set_style(HEADER_STYLE);

    logbox_label = new LabelClass(logbox_frame);
    logbox_label->_set_name(LOGBOX_LABEL_NAME);
    logbox_label->_set_location(LOGBOX_LABEL_X, LOGBOX_LABEL_Y);
    logbox_label->_set_size(CONTROL_HEADER_WIDTH, CONTROL_HEADER_HEIGHT);
    logbox_label->_set_style(TRANSPARENT_STYLE);
    logbox_label->_set_text(LOGBOX_LABEL_TEXT);
    logbox_label->_set_alignment(Qt::AlignLeft);
    logbox_label->_set_font(logbox_font);

    logbox_textedit = new TextEditClass(logbox_frame);
    logbox_textedit->_set_name(LOGBOX_TEXTEDIT_NAME);
    logbox_textedit->_set_location(LOGBOX_TEXTEDIT_X, LOGBOX_TEXTEDIT_Y);
    logbox_textedit->_set_size(LOGBOX_TEXTEDIT_WIDTH, LOGBOX_TEXTEDIT_HEIGHT);
    logbox_textedit->_set_style(LOGBOX_STYLE);
    logbox_textedit->setReadOnly(true);
    logbox_textedit->setFont(body_small_font);
    logbox_textedit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logbox_textedit->verticalScrollBar()->setStyleSheet(SCROLL_STYLE);
    logbox_textedit->setUndoRedoEnabled(false);

    export_button =
        New_Logbox_Button(EXPORT_BUTTON_X, EXPORT_BUTTON_Y, EXPORT_BUTTON_TOOLTIP, export_icon);
    clear_button =
        New_Logbox_Button(CLEAR_BUTTON_X, CLEAR_BUTTON_Y, CLEAR_BUTTON_TOOLTIP, clear_icon);
    verbose_button =
        New_Logbox_Button(VERBOSE_BUTTON_X, VERBOSE_BUTTON_Y, VERBOSE_BUTTON_TOOLTIP, verbose_icon);
    // From the keyboard the log box is a stop of its own, and its tools follow it in the order
    // they stand in; clicking a tool leaves the focus where it was.
    logbox_textedit->setFocusPolicy(Qt::StrongFocus);
    logbox_textedit->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
    QWidget::setTabOrder(logbox_textedit, clear_button);
    QWidget::setTabOrder(clear_button, verbose_button);
    QWidget::setTabOrder(verbose_button, export_button);

    version_label = new LabelClass(logbox_frame);
    version_label->_set_name(VERSION_LABEL_NAME);
    version_label->_set_location(VERSION_LABEL_X, VERSION_LABEL_Y);
    version_label->_set_size(VERSION_LABEL_WIDTH, VERSION_LABEL_HEIGHT);
    version_label->_set_style(TRANSPARENT_STYLE);
    version_label->_set_text(VERSION_LABEL_TEXT);
    version_label->_set_alignment(Qt::AlignRight);
    version_label->_set_font(version_font);
}

LabelClass *UI_MainWindow::New_Logo(const char *name, int x, int y, int width, int height,
                                    const char *style, const char *image) {
    auto *logo = new LabelClass(title_frame);
    logo->_set_name(name);
    logo->_set_location(x, y);
    logo->_set_size(width, height);
    logo->_set_style(style);
    logo->_set_pix_map(QString(image));
    return logo;
}

// Each range is set before the start value, which it would otherwise clip
// (the toolkit's default maximum of 99 would turn 251 into 99).
template <class Box>
Box *UI_MainWindow::New_Spinbox(const char *name, int x, int y, double minimum, double maximum,
                                double value) {
    auto *box = new Box(control_frame);
    box->_set_name(name);
    box->_set_location(x, y);
    box->_set_size(CONTROL_INPUT_WIDTH, CONTROL_INPUT_HEIGHT);
    box->_set_font(body_font);
    box->_set_range(minimum, maximum);
    box->setValue(value);
    return box;
}

FrameClass *UI_MainWindow::New_Separator(const char *name, int x, int y, int height) {
    auto *line = new FrameClass(control_frame);
    line->_set_name(name);
    line->_set_location(x, y);
    line->_set_size(VLINE_WIDTH, height);
    line->_set_style(VLINE_STYLE);
    line->_set_shape(QFrame::VLine);
    line->_set_shadow(QFrame::Sunken);
    return line;
}

LabelClass *UI_MainWindow::New_Header(const char *name, int x, int width, const char *text) {
    auto *label = new LabelClass(control_frame);
    label->_set_name(name);
    label->_set_location(x, INPUT_LABEL_Y);
    label->_set_size(width, CONTROL_HEADER_HEIGHT);
    label->_set_style(TRANSPARENT_STYLE);
    label->_set_text(text);
    label->_set_alignment(Qt::AlignCenter);
    label->_set_font(header_font);
    return label;
}

ButtonClass *UI_MainWindow::New_Title_Button(const char *name, int x, const char *style,
                                             const QIcon &icon, const char *tooltip) {
    auto *button = new ButtonClass(control_frame);
    button->_set_name(name);
    button->_set_location(x, CONNECT_BUTTON_Y);
    button->_set_size(CONNECT_BUTTON_WIDTH, CONNECT_BUTTON_HEIGHT);
    button->_set_style(style);
    button->_set_icon(icon);
    button->_set_icon_size(icon_size);
    button->_set_tooltip(tooltip);
    return button;
}

LabelClass *UI_MainWindow::New_Input_Label(const char *name, int x, int y, const char *text) {
    auto *label = new LabelClass(control_frame);
    label->_set_name(name);
    label->_set_location(x, y);
    label->_set_size(CONTROL_BODY_WIDTH, CONTROL_BODY_HEIGHT);
    label->_set_style(TRANSPARENT_STYLE);
    label->_set_text(text);
    label->_set_alignment(Qt::AlignRight);
    label->_set_font(body_font_bold);
    return label;
}

LineEditClass *UI_MainWindow::New_Readout(const char *name, int x, int y, int width,
                                          const char *text) {
    auto *readout = new LineEditClass(output_frame);
    readout->_set_name(name);
    readout->_set_location(x, y);
    readout->_set_size(width, CONTROL_BODY_HEIGHT);
    readout->_set_style(OUTPUT_STYLE);
    readout->_set_text(text);
    readout->_set_alignment(Qt::AlignLeft);
    readout->_set_font(body_font_bold);
    readout->_set_read_only(true);
    // A click selects the value for copying; Tab passes over it, as over a label.
    readout->setFocusPolicy(Qt::ClickFocus);
    return readout;
}

ButtonClass *UI_MainWindow::New_Logbox_Button(int x, int y, const char *tooltip,
                                              const QIcon &icon) {
    auto *button = new ButtonClass(logbox_frame);
    button->_set_location(x, y);
    button->_set_size(LOGBOX_BUTTON_SIZE, LOGBOX_BUTTON_SIZE);
    button->_set_style(LOGBOX_BUTTON_STYLE);
    button->_set_tooltip(tooltip);
    button->_set_icon(icon);
    button->_set_icon_size(mini_icon_size);
    button->setFocusPolicy(Qt::TabFocus);
    button->_set_visible(false);
    return button;
}
