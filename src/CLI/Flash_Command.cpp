#include "CLI/Flash_Command.h"

#include "Evaluation/Interrupt_Watch.h"

#include "Common/Port_Enumeration.h"
#include "Evaluation/Connect_Error.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QSerialPort>

namespace {
const QString ATMEGA = QStringLiteral("ATmega328P");
const QString MERROW = QStringLiteral("MerrowX");

// A device the system lists, or (for pseudo-terminals and other devices it
// does not list) a file by that path.
bool Port_Exists(const QString &port) {
    return !Port_Info(port).isNull() || QFileInfo::exists(port);
}

} // namespace

QString Flash_Command::Summary() const {
    return QStringLiteral("flash an Intel HEX file into the board with avrdude or wfsfp");
}

QString Flash_Command::Synopsis() const {
    return QStringLiteral("HEX --port P [--target ATmega328P|MerrowX] [--programmer PATH] "
                          "[--conf PATH] [--baud N]");
}

void Flash_Command::Add_Options(QCommandLineParser &parser) {
    parser.addPositionalArgument(QStringLiteral("HEX"),
                                 QStringLiteral("Intel HEX file to flash (required)."));
    parser.addOptions({port_option, target_option, programmer_option, conf_option, baud_option});
}

std::optional<Flash_Choices> Flash_Command::Choices(const QCommandLineParser &parser) const {
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        Print_Error(
            files.isEmpty()
                ? QStringLiteral("flash: no hex file given; see kolvane-ppc flash --help")
                : QStringLiteral("flash: one hex file only, not also \"%1\"").arg(files.at(1)));
        return std::nullopt;
    }
    if (!parser.isSet(port_option) || parser.value(port_option).trimmed().isEmpty()) {
        Print_Error(parser.isSet(port_option)
                        ? QStringLiteral("flash: --port must name a port, not \"%1\"")
                              .arg(parser.value(port_option))
                        : QStringLiteral("flash: --port P is required"));
        return std::nullopt;
    }
    const QString target = parser.value(target_option);
    if (target != ATMEGA && target != MERROW) {
        Print_Error(
            QStringLiteral("--target must be %1 or %2, not \"%3\"").arg(ATMEGA, MERROW, target));
        return std::nullopt;
    }
    const std::optional<int> baud = Int_Value(parser, baud_option, 1, 10000000);
    if (!baud) {
        return std::nullopt;
    }
    Flash_Choices choices;
    choices.target =
        target == ATMEGA ? Flash_Choices::Target::ATmega328P : Flash_Choices::Target::MerrowX;
    const bool atmega = choices.target == Flash_Choices::Target::ATmega328P;
    choices.port = parser.value(port_option);
    choices.baud_rate = QString::number(*baud);
    choices.hex_file = files.first();
    // Held to the uploader's name rule: whatever the path, only a program
    // by the flashing program's own name is ever run.
    const QString program_name = atmega ? Flash_Tools::AVRDUDE_NAME : Flash_Tools::MERROW_NAME;
    choices.program = parser.isSet(programmer_option)
                          ? parser.value(programmer_option)
                          : (atmega ? Flash_Tools::AVRDUDE_PATH : Flash_Tools::MERROW_PATH);
    if (QFileInfo(choices.program).fileName() != program_name) {
        Print_Error(QStringLiteral("--programmer must be a program called %1 for %2, not \"%3\"")
                        .arg(program_name, target, choices.program));
        return std::nullopt;
    }
    if (!atmega) {
        if (parser.isSet(conf_option)) {
            Print_Error(QStringLiteral("--conf is for %1 only").arg(ATMEGA));
            return std::nullopt;
        }
        return choices;
    }
    choices.config =
        parser.isSet(conf_option) ? parser.value(conf_option) : Flash_Tools::AVRDUDE_CONF_PATH;
    if (QFileInfo(choices.config).fileName() != Flash_Tools::AVRDUDE_CONF_NAME) {
        Print_Error(QStringLiteral("--conf must be a file called %1, not \"%2\"")
                        .arg(Flash_Tools::AVRDUDE_CONF_NAME, choices.config));
        return std::nullopt;
    }
    return choices;
}

int Flash_Command::Run(const QCommandLineParser &parser) {
    const std::optional<Flash_Choices> choices = Choices(parser);
    if (!choices) {
        return USAGE;
    }
    if (!Port_Exists(choices->port)) {
        const Port_Open_Error gone{QSerialPort::DeviceNotFoundError, QString()};
        Print_Error(
            Connect_Error::Explain(choices->port, gone, Connect_Error::Reader::Command_Line));
        return PORT_ERROR;
    }
    // A bad file costs the board nothing: checked before the port is opened
    // to see whether it is held (a board may restart when its port opens).
    if (const std::optional<QString> refused = Flash_Job::Hex_Refusal(*choices)) {
        Print_Error(*refused);
        return BOARD_ERROR;
    }
    if (const std::optional<QString> held =
            Flash_Job::Port_Refusal(choices->port, Connect_Error::Reader::Command_Line)) {
        Print_Error(*held);
        return PORT_ERROR;
    }
    Flash_Job job;
    QEventLoop loop;
    bool ended = false;
    Flash_Job::Outcome outcome = Flash_Job::Outcome::Not_Started;
    QObject::connect(&job, &Flash_Job::log_line, &job,
                     [this](const QString &text, Flash_Job::Role role) { Show_Line(text, role); });
    QObject::connect(&job, &Flash_Job::progress, &job,
                     [this](const QString &stage, int percent) { Show_Progress(stage, percent); });
    QObject::connect(&job, &Flash_Job::finished, &loop,
                     [&](Flash_Job::Outcome how, const QString &) {
                         outcome = how;
                         ended = true;
                         loop.quit();
                     });
    // An interruption stops the program with the job's own verdict.
    Interrupt_Watch interrupts;
    bool interrupted = false;
    QObject::connect(&interrupts, &Interrupt_Watch::interrupted, &job, [&] {
        interrupted = true;
        job.Stop();
    });
    done_stage_.clear();
    output_failure_.clear();
    job.Start(*choices);
    if (!ended) {
        loop.exec();
    }
    if (interrupted) {
        return INTERRUPTED;
    }
    // The flash is not cut short for a reader that went away: the board is
    // left whole, and the status says what was not seen.
    if (!output_failure_.isEmpty() && outcome == Flash_Job::Outcome::Finished) {
        Print_Error(output_failure_);
        return OUTPUT_ERROR;
    }
    return outcome == Flash_Job::Outcome::Finished ? SUCCESS : BOARD_ERROR;
}

void Flash_Command::Put(const QString &text) {
    if (output_failure_.isEmpty() && !Print(text)) {
        output_failure_ = Output_Failure();
    }
}

// The command, the program's output, stage lines and a good verdict go to
// standard output; a failed verdict is the one line on standard error.
void Flash_Command::Show_Line(const QString &text, Flash_Job::Role role) {
    if (role == Flash_Job::Role::Failure) {
        Print_Error(text);
    } else {
        Put(text);
    }
}

// One line per stage as it completes: a log file or a pipe gets no redraws.
// A stage that starts again (the read that verifies) gets a line of its own.
void Flash_Command::Show_Progress(const QString &stage, int percent) {
    if (percent < 100) {
        if (stage == done_stage_) {
            done_stage_.clear();
        }
        return;
    }
    if (stage != done_stage_) {
        done_stage_ = stage;
        Put(Flash_Job::Progress_Text(stage, 100));
    }
}
