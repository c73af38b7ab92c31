#include "CLI/Full_Scale.h"

#include "APP/GUI_Header.h"
#include "CLI/Cli_Command.h"

#include <QString>

QCommandLineOption Full_Scale::Option() {
    return QCommandLineOption(
        QStringLiteral("full-scale"),
        QStringLiteral("VOUT1 at start-up (full scale) in volts, %1 to %2 (default %3).")
            .arg(UI_Header::FS_VOUT_SPBOX_MIN)
            .arg(UI_Header::FS_VOUT_SPBOX_MAX)
            .arg(UI_Header::FS_VOUT_SPBOX_VAL),
        QStringLiteral("FS"));
}

std::optional<double> Full_Scale::Value(const QCommandLineParser &parser) {
    const QCommandLineOption option = Option();
    if (!parser.isSet(option)) {
        return UI_Header::FS_VOUT_SPBOX_VAL;
    }
    const std::optional<double> fs = Cli_Command::Number_Value(
        parser, option, UI_Header::FS_VOUT_SPBOX_MIN, UI_Header::FS_VOUT_SPBOX_MAX);
    if (!fs) {
        return std::nullopt;
    }
    return As_Shown(*fs);
}

double Full_Scale::As_Shown(double value) {
    return QString::number(value, 'f', 3).toDouble();
}
