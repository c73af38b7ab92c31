/*
 * Builds the uploader window's widgets without connecting any of them. setup_ui first makes the
 * fonts, then sets the window's flags, fixed size, style, title, icon and modality, and centres it
 * on the primary screen. It then creates a transparent frame at the origin and parents every
 * label, combo box, path field and button to that frame. Four local helpers apply name, position,
 * size and the shared settings of each kind of widget in one place; the positions, sizes, texts
 * and styles come from UI_Header constants.
 */
#include "APP/HexUploaderWindow_Designer.h"

#include <QGuiApplication>
#include <QScreen>

using namespace UI_Header;

namespace {

// The load button's text size is its own, not one of the catalogue's.
constexpr int LOAD_BUTTON_FONT_SIZE = 15;

// Creates the label on the heap with its parent passed to the constructor; nothing here keeps or
// deletes it. Every label is transparent and left-aligned.
LabelClass *Make_Label(QWidget *parent, const char *name, QPoint location, QSize size,
                       const char *text, const QFont &font) {
    auto *label = new LabelClass(parent);
    label->_set_name(name);
    label->_set_location(location.x(), location.y());
    label->_set_size(size.width(), size.height());
    label->_set_text(text);
    label->_set_style(TRANSPARENT_STYLE);
    label->_set_font(font);
    label->_set_alignment(Qt::AlignLeft);
    return label;
}

// The box starts with no items; setup_ui adds them afterwards where a list is fixed.
ComboBoxClass *Make_Combo_Box(QWidget *parent, const char *name, QPoint location, QSize size,
                              const QFont &font) {
    auto *box = new ComboBoxClass(parent);
    box->_set_name(name);
    box->_set_location(location.x(), location.y());
    box->_set_size(size.width(), size.height());
    box->_set_font(font);
    return box;
}

// The field starts read-only, and its placeholder shows a default path. A caller that accepts
// typed paths has to lift read-only itself.
LineEditClass *Make_Path_Field(QWidget *parent, const char *name, QPoint location, QSize size,
                               const char *style, const QFont &font, const QString &placeholder) {
    auto *field = new LineEditClass(parent);
    field->_set_name(name);
    field->_set_location(location.x(), location.y());
    field->_set_size(size.width(), size.height());
    field->_set_style(style);
    field->_set_font(font);
    field->setPlaceholderText(placeholder);
    field->_set_read_only(true);
    return field;
}

// No font is set here, so the button keeps its default font unless the caller sets one, as is done
// for the load button.
ButtonClass *Make_Button(QWidget *parent, const char *name, QPoint location, QSize size,
                         const char *style, const char *tooltip, const char *text) {
    auto *button = new ButtonClass(parent);
    button->_set_name(name);
    button->_set_location(location.x(), location.y());
    button->_set_size(size.width(), size.height());
    button->_set_style(style);
    button->_set_tooltip(tooltip);
    button->_set_text(text);
    return button;
}

} // namespace

// The vertical position is raised by 10 pixels. For a 1920 by 1040 area and a 600 by 400 window, x
// = 960 - 300 = 660 and y = 520 - 200 - 10 = 310. The casts truncate toward zero, so a half pixel
// from an odd size is dropped.
QPoint UI_HexUploaderWindow::Window_Position(const QSize &available) {
    const double x = available.width() / 2.0 - HEX_WINDOW_X / 2.0;
    const double y = available.height() / 2.0 - HEX_WINDOW_Y / 2.0 - 10;
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

void UI_HexUploaderWindow::setup_ui(WidgetClass *hex_window) {
    // The fonts are made before any widget because the helpers below take them by reference.
    body_font_bold = FontClass(UI_FONT_STYLE, BODY_FONT_SIZE, UI_BOLD);
    body_font = FontClass(UI_FONT_STYLE, BODY_FONT_SIZE, UI_REGULAR);
    button_font_bold = FontClass(UI_FONT_STYLE, LOAD_BUTTON_FONT_SIZE, UI_BOLD);

    // CustomizeWindowHint turns off the default title-bar buttons, so only the title and the close
    // button remain.
    hex_window->_set_window_flags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                  Qt::WindowCloseButtonHint);
    hex_window->_set_name(HEX_WINDOW_NAME);
    hex_window->_set_fixed_size(HEX_WINDOW_X, HEX_WINDOW_Y);
    hex_window->_set_style(HEX_WINDOW_STYLE);
    hex_window->_set_window_title(HEX_WINDOW_TITLE);
    hex_window_icon = IconClass(HEX_WINDOW_ICON);
    hex_window->_set_window_icon(hex_window_icon);
    // While the window is shown, it blocks input to every other window of the application.
    hex_window->_set_window_modality(Qt::ApplicationModal);
    // With no primary screen, the window keeps whatever position it already had.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPoint corner = Window_Position(screen->availableGeometry().size());
        hex_window->_set_location(corner.x(), corner.y());
    }

    // The frame covers the window from 0,0, and every widget below is its child rather than the
    // window's.
    hex_frame = new FrameClass(hex_window);
    hex_frame->_set_name(HEX_FRAME_NAME);
    hex_frame->_set_location(0, 0);
    hex_frame->_set_size(HEX_FRAME_WIDTH, HEX_FRAME_HEIGHT);
    hex_frame->_set_style(TRANSPARENT_STYLE);

    target_label =
        Make_Label(hex_frame, TARGET_LABEL_NAME, {TARGET_LABEL_X, TARGET_LABEL_Y},
                   {TARGET_LABEL_WIDTH, TARGET_LABEL_HEIGHT}, TARGET_LABEL_TEXT, body_font_bold);
    port_label =
        Make_Label(hex_frame, PORT_LABEL_NAME, {PORT_H_LABEL_X, PORT_H_LABEL_Y},
                   {PORT_H_LABEL_WIDTH, SETTINGS_LABEL_HEIGHT}, PORT_LABEL_TEXT, body_font_bold);
    baud_label =
        Make_Label(hex_frame, BAUD_LABEL_NAME, {BAUD_LABEL_X, BAUD_LABEL_Y},
                   {BAUD_LABEL_WIDTH, SETTINGS_LABEL_HEIGHT}, BAUD_LABEL_TEXT, body_font_bold);
    cli_label =
        Make_Label(hex_frame, CLI_LABEL_NAME, {CLI_LABEL_X, CLI_LABEL_Y},
                   {CLI_LABEL_WIDTH, SETTINGS_LABEL_HEIGHT}, CLI_LABEL_TEXT, body_font_bold);
    conf_label =
        Make_Label(hex_frame, CONF_LABEL_NAME, {CONF_LABEL_X, CONF_LABEL_Y},
                   {CONF_LABEL_WIDTH, SETTINGS_LABEL_HEIGHT}, CONF_LABEL_TEXT, body_font_bold);
    hex_label =
        Make_Label(hex_frame, HEX_H_LABEL_NAME, {HEX_H_LABEL_X, HEX_H_LABEL_Y},
                   {HEX_H_LABEL_WIDTH, SETTINGS_LABEL_HEIGHT}, HEX_H_LABEL_TEXT, body_font_bold);

    target_combobox = Make_Combo_Box(hex_frame, TARGET_COMBO_NAME, {TARGET_COMBO_X, TARGET_COMBO_Y},
                                     {TARGET_COMBO_WIDTH, SETTINGS_INPUT_HEIGHT}, body_font);
    target_combobox->_set_item(TARGET_COMBO_ITEM);
    target_combobox->_set_current_text(TARGET_COMBO_TEXT);
    // The port list is given no items here.
    port_combobox = Make_Combo_Box(hex_frame, PORT_COMBO_NAME, {PORT_H_COMBO_X, PORT_H_COMBO_Y},
                                   {PORT_H_COMBO_WIDTH, SETTINGS_INPUT_HEIGHT}, body_font);
    baud_rate_combobox =
        Make_Combo_Box(hex_frame, BAUD_RATE_COMBO_NAME, {BAUD_RATE_COMBO_X, BAUD_RATE_COMBO_Y},
                       {BAUD_RATE_COMBO_WIDTH, BAUD_RATE_COMBO_HEIGHT}, body_font);
    baud_rate_combobox->_set_item(BAUD_RATE_COMBO_ITEMS);
    baud_rate_combobox->_set_current_text(BAUD_RATE_COMBO_TEXT);

    // The placeholder shows Flash_Tools' default program path while the field is empty.
    cli_line_edit = Make_Path_Field(hex_frame, CLI_LINEEDIT_NAME, {CLI_LINEEDIT_X, CLI_LINEEDIT_Y},
                                    {CLI_LINEEDIT_WIDTH, CLI_LINEEDIT_HEIGHT}, CLI_LINEEDIT_STYLE,
                                    body_font, Flash_Tools::AVRDUDE_PATH);
    cli_button = Make_Button(hex_frame, CLI_BUTTON_NAME, {CLI_BUTTON_X, CLI_BUTTON_Y},
                             {CLI_BUTTON_WIDTH, CLI_BUTTON_HEIGHT}, CLI_BUTTON_STYLE,
                             CLI_BUTTON_TOOLTIP, CLI_BUTTON_TEXT);
    conf_line_edit =
        Make_Path_Field(hex_frame, CONF_LINEEDIT_NAME, {CONF_LINEEDIT_X, CONF_LINEEDIT_Y},
                        {CONF_LINEEDIT_WIDTH, CONF_LINEEDIT_HEIGHT}, CONF_LINEEDIT_STYLE, body_font,
                        Flash_Tools::AVRDUDE_CONF_PATH);
    conf_button = Make_Button(hex_frame, CONF_BUTTON_NAME, {CONF_BUTTON_X, CONF_BUTTON_Y},
                              {CONF_BUTTON_WIDTH, CONF_BUTTON_HEIGHT}, CONF_BUTTON_STYLE,
                              CONF_BUTTON_TOOLTIP, CONF_BUTTON_TEXT);
    hex_line_edit =
        Make_Path_Field(hex_frame, HEX_H_LINEEDIT_NAME, {HEX_H_LINEEDIT_X, HEX_H_LINEEDIT_Y},
                        {HEX_H_LINEEDIT_WIDTH, HEX_H_LINEEDIT_HEIGHT}, HEX_H_LINEEDIT_STYLE,
                        body_font, QString::fromUtf8(HEX_H_LINEEDIT_PLACEHOLDER));
    hex_button = Make_Button(hex_frame, HEX_H_BUTTON_NAME, {HEX_H_BUTTON_X, HEX_H_BUTTON_Y},
                             {HEX_H_BUTTON_WIDTH, HEX_H_BUTTON_HEIGHT}, HEX_H_BUTTON_STYLE,
                             HEX_H_BUTTON_TOOLTIP, HEX_H_BUTTON_TEXT);

    load_button = Make_Button(hex_frame, LOAD_BUTTON_NAME, {LOAD_BUTTON_X, LOAD_BUTTON_Y},
                              {LOAD_BUTTON_WIDTH, LOAD_BUTTON_HEIGHT}, LOAD_BUTTON_STYLE,
                              LOAD_BUTTON_TOOLTIP, LOAD_BUTTON_TEXT);
    // The load button alone gets the 15-point bold font, set after it is created.
    load_button->_set_font(button_font_bold);
    // The button starts disabled, and nothing in this file enables it.
    load_button->_set_enabled(false);
}
