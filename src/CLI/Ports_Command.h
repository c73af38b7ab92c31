#pragma once

#include "CLI/Cli_Command.h"

// Lists the serial ports as the port window offers them: device and
// description, one port per line, separated by a tab.
class Ports_Command : public Cli_Command {
public:
    QString Name() const override { return QStringLiteral("ports"); }
    QString Summary() const override;
    QString Synopsis() const override { return QString(); }
    void Add_Options(QCommandLineParser &) override {}
    int Run(const QCommandLineParser &parser) override;
};
