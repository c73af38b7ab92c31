#pragma once

// kolvane-ppc's front: finds the subcommand, parses its options with
// QCommandLineParser, prints the help of the whole or of one subcommand, and
// runs it. Never asks anything: every problem is a line on standard error and
// an exit status.

#include "CLI/Cli_Command.h"

#include <QStringList>

#include <memory>
#include <vector>

class Cli_App {
public:
    Cli_App();
    ~Cli_App();

    // arguments as QCoreApplication::arguments() gives them; returns the exit status.
    int Run(const QStringList &arguments);
    // Parses a command's arguments (its name first) into parser, which holds
    // its options; prints why not and returns false on bad usage.
    static bool Parse(QCommandLineParser &parser, const Cli_Command &command,
                      const QStringList &arguments);

private:
    Cli_Command *Find(const QString &name) const;
    QString Overall_Help(QCommandLineParser &parser) const;
    int Run_Command(Cli_Command &command, const QStringList &arguments,
                    const QString &setup_name = QString());
    // The command's arguments with what the setup holds for the options
    // the command takes and the command line does not give; false (said
    // on standard error) when the setup cannot be used.
    static bool With_Setup(Cli_Command &command, const QString &setup_name, QStringList *arguments,
                           int *status);

    std::vector<std::unique_ptr<Cli_Command>> commands_;
};
