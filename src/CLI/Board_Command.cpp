/*
 * Registers the shared board options and then the subcommand's own. Run checks them in a fixed
 * order (port, numbers, command options, output) before opening the port. It then hands the opened
 * Cli_Board to Run_On.
 */
#include "CLI/Board_Command.h"

#include "CLI/Cli_Board.h"

#include <cmath>

void Board_Command::Add_Options(QCommandLineParser &parser) {
    parser.addOption(port_option);
    parser.addOption(baud_option);
    parser.addOption(timeout_option);
    parser.addOption(settle_option);
    if (Has_Json()) {
        parser.addOption(json_option);
    }
    Add_Command_Options(parser);
}

int Board_Command::Run(const QCommandLineParser &parser) {
    const QString port = parser.value(port_option);
    // An empty or blank port is refused. The message tells "given but blank" apart from "not
    // given".
    if (port.trimmed().isEmpty()) {
        Print_Error(
            parser.isSet(port_option)
                ? QStringLiteral("%1: --port must name a port, not \"%2\"").arg(Name(), port)
                : QStringLiteral("%1: --port is required").arg(Name()));
        return USAGE;
    }
    const std::optional<int> baud = Int_Value(parser, baud_option, 1, 4000000);
    const std::optional<double> timeout = Number_Value(parser, timeout_option, 0.001, 3600);
    const std::optional<double> settle = Number_Value(parser, settle_option, 0, 60);
    json_ = Has_Json() && parser.isSet(json_option);
    if (!baud || !timeout || !settle || !Check_Command_Options(parser)) {
        return USAGE;
    }
    // Seconds become whole milliseconds, so --timeout 0.25 gives 250 ms, while the user's own text
    // is kept for messages.
    Set_Timeout(int(std::lround(*timeout * 1000)), QString::number(*timeout));
    // A target that cannot be written costs no port and no board time.
    if (!Check_Output()) {
        return OUTPUT_ERROR;
    }

    // The settle time is converted the same way: the default of 2 gives 2000 ms.
    Cli_Board board(int(std::lround(*settle * 1000)), timeout_ms_);
    if (!board.Open(port, *baud)) {
        return PORT_ERROR;
    }
    return Run_On(board);
}
