/*
 * Lays out the port window once: the fonts and icon first, then the window's flags, size, style,
 * title, modality and place, then a frame over the whole window that holds a label, the port list
 * and the connect button. setup_ui must run before any widget field is used, since until then they
 * stay null. Nothing is connected here: the list is empty and the button does nothing until its
 * owner wires them.
 */
#include "APP/Port_Window_Designer.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "APP/GUI_Lib/Frame_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/Widget_Class.h"

#include <QGuiApplication>
#include <QScreen>

using namespace UI_Header;

void UI_PortWindow::setup_ui(WidgetClass *port_window) {
    body_font_bold = FontClass(UI_FONT_STYLE, BODY_FONT_SIZE, UI_BOLD);
    body_font = FontClass(UI_FONT_STYLE, BODY_FONT_SIZE, UI_REGULAR);
    button_font_bold = FontClass(UI_FONT_STYLE, 15, UI_BOLD);
    port_window_icon = IconClass(PORT_WINDOW_ICON);

    // CustomizeWindowHint drops the default title bar buttons, so of them only the close button,
    // asked for again here, is shown.
    port_window->_set_window_flags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                   Qt::WindowCloseButtonHint);
    port_window->_set_name(PORT_WINDOW_NAME);
    port_window->_set_fixed_size(PORT_WINDOW_WIDTH, PORT_WINDOW_HEIGHT);
    port_window->_set_style(PORT_WINDOW_STYLE);
    port_window->_set_window_title(PORT_WINDOW_TITLE);
    port_window->_set_window_icon(port_window_icon);
    // ApplicationModal blocks input to every other window of the application until this one
    // closes.
    port_window->_set_window_modality(Qt::ApplicationModal);
    // Centred on the primary screen's available area, without the task bar, and lifted 10 pixels;
    // were that area 1920 wide and the window 400 wide, x would be 960 - 200 = 760.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    port_window->_set_location(
        static_cast<int>(screen.width() / 2.0 - PORT_WINDOW_WIDTH / 2.0),
        static_cast<int>(screen.height() / 2.0 - PORT_WINDOW_HEIGHT / 2.0 - 10));

    // The frame covers the whole window and is the parent of the label, list and button, so their
    // locations are in its coordinates.
    port_frame = new FrameClass(port_window);
    port_frame->_set_name(PORT_FRAME_NAME);
    port_frame->_set_size(PORT_WINDOW_WIDTH, PORT_WINDOW_HEIGHT);
    port_frame->_set_style(TRANSPARENT_STYLE);

    port_label = new LabelClass(port_frame);
    port_label->_set_name(PORT_LABEL_NAME);
    port_label->_set_location(PORT_W_LABEL_X, PORT_W_LABEL_Y);
    port_label->_set_size(PORT_W_LABEL_WIDTH, SETTINGS_LABEL_HEIGHT);
    port_label->_set_style(TRANSPARENT_STYLE);
    port_label->_set_text(PORT_LABEL_TEXT);
    port_label->_set_alignment(Qt::AlignLeft);
    port_label->_set_font(body_font_bold);

    port_combobox = new ComboBoxClass(port_frame);
    port_combobox->_set_name(PORT_COMBO_NAME);
    port_combobox->_set_location(PORT_COMBO_X, PORT_COMBO_Y);
    port_combobox->_set_size(SETTINGS_INPUT_WIDTH, SETTINGS_INPUT_HEIGHT);
    port_combobox->_set_font(body_font);

    connect_button = new ButtonClass(port_frame);
    connect_button->_set_name(CONNECT_BUTTON_NAME);
    connect_button->_set_location(CONNECT_W_BUTTON_X, CONNECT_W_BUTTON_Y);
    connect_button->_set_size(CONNECT_W_BUTTON_WIDTH, CONNECT_W_BUTTON_HEIGHT);
    connect_button->_set_style(LOAD_BUTTON_STYLE);
    connect_button->_set_tooltip(CONNECT_BUTTON_TOOLTIP);
    connect_button->_set_visible(true);
    connect_button->_set_text(CONNECT_BUTTON_TEXT);
    connect_button->_set_font(button_font_bold);
}
