#pragma once

// Builds every widget of the main window and the layouts that place them:
// the title strip over the chart and the log, which share the rest of the
// height in a splitter the user can drag. Connects nothing.

#include "APP/GUI_Lib/Font_Class.h"
#include "APP/GUI_Lib/Icon_Class.h"

#include <QSize>

#include <initializer_list>

class AxisClass;
class QBoxLayout;
class QHBoxLayout;
class QSplitter;
class QWidget;
class ButtonClass;
class ChartClass;
class ChartViewClass;
class DoubleSpinBoxClass;
class FrameClass;
class LabelClass;
class LineEditClass;
class MainWindowClass;
class ScatterSeriesClass;
class SeriesClass;
class SpinBoxClass;
class TextEditClass;
class WidgetClass;

class UI_MainWindow {
public:
    void setup_ui(MainWindowClass *main_window);
    // Puts the status line in the log box's title row, right of the title.
    void Place_Status_Line(QWidget *status_line);

    FontClass header_font;
    FontClass logbox_font;
    FontClass version_font;
    FontClass body_font_bold;
    FontClass body_font;
    FontClass body_small_font_bold;
    FontClass body_small_font;

    IconClass main_window_icon;
    IconClass connect_icon;
    IconClass sweep_icon;
    IconClass disconnect_icon;
    IconClass load_icon;
    IconClass clear_icon;
    IconClass verbose_icon;
    IconClass export_icon;

    QSize icon_size;
    QSize mini_icon_size;

    WidgetClass *central_widget = nullptr;
    FrameClass *main_frame = nullptr;
    FrameClass *title_frame = nullptr;
    FrameClass *h_line = nullptr;
    LabelClass *halvern_logo = nullptr;
    LabelClass *ppc_logo = nullptr;
    FrameClass *control_frame = nullptr;
    FrameClass *graph_frame = nullptr;
    FrameClass *logbox_frame = nullptr;
    // The graph frame over the log box frame.
    QSplitter *graph_log_splitter = nullptr;

    ButtonClass *connect_button = nullptr;
    ButtonClass *disconnect_button = nullptr;
    FrameClass *v_line_1 = nullptr;
    ButtonClass *sweep_button = nullptr;
    ButtonClass *sweep_stop_button = nullptr;
    FrameClass *v_line_2 = nullptr;
    LabelClass *port_label = nullptr;
    LabelClass *sweep_label = nullptr;
    LabelClass *input_label = nullptr;
    LabelClass *fs_vout_label = nullptr;
    DoubleSpinBoxClass *fs_vout_spinbox = nullptr;
    LabelClass *vout_in_label = nullptr;
    DoubleSpinBoxClass *vout_in_spinbox = nullptr;
    LabelClass *ppc_in_label = nullptr;
    SpinBoxClass *ppc_in_spinbox = nullptr;
    FrameClass *v_line_4 = nullptr;
    ButtonClass *hex_button = nullptr;
    // In the upload button's place while the flashing program runs.
    ButtonClass *hex_stop_button = nullptr;
    LabelClass *hex_label = nullptr;
    FrameClass *v_line_3 = nullptr;

    WidgetClass *graph_widget = nullptr;
    AxisClass *vp_axis_x = nullptr;
    AxisClass *vp_axis_y = nullptr;
    SeriesClass *vp_series = nullptr;
    ScatterSeriesClass *vp_scatter = nullptr;
    SeriesClass *vp_series_line = nullptr;
    ScatterSeriesClass *vp_scatter_line = nullptr;
    ChartClass *vp_chart = nullptr;
    ChartViewClass *vp_chart_view = nullptr;
    FrameClass *output_frame = nullptr;
    LineEditClass *vout_out_value_label = nullptr;
    LineEditClass *ppc_out_value_label = nullptr;

    LabelClass *logbox_label = nullptr;
    TextEditClass *logbox_textedit = nullptr;
    ButtonClass *export_button = nullptr;
    ButtonClass *clear_button = nullptr;
    ButtonClass *verbose_button = nullptr;
    LabelClass *version_label = nullptr;

private:
    LabelClass *New_Logo(const char *name, int width, int height, const char *style,
                         const char *image);
    template <class Box>
    Box *New_Spinbox(const char *name, double minimum, double maximum, double value);
    FrameClass *New_Separator(const char *name);
    void Name_For_Assistive_Tools();
    LabelClass *New_Header(const char *name, const char *text);
    ButtonClass *New_Title_Button(const char *name, const char *style, const QIcon &icon,
                                  const char *tooltip);
    LabelClass *New_Input_Label(const char *name, const char *text);
    LineEditClass *New_Readout(const char *name, int width, const char *text,
                               const char *widest = nullptr);
    ButtonClass *New_Logbox_Button(const char *tooltip, const QIcon &icon);
    // Buttons that take turns in one place, over their header.
    static QBoxLayout *Title_Group(std::initializer_list<QWidget *> buttons, QWidget *header);

    QHBoxLayout *logbox_header = nullptr;
};
