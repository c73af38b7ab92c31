#include "CLI/Version_Command.h"

#include "Evaluation/Board_Limits.h"
#include "APP/GUI_Worker.h"
#include "CLI/Cli_Board.h"
#include "MW/Frame_Protocol_Parser.h"

QString Version_Command::Summary() const {
    return QStringLiteral("ask the board for its firmware version; prints e.g. 1.2.3");
}

int Version_Command::Run_On(Cli_Board &board) {
    const QString silent = QStringLiteral("No answer to the firmware version request within %1 s.")
                               .arg(Timeout_Text());
    QObject::connect(&board.worker(), &gui_worker::ver_cmd_signal, &board, [&](int step) {
        board.link().APP_IF_Writeline(step == Board_Limits::FEATURE
                                          ? Frame_Protocol_Parser::CMD_VERSION_FEATURE
                                          : Frame_Protocol_Parser::CMD_VERSION_MINOR,
                                      0);
        board.Await_Answer(Timeout_Ms(), silent);
    });
    QObject::connect(&board.worker(), &gui_worker::version_signal, &board,
                     [&](int major, int feature, int minor) {
                         Print(QStringLiteral("%1.%2.%3").arg(major).arg(feature).arg(minor));
                         board.Finish(SUCCESS);
                     });
    board.link().APP_IF_Writeline(Frame_Protocol_Parser::CMD_VERSION_MAJOR, 0);
    board.Await_Answer(Timeout_Ms(), silent);
    return board.Run_Until_Finished();
}
