/*
 * Runs a step as a single command on its own board: the step options and the output-only options
 * are added and checked together, and the step's done callback finishes the board's run.
 */
#include "CLI/Step_Command.h"

#include "CLI/Cli_Board.h"

void Step_Command::Set_In_Session(int timeout_ms, const QString &timeout_text) {
    in_session_ = true;
    Set_Json(true);
    Set_Timeout(timeout_ms, timeout_text);
}

void Step_Command::Add_Command_Options(QCommandLineParser &parser) {
    Add_Step_Options(parser);
    Add_Output_Options(parser);
}

// Short-circuits, so the output options are not checked once the step options have failed.
bool Step_Command::Check_Command_Options(const QCommandLineParser &parser) {
    return Check_Step_Options(parser) && Check_Output_Options(parser);
}

int Step_Command::Run_On(Cli_Board &board) {
    board.interrupted_line = [this] { return Interrupted_Line(); };
    board.stop_writing = [this] { Stop_Writing(); };
    const int exit_code = board.Run([&] {
        Start(board.session(),
              [&board](int code, const QString &line) { board.Finish(code, line); });
    });
    // End receives whatever code the wait ended with, including an interruption or a lost port.
    return End(exit_code);
}
