#pragma once

// Builds the port window: a port list and a connect button; connects nothing.

#include "APP/GUI_Lib/Font_Class.h"
#include "APP/GUI_Lib/Icon_Class.h"

class ButtonClass;
class ComboBoxClass;
class FrameClass;
class LabelClass;
class WidgetClass;

class UI_PortWindow {
public:
    void setup_ui(WidgetClass *port_window);

    FontClass body_font_bold;
    FontClass body_font;
    FontClass button_font_bold;
    IconClass port_window_icon;

    FrameClass *port_frame = nullptr;
    LabelClass *port_label = nullptr;
    ComboBoxClass *port_combobox = nullptr;
    ButtonClass *connect_button = nullptr;
};
