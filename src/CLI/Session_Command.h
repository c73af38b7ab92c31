#pragma once

#include "CLI/Board_Command.h"

// Opens the port once, settles once, then runs the commands that come on
// standard input, one a line, in order, and answers each with JSON lines.
class Session_Command : public Board_Command {
public:
    QString Name() const override { return QStringLiteral("session"); }
    QString Summary() const override;
    QString Synopsis() const override { return QStringLiteral("--port P"); }

protected:
    void Add_Command_Options(QCommandLineParser &) override {}
    bool Check_Command_Options(const QCommandLineParser &) override { return true; }
    bool Has_Json() const override { return false; }
    int Run_On(Cli_Board &board) override;
};
