#pragma once

#include "CLI/Cli_Command.h"

// Lists the serial ports as the port window offers them: device and
// description, one port per line, separated by a tab, or one JSON object
// per port.
class Ports_Command : public Cli_Command {
public:
    QString Name() const override { return QStringLiteral("ports"); }
    QString Summary() const override;
    QString Synopsis() const override { return QStringLiteral("[--json]"); }
    void Add_Options(QCommandLineParser &parser) override { parser.addOption(json_option); }
    int Run(const QCommandLineParser &parser) override;

private:
    QCommandLineOption json_option{
        QStringLiteral("json"), QStringLiteral("Print one JSON object per port instead of text.")};
};
