/*
 * Reads the --full-scale option with the range and default from Board_Limits, and rounds a value
 * the way a three-decimal spin box would.
 */
#include "CLI/Full_Scale.h"

#include "Evaluation/Board_Limits.h"
#include "CLI/Cli_Command.h"

#include <QString>

QCommandLineOption Full_Scale::Option() {
    return QCommandLineOption(
        QStringLiteral("full-scale"),
        QStringLiteral("VOUT1 at start-up (full scale) in volts, %1 to %2 (default %3).")
            .arg(Board_Limits::FS_VOUT_MIN)
            .arg(Board_Limits::FS_VOUT_MAX)
            .arg(Board_Limits::FS_VOUT_DEFAULT),
        QStringLiteral("FS"));
}

std::optional<double> Full_Scale::Value(const QCommandLineParser &parser) {
    const QCommandLineOption option = Option();
    // When the option is absent, the default is returned as it is and is not range-checked.
    if (!parser.isSet(option)) {
        return Board_Limits::FS_VOUT_DEFAULT;
    }
    // At most three decimals, as the window shows it.
    return Cli_Command::Number_Value(parser, option, Board_Limits::FS_VOUT_MIN,
                                     Board_Limits::FS_VOUT_MAX);
}

double Full_Scale::As_Shown(double value) {
    // Formatting with three fixed decimals and parsing back rounds the value, so 2.4996 becomes
    // "2.500" and then 2.5.
    return QString::number(value, 'f', 3).toDouble();
}
