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
    if (!parser.isSet(option)) {
        return Board_Limits::FS_VOUT_DEFAULT;
    }
    const std::optional<double> fs = Cli_Command::Number_Value(
        parser, option, Board_Limits::FS_VOUT_MIN, Board_Limits::FS_VOUT_MAX);
    if (!fs) {
        return std::nullopt;
    }
    // The window shows three decimals; a finer value would be rounded there.
    if (As_Shown(*fs) != *fs) {
        Cli_Command::Print_Error(
            QStringLiteral("--full-scale takes at most three decimals, not \"%1\"")
                .arg(parser.value(option)));
        return std::nullopt;
    }
    return *fs;
}

double Full_Scale::As_Shown(double value) {
    return QString::number(value, 'f', 3).toDouble();
}
