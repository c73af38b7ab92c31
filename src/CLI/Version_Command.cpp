#include "CLI/Version_Command.h"

#include "CLI/Cli_Board.h"

QString Version_Command::Summary() const {
    return QStringLiteral("ask the board for its firmware version; prints e.g. 1.2.3");
}

int Version_Command::Run_On(Cli_Board &board) {
    Board_Session &session = board.session();
    QObject::connect(
        &session, &Board_Session::version, &board, [&](int major, int feature, int minor) {
            const bool printed =
                Print(QStringLiteral("%1.%2.%3").arg(major).arg(feature).arg(minor));
            board.Finish(printed ? SUCCESS : OUTPUT_ERROR, printed ? QString() : Output_Failure());
        });
    QObject::connect(&session, &Board_Session::version_failed, &board,
                     [&](const QString &reason) { board.Finish(NO_ANSWER, reason); });
    return board.Run([&] { session.Read_Version(); });
}
