#pragma once

#include "CLI/Board_Command.h"

// Runs the firmware-version handshake (80, 82, 84) and prints major.feature.minor.
class Version_Command : public Board_Command {
public:
    QString Name() const override { return QStringLiteral("version"); }
    QString Summary() const override;
    QString Synopsis() const override { return QStringLiteral("--port P"); }

protected:
    void Add_Own_Options(QCommandLineParser &) override {}
    bool Check_Options(const QCommandLineParser &) override { return true; }
    int Run_On(Cli_Board &board) override;
};
