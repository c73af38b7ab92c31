#pragma once

// Layout of the firmware uploader window: creates every widget as a named
// member and connects nothing.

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

// The flashing programs' file names and default locations: the only
// platform-specific values of the uploader.
namespace Flash_Tools {
#if defined(Q_OS_WIN)
inline const QString AVRDUDE_NAME = QStringLiteral("avrdude.exe");
inline const QString MERROW_NAME = QStringLiteral("wfsfp.exe");
inline const QString AVRDUDE_PATH = QString::fromUtf8(UI_Header::CLI_LINEEDIT_PLACEHOLDER);
inline const QString AVRDUDE_CONF_PATH = QString::fromUtf8(UI_Header::CONF_LINEEDIT_PLACEHOLDER);
inline const QString MERROW_PATH =
    QStringLiteral("C:\\Program Files (x86)\\Wrenfield\\Serial Flash Programmer\\wfsfp.exe");
#elif defined(Q_OS_MACOS)
inline const QString AVRDUDE_NAME = QStringLiteral("avrdude");
inline const QString MERROW_NAME = QStringLiteral("wfsfp");
inline const QString AVRDUDE_PATH = QStringLiteral("/opt/homebrew/bin/avrdude");
inline const QString AVRDUDE_CONF_PATH = QStringLiteral("/opt/homebrew/etc/avrdude.conf");
inline const QString MERROW_PATH = QStringLiteral("/usr/local/bin/wfsfp");
#else
inline const QString AVRDUDE_NAME = QStringLiteral("avrdude");
inline const QString MERROW_NAME = QStringLiteral("wfsfp");
inline const QString AVRDUDE_PATH = QStringLiteral("/usr/bin/avrdude");
inline const QString AVRDUDE_CONF_PATH = QStringLiteral("/etc/avrdude.conf");
inline const QString MERROW_PATH = QStringLiteral("/usr/local/bin/wfsfp");
#endif

// File-dialog filter that shows the flashing program exe_name.
inline QString Executable_Filter(const QString &exe_name) {
#if defined(Q_OS_WIN)
    Q_UNUSED(exe_name)
    return QStringLiteral("Executable (*.exe)");
#else
    return QStringLiteral("Executable (%1)").arg(exe_name);
#endif
}
} // namespace Flash_Tools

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
