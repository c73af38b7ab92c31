/*
 * Runs the command-line program in two passes of parsing. The first parser knows only --help,
 * --version, --setup and the command name; everything after the name is left as positional
 * arguments. Run_Command then parses those with a fresh parser that carries the command's own
 * options. A --setup name adds its saved port, full scale, limit and time-out as extra options,
 * but only those the command declares and the user did not give. Each path ends in one of the exit
 * statuses listed by Exit_Codes.
 */
#include "CLI/Cli_App.h"

#include "CLI/Compare_Command.h"
#include "CLI/Flash_Command.h"
#include "CLI/Ports_Command.h"
#include "CLI/Session_Command.h"
#include "CLI/Sweep_Command.h"
#include "CLI/Version_Command.h"
#include "CLI/Write_Command.h"
#include "APP/APP_Wrapper.h"
#include "Evaluation/Setup_Store.h"

#include <QCoreApplication>

namespace {
const QString PROGRAM = QStringLiteral("kolvane-ppc");

// The parser names the program by the path it was started with; the help
// names it by its name, followed by what the command line holds.
QString With_Usage(QString help, const QString &usage) {
    // Only the help's first line, up to the first newline, is replaced by the usage line.
    const int end = help.indexOf(QLatin1Char('\n'));
    return help.replace(0, end, QStringLiteral("Usage: ") + usage);
}

// The parser's own sentence, without its full stop: a hint follows it.
QString Parse_Error(const QCommandLineParser &parser) {
    QString text = parser.errorText();
    // Any number of trailing full stops is removed.
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

bool Help_Asked(const QCommandLineParser &parser) {
    // By the names given, so that a parser without the help options asks nothing.
    const QStringList given = parser.optionNames();
    // Checks the option names actually given, so it only matches when the user typed one of them.
    for (const char *name : {"h", "?", "help", "help-all"}) {
        if (given.contains(QLatin1String(name))) {
            return true;
        }
    }
    return false;
}

QString Exit_Codes() {
    return QStringLiteral("Exit status: 0 success, 1 the board answered with an error, a flash "
                          "failed or\ncompared sweeps differ, 2 bad usage or a file that is no "
                          "sweep record,\n3 no answer in time, 4 the port could not be opened "
                          "or was lost,\n5 an answer that no command waited for, 6 the results "
                          "could not be written,\n130 interrupted.");
}
} // namespace

Cli_App::Cli_App() {
    // The order here is the order of the help's command list and of the search in Find.
    commands_.push_back(std::make_unique<Ports_Command>());
    commands_.push_back(std::make_unique<Version_Command>());
    commands_.push_back(std::make_unique<Write_Command>());
    commands_.push_back(std::make_unique<Sweep_Command>());
    commands_.push_back(std::make_unique<Session_Command>());
    commands_.push_back(std::make_unique<Flash_Command>());
    commands_.push_back(std::make_unique<Compare_Command>());
}

Cli_App::~Cli_App() = default;

// Returns the first command whose name matches exactly, or null for an unknown name.
Cli_Command *Cli_App::Find(const QString &name) const {
    for (const auto &command : commands_) {
        if (command->Name() == name) {
            return command.get();
        }
    }
    return nullptr;
}

QString Cli_App::Overall_Help(QCommandLineParser &parser) const {
    QString text =
        With_Usage(parser.helpText(), PROGRAM + QStringLiteral(" [options] COMMAND [options]"));
    text += QStringLiteral("\nCommands:\n");
    for (const auto &command : commands_) {
        // The name is left-aligned and padded to 8 characters so the summaries line up.
        text += QStringLiteral("  %1 %2\n").arg(command->Name(), -8).arg(command->Summary());
    }
    text +=
        QStringLiteral("\n%1 COMMAND --help shows the options of one command.\n\n").arg(PROGRAM) +
        Exit_Codes() + QLatin1Char('\n');
    return text;
}

int Cli_App::Run(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Command-line companion of Kolvane PPC Control: talks to the controller "
                       "board\nover a serial port, without a window."));
    parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption setup(
        QStringLiteral("setup"),
        QStringLiteral("Take the port, full scale, VOUT1 limit and answer time-out of the setup "
                       "NAME saved in the window; an option given to the command overrides "
                       "the setup's."),
        QStringLiteral("NAME"));
    parser.addOption(setup);
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("ports, version, write, sweep, session, flash or compare."),
        QStringLiteral("COMMAND [options]"));
    // Everything after the command's name belongs to the command.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // Fails only on the words before the command name, such as an option meant for the command
    // given in front of it.
    if (!parser.parse(arguments)) {
        // Every option but --help and --version belongs to a command.
        Cli_Command::Print_Error(Parse_Error(parser) +
                                 QStringLiteral("; options go after the command, as in \"%1 "
                                                "version --port P\"; see %1 --help")
                                     .arg(PROGRAM));
        return Cli_Command::USAGE;
    }
    // The first entry is the command name; the rest are its own arguments.
    const QStringList rest = parser.positionalArguments();
    // Help is checked before the command, so a bare --help prints the overall help even with no
    // command.
    if (Help_Asked(parser)) {
        Cli_Command::Print(Overall_Help(parser).trimmed());
        return Cli_Command::SUCCESS;
    }
    if (parser.isSet(version)) {
        Cli_Command::Print(PROGRAM + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return Cli_Command::SUCCESS;
    }
    if (rest.isEmpty()) {
        Cli_Command::Print_Error(QStringLiteral("no command given; see %1 --help").arg(PROGRAM));
        return Cli_Command::USAGE;
    }
    Cli_Command *command = Find(rest.first());
    if (!command) {
        Cli_Command::Print_Error(
            QStringLiteral("unknown command \"%1\"; see %2 --help").arg(rest.first(), PROGRAM));
        return Cli_Command::USAGE;
    }
    return Run_Command(*command, rest, parser.value(setup));
}

bool Cli_App::Parse(QCommandLineParser &parser, const Cli_Command &command,
                    const QStringList &arguments) {
    // PROGRAM takes the place of the command name as the first argument, which the parser skips.
    if (!parser.parse(QStringList{PROGRAM} + arguments.mid(1))) {
        Cli_Command::Print_Error(QStringLiteral("%1: %2; see %3 %1 --help")
                                     .arg(command.Name(), Parse_Error(parser), PROGRAM));
        return false;
    }
    // Stray words are refused only for commands that take none, and never when help was asked.
    if (!Help_Asked(parser) && !command.Takes_Positional() &&
        !parser.positionalArguments().isEmpty()) {
        Cli_Command::Print_Error(
            QStringLiteral("%1: unexpected argument \"%2\"; see %3 %1 --help")
                .arg(command.Name(), parser.positionalArguments().first(), PROGRAM));
        return false;
    }
    return true;
}

bool Cli_App::With_Setup(Cli_Command &command, const QString &setup_name, QStringList *arguments,
                         int *status) {
    const std::optional<Setup_Store::Setup> setup = Setup_Store::Load(setup_name);
    if (!setup) {
        const QStringList names = Setup_Store::Names();
        Cli_Command::Print_Error(QStringLiteral("no setup named \"%1\"; %2")
                                     .arg(setup_name, names.isEmpty()
                                                          ? QStringLiteral("none is saved yet")
                                                          : QStringLiteral("saved setups: ") +
                                                                names.join(QStringLiteral(", "))));
        *status = Cli_Command::USAGE;
        return false;
    }
    // What the command line gives, and which options the command takes.
    QCommandLineParser given;
    command.Add_Options(given);
    // The result is ignored here: only isSet is used, and a bad line is reported later by Parse.
    given.parse(QStringList{PROGRAM} + arguments->mid(1));
    const auto takes = [&command](const QString &option) {
        QCommandLineParser probe;
        command.Add_Options(probe);
        // Parsing succeeds only when the command declares the option, so the probe tells which
        // setup values apply.
        return probe.parse({PROGRAM, QStringLiteral("--") + option, QStringLiteral("1")});
    };
    const auto add = [&](const QString &option, const QString &value) {
        // An option given on the command line wins over the setup's.
        if (takes(option) && !given.isSet(option)) {
            *arguments << QStringLiteral("--") + option << value;
        }
    };
    if (takes(QStringLiteral("port")) && !given.isSet(QStringLiteral("port"))) {
        QString why;
        const QString port =
            setup->port_serial.isEmpty()
                ? Setup_Store::Port_Now(*setup, {}, &why)
                : Setup_Store::Port_Now(*setup,
                                        APP_Wrapper(DEV_PERIPH_UART)
                                            .APP_Get_Serial_Settings(IO_Frame{
                                                QStringLiteral("GET"), QStringLiteral("PORTS")})
                                            .value<Port_List>(),
                                        &why);
        // A setup port that cannot be resolved ends the run with the port error status and the
        // reason.
        if (port.isEmpty()) {
            Cli_Command::Print_Error(QStringLiteral("%1: %2").arg(command.Name(), why));
            *status = Cli_Command::PORT_ERROR;
            return false;
        }
        add(QStringLiteral("port"), port);
    }
    if (setup->full_scale) {
        // Ten significant digits in shortest form, so 3.3 is passed as "3.3".
        add(QStringLiteral("full-scale"), QString::number(*setup->full_scale, 'g', 10));
    }
    if (setup->max_vout) {
        add(QStringLiteral("max-vout"), QString::number(*setup->max_vout, 'g', 10));
    }
    if (setup->timeout_s) {
        add(QStringLiteral("timeout"), QString::number(*setup->timeout_s, 'g', 10));
    }
    // Reached only after the port, if one is needed, has been resolved.
    Setup_Store::Note_Used(setup->name);
    return true;
}

int Cli_App::Run_Command(Cli_Command &command, const QStringList &given_arguments,
                         const QString &setup_name) {
    QStringList arguments = given_arguments;
    int status = Cli_Command::SUCCESS;
    // With_Setup runs only for a non-null name, and on failure its own status is returned.
    if (!setup_name.isNull() && !With_Setup(command, setup_name, &arguments, &status)) {
        return status;
    }
    QCommandLineParser parser;
    QString description = command.Summary() + QLatin1Char('.');
    // The summary's first letter is upper-cased and a full stop added, making it a sentence for
    // the help.
    description[0] = description.at(0).toUpper();
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    command.Add_Options(parser);
    // The arguments here include any options the setup added.
    if (!Parse(parser, command, arguments)) {
        return Cli_Command::USAGE;
    }
    if (Help_Asked(parser)) {
        const QString text = With_Usage(
            parser.helpText(),
            QStringLiteral("%1 %2 %3").arg(PROGRAM, command.Name(), command.Synopsis()).trimmed());
        // The command's help ends with the same exit status list as the overall help.
        Cli_Command::Print(text.trimmed() + QStringLiteral("\n\n") + Exit_Codes());
        return Cli_Command::SUCCESS;
    }
    return command.Run(parser);
}
