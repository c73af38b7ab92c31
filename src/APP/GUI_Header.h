/*
 * Collects the visual constants of the main, port and uploader windows as inline constexpr values
 * in UI_Header. They sit inside an inline namespace named after the main-window width, so a
 * program built with another KOLVANE_MAIN_WINDOW_WIDTH gets distinct symbols. Style sheets are put
 * together at compile time from helper macros by joining adjacent string literals, and the helpers
 * are undefined before the image paths. Most positions are absolute pixel offsets worked out from
 * the item to their left, so moving one widget moves its neighbours through the arithmetic.
 * Several limits and paths are taken from Board_Limits instead of being restated.
 */
#ifndef GUI_HEADER_H
#define GUI_HEADER_H

// The catalogue of visual constants of the three windows and the firmware-version step
// identifiers. Everything is a compile-time constant; texts are UTF-8 char arrays.

#include "Evaluation/Board_Limits.h"

#include <cstddef>

// The main window's width is the base of every band that spans it. It can be overridden per
// program (a test builds the catalogue with another width); the inline namespace below is named
// after the width, so two widths in one program never clash.
#ifndef KOLVANE_MAIN_WINDOW_WIDTH
#define KOLVANE_MAIN_WINDOW_WIDTH 1050
#endif

// Two macro levels are needed here. KOLVANE_UI_NS passes the width through one more expansion, so
// KOLVANE_MAIN_WINDOW_WIDTH becomes its number before ## pastes it. With the default the name is
// width_1050; pasting directly would give width_KOLVANE_MAIN_WINDOW_WIDTH for every width.
#define KOLVANE_UI_NS_CAT(w) width_##w
#define KOLVANE_UI_NS(w) KOLVANE_UI_NS_CAT(w)
#define KOLVANE_UI_WIDTH_NS KOLVANE_UI_NS(KOLVANE_MAIN_WINDOW_WIDTH)

namespace UI_Header {
// Because the namespace is inline, its members are reached as UI_Header::NAME without spelling the
// width, while their linkage names still carry it.
inline namespace KOLVANE_UI_WIDTH_NS {

// --- Version-step identifiers -------------------------------------------------------------
inline constexpr int MAJOR = Board_Limits::MAJOR;
// These are aliases of the Board_Limits values, so a change there reaches the UI without editing
// this header.
inline constexpr int FEATURE = Board_Limits::FEATURE;
inline constexpr int MINOR = Board_Limits::MINOR;

// --- Fonts and icon sizes -------------------------------------------------------------------
inline constexpr char UI_FONT_STYLE[] = "Arial";
// BODY_FONT_SIZE and BODY_SMALL_FONT_SIZE are both 14, so the two text kinds render alike;
// changing one leaves the other as it is.
inline constexpr int BODY_FONT_SIZE = 14;
inline constexpr int BODY_SMALL_FONT_SIZE = 14;
inline constexpr int HEADER_FONT_SIZE = 11;
inline constexpr int LOGBOX_FONT_SIZE = 15;
inline constexpr int UI_BOLD = 75;
inline constexpr int UI_REGULAR = 50;
inline constexpr int ICON_SIZE = 40;
inline constexpr int MINI_ICON_SIZE = 23;
inline constexpr int LOGBOX_BUTTON_SIZE = 35;

// --- Style sheets ---------------------------------------------------------------------------
// Rules shared by several sheets; undefined again at the end of this header.
#define KOLVANE_TOOLTIP_RULE "QToolTip {color: #000000; background-color: #ffffff;  border: 1px;}"
// Keyboard focus shows as an orange border, in the sheet of each kind of control (a widget's own
// sheet outranks any rule of its parents'). The number boxes draw theirs themselves (the kit's
// KIT_NUMBER_BOX_STYLE): a border set here would take their arrows' room.
#define KOLVANE_FOCUS_BORDER                                                                       \
    "border-style: solid; border-width: 2px; border-color: rgb(255, 140, 0);"
// This rule is nested in KOLVANE_BLUE_HOVER_RULES and appended directly to the green, red and
// log-box sheets, so every push-button sheet in this header carries the same orange focus border.
#define KOLVANE_BUTTON_FOCUS_RULE "QPushButton:focus{" KOLVANE_FOCUS_BORDER "}"
// The :hover:!pressed rule is more specific than plain :hover, so its gradient wins over the flat
// hover colour except while the button is pressed.
#define KOLVANE_BLUE_HOVER_RULES                                                                   \
    "QPushButton:hover {background-color: rgb(0, 80, 145); }"                                      \
    "QPushButton:hover:!pressed {background-color: qlineargradient(spread:pad, x1:0, y1:1, "       \
    "x2:0, y2:0, stop:0 rgba(0, 69, 125, 255), stop:1 rgba(0, 69, 125, "                           \
    "150));}" KOLVANE_BUTTON_FOCUS_RULE
// The large blue button has a 10px corner radius, against 3px in KOLVANE_SMALL_BLUE_BUTTON. It
// carries no tooltip rule, so each sheet built from it appends KOLVANE_TOOLTIP_RULE itself.
#define KOLVANE_BLUE_BUTTON_RULES                                                                  \
    "QPushButton{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "    \
    "rgba(0, 80, 145, 255), stop:1 rgba(0, 80, 145, 150)); border-style: outset; border-width: "   \
    "1px; border-color: rgb(0, 80, 145); border-radius: 10px; color: white; "                      \
    "}" KOLVANE_BLUE_HOVER_RULES
// The backgrounds of windows and containers reach every widget inside, tool tips included (a
// see-through tip shows as a black box), so these sheets give tool tips a look of their own.
#define KOLVANE_WINDOW_GRADIENT                                                                    \
    "QWidget{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "        \
    "rgba(198, 212, 237, 255), stop:1 rgba(218, 227, 243, 255));}" KOLVANE_TOOLTIP_RULE
// The background has alpha 0, so the parent's gradient shows through. Like the window gradient, it
// still brings its own tooltip rule.
#define KOLVANE_TRANSPARENT                                                                        \
    "QWidget{background-color: rgba(255, 255, 255, 0);}" KOLVANE_TOOLTIP_RULE
// This is the blue button with 3px corners and the tooltip rule built in, so its three users
// append nothing.
#define KOLVANE_SMALL_BLUE_BUTTON                                                                  \
    "QPushButton{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "    \
    "rgba(0, 80, 145, 255), stop:1 rgba(0, 80, 145, 150)); border-style: outset; border-width: "   \
    "1px; border-color: rgb(0, 80, 145); border-radius: 3px; color: white; "                       \
    "}" KOLVANE_BLUE_HOVER_RULES KOLVANE_TOOLTIP_RULE
// Text fields are white when enabled and grey when disabled, with the same 1px light border in
// both states. The :focus rule swaps that border for the orange one.
#define KOLVANE_PATH_LINEEDIT                                                                      \
    "QLineEdit{background-color: rgb(255, 255, 255); border: solid; border-width: 1px; "           \
    "border-color: rgb(200, 200, 200);}"                                                           \
    "QLineEdit:disabled{background-color: rgb(225, 225, 225); border: solid; border-width: 1px; "  \
    "border-color: rgb(200, 200, 200);}"                                                           \
    "QLineEdit:focus{" KOLVANE_FOCUS_BORDER "}"

// Three names hold one text, so changing one of them restyles only that window.
inline constexpr char MAIN_FRAME_STYLE[] = KOLVANE_WINDOW_GRADIENT;
inline constexpr char PORT_WINDOW_STYLE[] = KOLVANE_WINDOW_GRADIENT;
inline constexpr char HEX_WINDOW_STYLE[] = KOLVANE_WINDOW_GRADIENT;
// Unlike the window sheets, this one has no selector and no tooltip rule.
inline constexpr char TITLE_FRAME_STYLE[] = "background-color: qlineargradient(spread:pad, "
                                            "x1:0, y1:1, x2:0, y2:0, stop:0 rgba(180, 199, "
                                            "231, 255), stop:1 rgba(218, 227, 243, 255));";
inline constexpr char TRANSPARENT_STYLE[] = KOLVANE_TRANSPARENT;
inline constexpr char HALVERN_LOGO_STYLE[] = KOLVANE_TRANSPARENT;
inline constexpr char PPC_LOGO_STYLE[] = KOLVANE_TRANSPARENT;
inline constexpr char HLINE_STYLE[] =
    "background-color: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, "
    "stop:0 rgba(255, 255, 255, 0));";
// This is opaque black; with VLINE_WIDTH it draws a 1px divider.
inline constexpr char VLINE_STYLE[] = "background-color: rgba(0, 0, 0, 255);";
// White text sits on the same blue as the buttons, rgb(0, 80, 145), with 5px rounded corners.
inline constexpr char HEADER_STYLE[] = "background-color: rgba(0, 80, 145, 255); color: rgba(255, "
                                       "255, 255, 255); border-radius: 5px; ";
// Alpha 100 of 255 keeps the window gradient beneath partly visible.
inline constexpr char GRAPH_FRAME_STYLE[] =
    "background-color: rgba(0, 88, 159, 100); border-radius: 5px;";
// A transparent background, black text and no border let the readouts sit on whatever frame holds
// them.
inline constexpr char OUTPUT_STYLE[] =
    "background-color: rgba(255, 255, 255, 0); color: black; border: 0px;";
// Unlike most other panels, the log box keeps an opaque white field, and its focus border uses the
// same orange as the buttons.
inline constexpr char LOGBOX_STYLE[] =
    "QTextEdit{background-color: rgba(255, 255, 255, 255); color: black;}"
    "QTextEdit:focus{" KOLVANE_FOCUS_BORDER "}";
// Only the vertical scroll bar is styled: a 15px light track and a rounded grey handle at least
// 10px high. The add-line rule's 0px height leaves no room for the bottom arrow.
inline constexpr char SCROLL_STYLE[] =
    "QScrollBar:vertical {border: 0px solid #999999;background:rgb(230, 230, 230);width:15px;"
    "margin: 0px 0px 0px 0px;}"
    "QScrollBar::sub-page:vertical {background: none;}"
    "QScrollBar::add-page:vertical {background: none;}"
    "QScrollBar::handle:vertical {min-height: 10px;border: 1px solid rgb(170, 170, "
    "170);border-radius: 4px;background-color: rgb(170, 170, 170);}"
    "QScrollBar::add-line:vertical {height: 0px;subcontrol-position: bottom;subcontrol-origin: "
    "margin;}"
    "QScrollBar::sub-line:vertical {height: 0 px; subcontrol-position: top; subcontrol-origin: "
    "margin;}";
// Connect, disconnect and hex share the large blue look. The tooltip rule is appended because the
// blue rules do not carry one.
inline constexpr char CONNECT_BUTTON_STYLE[] = KOLVANE_BLUE_BUTTON_RULES KOLVANE_TOOLTIP_RULE;
inline constexpr char DISCONNECT_BUTTON_STYLE[] = KOLVANE_BLUE_BUTTON_RULES KOLVANE_TOOLTIP_RULE;
inline constexpr char HEX_BUTTON_STYLE[] = KOLVANE_BLUE_BUTTON_RULES KOLVANE_TOOLTIP_RULE;
// This sheet is written out in full because no helper macro carries green. It adds a grey
// :disabled state that covers the whole button.
inline constexpr char SWEEP_BUTTON_STYLE[] =
    "QPushButton{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "
    "rgba(0, 172, 78, 255), stop:1 rgba(0, 172, 78, 150)); border-style: outset; border-width: "
    "1px; border-color: rgb(0, 172, 78); border-radius: 10px; color: white; }"
    "QPushButton:hover {background-color: rgb(0, 172, 78); }"
    "QPushButton:hover:!pressed {background-color: qlineargradient(spread:pad, x1:0, y1:1, "
    "x2:0, "
    "y2:0, stop:0 rgba(0, 164, 74, 255), stop:1 rgba(0, 164, 74, 150));}"
    // Off, it is grey as a whole, not only its arrow.
    "QPushButton:disabled{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
    "stop:0 rgba(150, 150, 150, 255), stop:1 rgba(150, 150, 150, 150)); border-color: rgb(150, "
    "150, 150); color: rgb(235, 235, 235);}" KOLVANE_BUTTON_FOCUS_RULE KOLVANE_TOOLTIP_RULE;
// This is the red counterpart of SWEEP_BUTTON_STYLE. It has no :disabled rule, so a disabled stop
// button keeps its red.
inline constexpr char SWEEP_BUTTON_STOP_STYLE[] =
    "QPushButton{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "
    "rgba(192, 0, 0, 255), stop:1 rgba(192, 0, 0, 150)); border-style: outset; border-width: "
    "1px; border-color: rgb(192, 0, 0); border-radius: 10px; color: white; }"
    "QPushButton:hover {background-color: rgb(192, 0, 0); }"
    "QPushButton:hover:!pressed {background-color: qlineargradient(spread:pad, x1:0, y1:1, "
    "x2:0, "
    "y2:0, stop:0 rgba(180, 0, 0, 255), stop:1 rgba(180, 0, 0, 150));}" KOLVANE_BUTTON_FOCUS_RULE
        KOLVANE_TOOLTIP_RULE;
// The blue rules are followed by a :disabled state that fades the blue and greys the text. It is
// the only blue sheet with a disabled look.
inline constexpr char LOAD_BUTTON_STYLE[] = KOLVANE_BLUE_BUTTON_RULES
    "QPushButton:disabled{background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, "
    "y2:0, "
    "stop:0 rgba(0, 80, 145, 180), stop:1 rgba(0, 80, 145, 120)); border-style: outset; "
    "border-width: 1px; border-color: rgba(0, 80, 145, 100); border-radius: 10px; color: "
    "rgb(220, "
    "220, 220);}" KOLVANE_TOOLTIP_RULE;
// The three browse buttons of the uploader window share the small blue look.
inline constexpr char CLI_BUTTON_STYLE[] = KOLVANE_SMALL_BLUE_BUTTON;
inline constexpr char CONF_BUTTON_STYLE[] = KOLVANE_SMALL_BLUE_BUTTON;
inline constexpr char HEX_H_BUTTON_STYLE[] = KOLVANE_SMALL_BLUE_BUTTON;
// Likewise, the three path fields of the uploader window share one line-edit sheet.
inline constexpr char CLI_LINEEDIT_STYLE[] = KOLVANE_PATH_LINEEDIT;
inline constexpr char CONF_LINEEDIT_STYLE[] = KOLVANE_PATH_LINEEDIT;
inline constexpr char HEX_H_LINEEDIT_STYLE[] = KOLVANE_PATH_LINEEDIT;
// The :disabled rule comes after :hover, and both weigh the same. The later rule wins, so a
// hovered disabled button still shows the disabled background.
inline constexpr char LOGBOX_BUTTON_STYLE[] =
    "QPushButton{background-color: rgba(230, 230, 230, 250);border-style: solid; border-color: "
    "rgb(180, 180, 180);border-radius: 3px; border-width: 1px;}"
    "QPushButton:hover{background-color: rgb(220, 220, 220);}" KOLVANE_BUTTON_FOCUS_RULE
        KOLVANE_TOOLTIP_RULE
    "QPushButton:disabled{background-color: rgba(230, 230, 230, 180); border-color: rgba(130, "
    "130, "
    "130, 120); color: rgba(50, 50, 50, 100);}";
// This sheet is darker than LOGBOX_BUTTON_STYLE in both its normal and hover states, and it has no
// :disabled rule.
inline constexpr char LOGBOX_BUTTON_SELECTED_STYLE[] =
    "QPushButton{background-color: rgb(170, 170, 170);border-style: solid; border-color: "
    "rgb(130, "
    "130, 130); border-radius: 3px; border-width: 1px;}" KOLVANE_TOOLTIP_RULE
    "QPushButton:hover{background-color: rgb(180, 180, 180);}" KOLVANE_BUTTON_FOCUS_RULE;

#undef KOLVANE_TOOLTIP_RULE
#undef KOLVANE_FOCUS_BORDER
#undef KOLVANE_BUTTON_FOCUS_RULE
#undef KOLVANE_BLUE_HOVER_RULES
#undef KOLVANE_BLUE_BUTTON_RULES
#undef KOLVANE_WINDOW_GRADIENT
#undef KOLVANE_TRANSPARENT
#undef KOLVANE_SMALL_BLUE_BUTTON
#undef KOLVANE_PATH_LINEEDIT

// --- Image files ----------------------------------------------------------------------------
inline constexpr char MAIN_WINDOW_ICON[] = "GUI_Images/Window_Icon.png";
// These paths are relative, so unless the code that loads them adds a base, they resolve against
// the working directory.
inline constexpr char CONNECT_ICON[] = "GUI_Images/Connect_Icon.png";
inline constexpr char CONNECT_ICON_DISABLED[] = "GUI_Images/Connect_Icon_Disabled.png";
inline constexpr char DISCONNECT_ICON[] = "GUI_Images/Disconnect_Icon.png";
inline constexpr char DISCONNECT_ICON_DISABLED[] = "GUI_Images/Disconnect_Icon_Disabled.png";
inline constexpr char SWEEP_ICON[] = "GUI_Images/Sweep_Icon.png";
inline constexpr char SWEEP_ICON_DISABLED[] = "GUI_Images/Sweep_Icon_Disabled.png";
inline constexpr char LOAD_ICON[] = "GUI_Images/Load_Icon.png";
inline constexpr char LOAD_ICON_DISABLED[] = "GUI_Images/Load_Icon_Disabled.png";
// Connect, disconnect, sweep and load each have a _DISABLED twin; clear, verbose and export have
// none.
inline constexpr char CLEAR_ICON[] = "GUI_Images/Clear_Icon.png";
inline constexpr char VERBOSE_ICON[] = "GUI_Images/Verbose_Icon.png";
inline constexpr char EXPORT_ICON[] = "GUI_Images/Export_Icon.png";
// The grey variants of the connect and load icons serve as the icons of the port and uploader
// windows.
inline constexpr char PORT_WINDOW_ICON[] = "GUI_Images/Connect_Icon_Gray.png";
inline constexpr char HEX_WINDOW_ICON[] = "GUI_Images/Load_Icon_Gray.png";
inline constexpr char PPC_IMAGE[] = "GUI_Images/Kolvane_LOGO2.png";
inline constexpr char HALVERN_IMAGE[] = "GUI_Images/Halvern_Logo.png";

// --- Main window: window and bands ----------------------------------------------------------
inline constexpr char MAIN_WINDOW_NAME[] = "MainWindow";
// Every band that spans the window is worked out from this width. With the default,
// GRAPH_FRAME_WIDTH is 1050 − 10 = 1040.
inline constexpr int MAIN_WINDOW_WIDTH = KOLVANE_MAIN_WINDOW_WIDTH;
// The bands stack within this height: title 0–90, divider line at 90, graph 95–585, log box
// 590–820, leaving 5px at the bottom.
inline constexpr int MAIN_WINDOW_HEIGHT = 825;
inline constexpr char MAIN_WINDOW_TITLE[] = "Kolvane PPC Control";
inline constexpr int TITLE_FRAME_HEIGHT = 90;
inline constexpr int H_LINE_X = 0;
inline constexpr int H_LINE_Y = 90;
inline constexpr int H_LINE_HEIGHT = 2;
inline constexpr char CONTROL_FRAME_NAME[] = "Control_Frame";
// This height equals TITLE_FRAME_HEIGHT.
inline constexpr int CONTROL_FRAME_HEIGHT = 90;

// --- Main window: sizes shared inside the title strip ---------------------------------------
inline constexpr int CONTROL_BODY_WIDTH = 130;
inline constexpr int CONTROL_BODY_HEIGHT = 25;
inline constexpr int CONTROL_INPUT_WIDTH = 80;
inline constexpr int CONTROL_INPUT_HEIGHT = 25;
inline constexpr int CONTROL_HEADER_WIDTH = 80;
inline constexpr int CONTROL_HEADER_HEIGHT = 25;
// Button captions sit at y 70, right under the 60px buttons that start at y 10.
inline constexpr int INPUT_LABEL_Y = 70;
// Each vertical divider runs from y 10 to y 80.
inline constexpr int VLINE_Y = 10;
inline constexpr int VLINE_WIDTH = 1;
inline constexpr int VLINE_HEIGHT = 70;

// --- Main window: title strip ---------------------------------------------------------------
inline constexpr char CONNECT_BUTTON_NAME[] = "Connect_Button";
// The disconnect constants repeat these values, so the two buttons cover the same rectangle.
inline constexpr int CONNECT_BUTTON_X = 10;
inline constexpr int CONNECT_BUTTON_Y = 10;
inline constexpr int CONNECT_BUTTON_WIDTH = 60;
inline constexpr int CONNECT_BUTTON_HEIGHT = 60;
inline constexpr char CONNECT_BUTTON_TOOLTIP[] = "Connect to Device";
inline constexpr char CONNECT_SHORTCUT[] = "Ctrl+O";
inline constexpr char CONNECT_BUTTON_TEXT[] = "Connect";

inline constexpr char DISCONNECT_BUTTON_NAME[] = "Disconnect_Button";
inline constexpr int DISCONNECT_BUTTON_X = 10;
inline constexpr int DISCONNECT_BUTTON_Y = 10;
inline constexpr int DISCONNECT_BUTTON_WIDTH = 60;
inline constexpr int DISCONNECT_BUTTON_HEIGHT = 60;
inline constexpr char DISCONNECT_BUTTON_TOOLTIP[] = "Disconnect to Device";
inline constexpr char DISCONNECT_SHORTCUT[] = "Ctrl+Shift+O";

inline constexpr int PORT_LABEL_X = 0;
inline constexpr char PORT_LABEL_NAME[] = "Port_Label";
inline constexpr char PORT_LABEL_TEXT[] = "Port :";

inline constexpr char VLINE1_NAME[] = "VLine1";
// The divider sits 10px right of the connect button: 10 + 60 + 10 = 80.
inline constexpr int VLINE1_X = CONNECT_BUTTON_X + CONNECT_BUTTON_WIDTH + 10;

inline constexpr char SWEEP_BUTTON_NAME[] = "Sweep_Button";
// This is a literal 90, 10px right of VLINE1_X. It does not follow VLINE1_X if the connect button
// moves.
inline constexpr int SWEEP_BUTTON_X = 90;
inline constexpr int SWEEP_BUTTON_Y = 10;
inline constexpr int SWEEP_BUTTON_WIDTH = 60;
inline constexpr int SWEEP_BUTTON_HEIGHT = 60;
inline constexpr char SWEEP_BUTTON_TOOLTIP[] = "Sweep All PPC Codes";
inline constexpr char SWEEP_SHORTCUT[] = "Ctrl+R";
inline constexpr char SWEEP_STOP_BUTTON_TOOLTIP[] = "Stop Sweep";
// The stop action is on Esc, while starting a sweep is on Ctrl+R.
inline constexpr char SWEEP_STOP_SHORTCUT[] = "Esc";
inline constexpr char SWEEP_LABEL_NAME[] = "Sweep_Label";
inline constexpr char SWEEP_LABEL_TEXT[] = "Sweep";

inline constexpr char VLINE2_NAME[] = "VLine2";
// 90 + 60 + 10 = 160. CONTROL_HEADER_X and FS_VOUT_LABEL_X each add 10 more, giving 170.
inline constexpr int VLINE2_X = SWEEP_BUTTON_X + SWEEP_BUTTON_WIDTH + 10;
inline constexpr int CONTROL_HEADER_X = VLINE2_X + 10;

inline constexpr char INPUT_LABEL_NAME[] = "Input_Label";
inline constexpr char INPUT_LABEL_TEXT[] = "Input Configuration";

inline constexpr char FS_VOUT_LABEL_NAME[] = "FS_Vout_Label";
inline constexpr int FS_VOUT_LABEL_X = VLINE2_X + 10;
inline constexpr int FS_VOUT_LABEL_Y = 33;
inline constexpr char FS_VOUT_LABEL_TEXT[] = "VOUT1 @ Startup :";
inline constexpr char FS_VOUT_SPBOX_NAME[] = "FS_VOUT_SpinBox";
// 170 + 130 + 10 = 310: the label's width plus a 10px gap.
inline constexpr int FS_VOUT_SPBOX_X = FS_VOUT_LABEL_X + CONTROL_BODY_WIDTH + 10;
// Each spin box sits 5px above its label's y; here 33 − 5 = 28.
inline constexpr int FS_VOUT_SPBOX_Y = FS_VOUT_LABEL_Y - 5;
inline constexpr double FS_VOUT_SPBOX_MIN = Board_Limits::FS_VOUT_MIN;
inline constexpr int FS_VOUT_SPBOX_MAX = Board_Limits::FS_VOUT_MAX;
inline constexpr int FS_VOUT_SPBOX_VAL = Board_Limits::FS_VOUT_DEFAULT;

inline constexpr char VOUT_LABEL_NAME[] = "VOUT_Label";
// 310 + 80 = 390, the right end of the startup spin box. The input column has two rows, VOUT at y
// 20 and PPC below it.
inline constexpr int VOUT_IN_LABEL_X = FS_VOUT_SPBOX_X + CONTROL_INPUT_WIDTH;
inline constexpr int VOUT_IN_LABEL_Y = 20;
inline constexpr char VOUT_IN_LABEL_TEXT[] = "Target VOUT1 :";
inline constexpr char VOUT_IN_SPBOX_NAME[] = "VOUT_In_SpinBox";
// 390 + 130 + 10 = 530.
inline constexpr int VOUT_IN_SPBOX_X = VOUT_IN_LABEL_X + CONTROL_BODY_WIDTH + 10;
inline constexpr int VOUT_IN_SPBOX_Y = VOUT_IN_LABEL_Y - 5;
inline constexpr int VOUT_IN_SPBOX_MIN = 0;
inline constexpr int VOUT_IN_SPBOX_MAX = 30;
inline constexpr int VOUT_IN_SPBOX_VAL = 24;

inline constexpr char PPC_LABEL_NAME[] = "PPC_Label";
inline constexpr int PPC_IN_LABEL_X = FS_VOUT_SPBOX_X + CONTROL_INPUT_WIDTH;
// 20 + 25 + 5 = 50: one body height plus 5px below the VOUT row.
inline constexpr int PPC_IN_LABEL_Y = VOUT_IN_LABEL_Y + CONTROL_BODY_HEIGHT + 5;
inline constexpr char PPC_LABEL_TEXT[] = "PPC Code :";
inline constexpr char PPC_IN_SPBOX_NAME[] = "PPC_In_SpinBox";
// This is built from VOUT_IN_LABEL_X, not PPC_IN_LABEL_X. Both are 390, so the two boxes share x
// 530.
inline constexpr int PPC_IN_SPBOX_X = VOUT_IN_LABEL_X + CONTROL_BODY_WIDTH + 10;
inline constexpr int PPC_IN_SPBOX_Y = PPC_IN_LABEL_Y - 5;
inline constexpr int PPC_IN_SPBOX_MIN = 0;
// The code box accepts 0 to 255. VP_AXIS_X_MAX at 260 leaves room past the last code on the chart.
inline constexpr int PPC_IN_SPBOX_MAX = 255;
inline constexpr int PPC_IN_SPBOX_VAL = 251;

inline constexpr char VLINE4_NAME[] = "VLine4";
// 530 + 80 + 15 = 625, right of the VOUT and PPC boxes.
inline constexpr int VLINE4_X = VOUT_IN_SPBOX_X + CONTROL_INPUT_WIDTH + 15;

inline constexpr char HEX_BUTTON_NAME[] = "Hex_Uploader_Button";
// 625 + 10 = 635.
inline constexpr int HEX_BUTTON_X = VLINE4_X + 10;
inline constexpr int HEX_BUTTON_Y = 10;
inline constexpr int HEX_BUTTON_WIDTH = 60;
inline constexpr int HEX_BUTTON_HEIGHT = 60;
inline constexpr char HEX_BUTTON_TOOLTIP[] = "Upload Hex to Device";
inline constexpr char HEX_STOP_BUTTON_NAME[] = "Hex_Stop_Button";
inline constexpr char HEX_STOP_BUTTON_TOOLTIP[] = "Stop Firmware Upload";
inline constexpr char HEX_LABEL_NAME[] = "Hex_Label";
// 635 − 10 = 625, so the caption starts on the divider's x.
inline constexpr int HEX_LABEL_X = HEX_BUTTON_X - 10;
inline constexpr char HEX_LABEL_TEXT[] = "Load Hex";

inline constexpr char HALVERN_LOGO_NAME[] = "HALVERN_Logo";
// With the default width this is 900: the 120px logo ends at 1020, 30px short of the right edge.
inline constexpr int HALVERN_LOGO_X = MAIN_WINDOW_WIDTH - 150;
inline constexpr int HALVERN_LOGO_Y = 20;
inline constexpr int HALVERN_LOGO_WIDTH = 120;
inline constexpr int HALVERN_LOGO_HEIGHT = 50;

inline constexpr char PPC_LOGO_NAME[] = "PPC_Logo";
// 900 − 150 = 750, so this logo spans 750–870.
inline constexpr int PPC_LOGO_X = HALVERN_LOGO_X - 150;
inline constexpr int PPC_LOGO_Y = 20;
inline constexpr int PPC_LOGO_WIDTH = 120;
inline constexpr int PPC_LOGO_HEIGHT = 50;

// Both logos name the program and its version when the pointer rests on them.
inline constexpr char LOGO_TOOLTIP[] = "Kolvane PPC Control " KOLVANE_VERSION;

inline constexpr char VLINE3_NAME[] = "VLine3";
// 900 − 20 = 880, between the PPC logo's right edge at 870 and the other logo at 900.
inline constexpr int VLINE3_X = HALVERN_LOGO_X - 20;

// --- Main window: graph area ----------------------------------------------------------------
inline constexpr char GRAPH_FRAME_NAME[] = "Graph_Frame";
inline constexpr int GRAPH_FRAME_X = 5;
inline constexpr int GRAPH_FRAME_Y = 95;
// 1040 wide from x 5 leaves 5px on each side of the window.
inline constexpr int GRAPH_FRAME_WIDTH = MAIN_WINDOW_WIDTH - 10;
inline constexpr int GRAPH_FRAME_HEIGHT = 490;

inline constexpr char GRAPH_WIDGET_NAME[] = "Graph_Widget";
inline constexpr int GRAPH_WIDGET_X = 5;
inline constexpr int GRAPH_WIDGET_Y = 5;
// 1030 wide at x 5 inside the 1040px frame leaves 5px on each side; the height of 480 at y 5 does
// the same within 490.
inline constexpr int GRAPH_WIDGET_WIDTH = MAIN_WINDOW_WIDTH - 20;
inline constexpr int GRAPH_WIDGET_HEIGHT = 480;

inline constexpr char VP_CHART_TITLE[] = "VOUT1 vs PPC Code";
inline constexpr char VP_AXIS_X_LABEL[] = "PPC Code";
inline constexpr int VP_AXIS_X_MIN = 0;
inline constexpr int VP_AXIS_X_MAX = 260;
// 14 ticks across 0–260, counting both ends, make 13 steps of 20.
inline constexpr int VP_AXIS_X_TICK = 14;
inline constexpr char VP_AXIS_Y_LABEL[] = "VOUT1 (V)";
inline constexpr int VP_AXIS_Y_MIN = 0;
inline constexpr int VP_AXIS_Y_MAX = 30;
// 11 ticks across 0–30 make 10 steps of 3.
inline constexpr int VP_AXIS_Y_TICK = 11;
inline constexpr int VP_SCATTER_MARK_SIZE = 1;
inline constexpr char VP_SCATTER_FORMAT[] = "Warning: 6 V";

inline constexpr char OUTPUT_FRAME_NAME[] = "Output_Frame";
// 1050 − 280 = 770 with the default width.
inline constexpr int OUTPUT_FRAME_X = MAIN_WINDOW_WIDTH - 280;
inline constexpr int OUTPUT_FRAME_Y = 445;
inline constexpr int OUTPUT_FRAME_WIDTH = 300;
inline constexpr int OUTPUT_FRAME_HEIGHT = 40;

inline constexpr int VOUT_OUT_VALUE_LABEL_X = 0;
inline constexpr int VOUT_OUT_LABEL_Y = 10;
// 10 − 5 = 5, matching the spin boxes' 5px lift.
inline constexpr int VOUT_OUT_VALUE_LABEL_Y = VOUT_OUT_LABEL_Y - 5;
inline constexpr int VOUT_OUT_VALUE_LABEL_WIDTH = 120;
inline constexpr char VOUT_OUT_VALUE_LABEL_TEXT[] = "VOUT1 : 24.000 V";

// The two readouts sit side by side: VOUT spans 0–120, and PPC starts 20px later at 140.
inline constexpr int PPC_OUT_VALUE_LABEL_X = 140;
inline constexpr int PPC_OUT_LABEL_Y = VOUT_OUT_LABEL_Y;
inline constexpr int PPC_OUT_VALUE_LABEL_Y = PPC_OUT_LABEL_Y - 5;
inline constexpr int PPC_OUT_VALUE_LABEL_WIDTH = 120;
inline constexpr char PPC_OUT_VALUE_LABEL_TEXT[] = "PPC Code : 251";
// The longest the code readout says: the chip's code and one on its way.
inline constexpr char READOUT_WIDEST_TEXT[] = "PPC Code : 255 → 255 (waiting)";

// --- Main window: log box -------------------------------------------------------------------
inline constexpr char LOGBOX_FRAME_NAME[] = "Logbox_Frame";
inline constexpr int LOGBOX_FRAME_X = 5;
// 590 is 5px below the graph frame's bottom at 585.
inline constexpr int LOGBOX_FRAME_Y = 590;
inline constexpr int LOGBOX_FRAME_WIDTH = MAIN_WINDOW_WIDTH - 10;
inline constexpr int LOGBOX_FRAME_HEIGHT = 230;

inline constexpr char LOGBOX_LABEL_NAME[] = "LogBox_Label";
inline constexpr int LOGBOX_LABEL_X = 15;
inline constexpr int LOGBOX_LABEL_Y = 5;
inline constexpr char LOGBOX_LABEL_TEXT[] = "Log Box";

inline constexpr char LOGBOX_TEXTEDIT_NAME[] = "LogBox_TextEdit";
inline constexpr int LOGBOX_TEXTEDIT_X = 10;
inline constexpr int LOGBOX_TEXTEDIT_Y = 30;
// 1020 wide at x 10 sits 10px inside both sides of the 1040px frame.
inline constexpr int LOGBOX_TEXTEDIT_WIDTH = MAIN_WINDOW_WIDTH - 30;
// 30 + 185 = 215, the y of VERSION_LABEL_Y.
inline constexpr int LOGBOX_TEXTEDIT_HEIGHT = 185;

// With the default width the three buttons sit at 890, 930 and 970, 40px apart.
inline constexpr int CLEAR_BUTTON_X = MAIN_WINDOW_WIDTH - 160;
inline constexpr int CLEAR_BUTTON_Y = 170;
inline constexpr char CLEAR_BUTTON_TOOLTIP[] = "Clear Logbox";
inline constexpr char CLEAR_SHORTCUT[] = "Ctrl+L";
inline constexpr int VERBOSE_BUTTON_X = MAIN_WINDOW_WIDTH - 120;
inline constexpr int VERBOSE_BUTTON_Y = 170;
inline constexpr char VERBOSE_BUTTON_TOOLTIP[] = "Verbose Mode";
inline constexpr char VERBOSE_SHORTCUT[] = "Ctrl+D";
inline constexpr int EXPORT_BUTTON_X = MAIN_WINDOW_WIDTH - 80;
inline constexpr int EXPORT_BUTTON_Y = 170;
inline constexpr char EXPORT_BUTTON_TOOLTIP[] = "Export Logs";
inline constexpr char EXPORT_SHORTCUT[] = "Ctrl+S";

inline constexpr char VERSION_LABEL_NAME[] = "Version_Label";
// 1050 − 170 = 880; with its width of 150 it ends at 1030.
inline constexpr int VERSION_LABEL_X = MAIN_WINDOW_WIDTH - 170;
inline constexpr int VERSION_LABEL_Y = 215;
inline constexpr int VERSION_LABEL_WIDTH = 150;
inline constexpr int VERSION_LABEL_HEIGHT = 15;
inline constexpr char VERSION_LABEL_TEXT[] = "No Device Connected";

// --- Main window: what the layouts keep however small the window ----------------------------
inline constexpr char GRAPH_LOG_SPLITTER_NAME[] = "Graph_Log_Splitter";
inline constexpr int CHART_MINIMUM_WIDTH = 400;
inline constexpr int CHART_MINIMUM_HEIGHT = 200;
inline constexpr int LOGBOX_MINIMUM_LINES = 3;

// --- Port window ----------------------------------------------------------------------------
inline constexpr char PORT_WINDOW_NAME[] = "PortWindow";
inline constexpr int PORT_WINDOW_WIDTH = 260;
inline constexpr int PORT_WINDOW_HEIGHT = 140;
inline constexpr char PORT_WINDOW_TITLE[] = "Connect to Port";
inline constexpr char PORT_FRAME_NAME[] = "Port_Frame";
inline constexpr int PORT_W_LABEL_X = 30;
inline constexpr int PORT_W_LABEL_Y = 30;
inline constexpr int PORT_W_LABEL_WIDTH = 70;
inline constexpr int SETTINGS_LABEL_HEIGHT = 25;
inline constexpr char PORT_COMBO_NAME[] = "Port_Combobox";
// The combo box starts at x 80 and is SETTINGS_INPUT_WIDTH 150 wide, so it ends at 230 in the
// 260px window.
inline constexpr int PORT_COMBO_X = 80;
inline constexpr int PORT_COMBO_Y = 25;
inline constexpr int SETTINGS_INPUT_WIDTH = 150;
inline constexpr int SETTINGS_INPUT_HEIGHT = 25;
// 55 + 150 = 205, leaving 55px on each side of the 260px window, so the button is centred.
inline constexpr int CONNECT_W_BUTTON_X = 55;
inline constexpr int CONNECT_W_BUTTON_Y = 70;
inline constexpr int CONNECT_W_BUTTON_WIDTH = 150;
inline constexpr int CONNECT_W_BUTTON_HEIGHT = 40;

// --- Uploader window ------------------------------------------------------------------------
// HEX_WINDOW_X and HEX_WINDOW_Y hold the window's width and height, not a position.
inline constexpr char HEX_WINDOW_NAME[] = "HexUploaderWindow";
inline constexpr int HEX_WINDOW_X = 620;
inline constexpr int HEX_WINDOW_Y = 380;
inline constexpr char HEX_WINDOW_TITLE[] = "Load Hex File";
inline constexpr char HEX_FRAME_NAME[] = "Hex_Frame";
// The frame matches the window's 620 × 380.
inline constexpr int HEX_FRAME_WIDTH = 620;
inline constexpr int HEX_FRAME_HEIGHT = 380;

inline constexpr char TARGET_LABEL_NAME[] = "Target_Label";
// The uploader's top row has three columns at x 20, 225 and 430, each 170 wide with 35px gaps: 20
// + 170 + 35 = 225. The last ends at 600, 20px from the edge.
inline constexpr int TARGET_LABEL_X = 20;
inline constexpr int TARGET_LABEL_Y = 20;
inline constexpr int TARGET_LABEL_WIDTH = 170;
inline constexpr int TARGET_LABEL_HEIGHT = 25;
inline constexpr char TARGET_LABEL_TEXT[] = "Target :";

inline constexpr int PORT_H_LABEL_X = 225;
inline constexpr int PORT_H_LABEL_Y = 20;
inline constexpr int PORT_H_LABEL_WIDTH = 170;

inline constexpr char BAUD_LABEL_NAME[] = "Baud_Rate_Label";
inline constexpr int BAUD_LABEL_X = 430;
inline constexpr int BAUD_LABEL_Y = 20;
inline constexpr int BAUD_LABEL_WIDTH = 170;
inline constexpr char BAUD_LABEL_TEXT[] = "Baud Rate :";

inline constexpr char CLI_LABEL_NAME[] = "CLI_Label";
// The path rows' labels sit at y 100, 180 and 260, 80px apart, and each field lies 30px below its
// label.
inline constexpr int CLI_LABEL_X = 20;
inline constexpr int CLI_LABEL_Y = 100;
inline constexpr int CLI_LABEL_WIDTH = 200;
inline constexpr char CLI_LABEL_TEXT[] = "Downloader/Uploader Path :";

inline constexpr char CONF_LABEL_NAME[] = "Conf_Label";
inline constexpr int CONF_LABEL_X = 20;
inline constexpr int CONF_LABEL_Y = 180;
inline constexpr int CONF_LABEL_WIDTH = 170;
inline constexpr char CONF_LABEL_TEXT[] = "Config File Path :";

inline constexpr char HEX_H_LABEL_NAME[] = "Hex_Label";
inline constexpr int HEX_H_LABEL_X = 20;
inline constexpr int HEX_H_LABEL_Y = 260;
inline constexpr int HEX_H_LABEL_WIDTH = 170;
inline constexpr char HEX_H_LABEL_TEXT[] = "Hex File to Load :";

inline constexpr char TARGET_COMBO_NAME[] = "Target_Combobox";
inline constexpr int TARGET_COMBO_X = 20;
inline constexpr int TARGET_COMBO_Y = 50;
inline constexpr int TARGET_COMBO_WIDTH = 170;
inline constexpr const char *TARGET_COMBO_ITEM[] = {"ATmega328P", "MerrowX"};
// The default equals the first entry of TARGET_COMBO_ITEM.
inline constexpr char TARGET_COMBO_TEXT[] = "ATmega328P";

inline constexpr int PORT_H_COMBO_X = 225;
inline constexpr int PORT_H_COMBO_Y = 50;
inline constexpr int PORT_H_COMBO_WIDTH = 170;

inline constexpr char BAUD_RATE_COMBO_NAME[] = "Baud_Rate_Combobox";
inline constexpr int BAUD_RATE_COMBO_X = 430;
inline constexpr int BAUD_RATE_COMBO_Y = 50;
inline constexpr int BAUD_RATE_COMBO_WIDTH = 170;
inline constexpr int BAUD_RATE_COMBO_HEIGHT = 25;
inline constexpr const char *BAUD_RATE_COMBO_ITEMS[] = {"2400",  "4800",  "9600",  "19200",
                                                        "38400", "57600", "115200"};
// The default is the last entry of BAUD_RATE_COMBO_ITEMS.
inline constexpr char BAUD_RATE_COMBO_TEXT[] = "115200";

inline constexpr char CLI_LINEEDIT_NAME[] = "CLI_LineEdit";
inline constexpr int CLI_LINEEDIT_X = 20;
inline constexpr int CLI_LINEEDIT_Y = 130;
// The field spans 20–560; the 30px browse button at 570 leaves a 10px gap and ends at 600.
inline constexpr int CLI_LINEEDIT_WIDTH = 540;
inline constexpr int CLI_LINEEDIT_HEIGHT = 25;
// This is a pointer, not an array, because it names Board_Limits' string instead of copying it.
inline constexpr const char *CLI_LINEEDIT_PLACEHOLDER = Board_Limits::AVRDUDE_DEFAULT_PATH;
inline constexpr char CLI_BUTTON_NAME[] = "CLI_Button";
inline constexpr int CLI_BUTTON_X = 570;
inline constexpr int CLI_BUTTON_Y = 130;
inline constexpr int CLI_BUTTON_WIDTH = 30;
inline constexpr int CLI_BUTTON_HEIGHT = 25;
inline constexpr char CLI_BUTTON_TOOLTIP[] = "Browse hex loader app";
inline constexpr char CLI_BUTTON_TEXT[] = "...";

inline constexpr char CONF_LINEEDIT_NAME[] = "Conf_LineEdit";
inline constexpr int CONF_LINEEDIT_X = 20;
inline constexpr int CONF_LINEEDIT_Y = 210;
inline constexpr int CONF_LINEEDIT_WIDTH = 540;
inline constexpr int CONF_LINEEDIT_HEIGHT = 25;
// The same holds here: the placeholder points at Board_Limits' config path.
inline constexpr const char *CONF_LINEEDIT_PLACEHOLDER = Board_Limits::AVRDUDE_CONF_DEFAULT_PATH;
inline constexpr char CONF_BUTTON_NAME[] = "Conf_Button";
inline constexpr int CONF_BUTTON_X = 570;
inline constexpr int CONF_BUTTON_Y = 210;
inline constexpr int CONF_BUTTON_WIDTH = 30;
inline constexpr int CONF_BUTTON_HEIGHT = 25;
inline constexpr char CONF_BUTTON_TOOLTIP[] = "Browse config file";
inline constexpr char CONF_BUTTON_TEXT[] = "...";

inline constexpr char HEX_H_LINEEDIT_NAME[] = "Hex_LineEdit";
inline constexpr int HEX_H_LINEEDIT_X = 20;
inline constexpr int HEX_H_LINEEDIT_Y = 290;
inline constexpr int HEX_H_LINEEDIT_WIDTH = 540;
inline constexpr int HEX_H_LINEEDIT_HEIGHT = 25;
inline constexpr char HEX_H_LINEEDIT_PLACEHOLDER[] = "Kolvane.hex";
inline constexpr char HEX_H_BUTTON_NAME[] = "HEX_H_Button";
inline constexpr int HEX_H_BUTTON_X = 570;
inline constexpr int HEX_H_BUTTON_Y = 290;
inline constexpr int HEX_H_BUTTON_WIDTH = 30;
inline constexpr int HEX_H_BUTTON_HEIGHT = 25;
inline constexpr char HEX_H_BUTTON_TOOLTIP[] = "Browse hex file";
inline constexpr char HEX_H_BUTTON_TEXT[] = "...";

inline constexpr char LOAD_BUTTON_NAME[] = "Load_Button";
// 235 + 150 = 385, leaving 235px on each side of the 620px window, so the load button is centred.
inline constexpr int LOAD_BUTTON_X = 235;
inline constexpr int LOAD_BUTTON_Y = 330;
inline constexpr int LOAD_BUTTON_WIDTH = 150;
inline constexpr int LOAD_BUTTON_HEIGHT = 35;
inline constexpr char LOAD_BUTTON_TOOLTIP[] = "Load Hex File";
inline constexpr char LOAD_BUTTON_TEXT[] = "Load";

} // namespace KOLVANE_UI_WIDTH_NS
} // namespace UI_Header

#undef KOLVANE_UI_WIDTH_NS
#undef KOLVANE_UI_NS
#undef KOLVANE_UI_NS_CAT

#endif // GUI_HEADER_H
