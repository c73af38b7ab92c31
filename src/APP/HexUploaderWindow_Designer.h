#pragma once

// Layout of the firmware uploader window: creates every widget as a named
// member and connects nothing.

#include "Evaluation/Flash_Tools.h"
#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "APP/GUI_Lib/Font_Class.h"
#include "APP/GUI_Lib/Frame_Class.h"
#include "APP/GUI_Lib/Icon_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/LineEdit_Class.h"
#include "APP/GUI_Lib/Widget_Class.h"

#include <QPoint>
#include <QSize>
#include <QString>

class UI_HexUploaderWindow {
public:
    void setup_ui(WidgetClass *hex_window);

    // Top-left corner that centres the window, slightly raised, on a screen
    // area of the given size.
    static QPoint Window_Position(const QSize &available);

    FontClass body_font_bold;
    FontClass body_font;
    FontClass button_font_bold;
    IconClass hex_window_icon;

    FrameClass *hex_frame = nullptr;
    LabelClass *target_label = nullptr;
    LabelClass *port_label = nullptr;
    LabelClass *baud_label = nullptr;
    LabelClass *cli_label = nullptr;
    LabelClass *conf_label = nullptr;
    LabelClass *hex_label = nullptr;
    ComboBoxClass *target_combobox = nullptr;
    ComboBoxClass *port_combobox = nullptr;
    ComboBoxClass *baud_rate_combobox = nullptr;
    LineEditClass *cli_line_edit = nullptr;
    ButtonClass *cli_button = nullptr;
    LineEditClass *conf_line_edit = nullptr;
    ButtonClass *conf_button = nullptr;
    LineEditClass *hex_line_edit = nullptr;
    ButtonClass *hex_button = nullptr;
    ButtonClass *load_button = nullptr;
};
