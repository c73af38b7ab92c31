#pragma once

#include "Evaluation/Flash_Job.h"
#include "Evaluation/Flash_Tools.h"
#include "CLI/Cli_Command.h"

// Flashes a hex file with avrdude (ATmega328P) or the serial flash programmer
// (MerrowX) through the same flash job as the uploader window: the hex check,
// the command line, the program's output, one line per finished stage and
// the verdict.
class Flash_Command : public Cli_Command {
public:
    static constexpr int DEFAULT_BAUD = 115200;

    QString Name() const override { return QStringLiteral("flash"); }
    QString Summary() const override;
    QString Synopsis() const override;
    bool Takes_Positional() const override { return true; }
    void Add_Options(QCommandLineParser &parser) override;
    int Run(const QCommandLineParser &parser) override;

private:
    // The choices from the command line, held to the uploader's rules; prints
    // the failure and gives none when they break one.
    std::optional<Flash_Choices> Choices(const QCommandLineParser &parser) const;
    void Show_Line(const QString &text, Flash_Job::Role role);
    void Show_Progress(const QString &stage, int percent);
    // A line on standard output; the first failure is kept for the end.
    void Put(const QString &text);

    QCommandLineOption port_option{QStringLiteral("port"),
                                   QStringLiteral("Serial port of the board (required)."),
                                   QStringLiteral("P")};
    QCommandLineOption target_option{QStringLiteral("target"),
                                     QStringLiteral("ATmega328P or MerrowX (default ATmega328P)."),
                                     QStringLiteral("T"), QStringLiteral("ATmega328P")};
    QCommandLineOption programmer_option{
        QStringLiteral("programmer"),
        QStringLiteral("The flashing program: a file called avrdude for ATmega328P, wfsfp for "
                       "MerrowX (default %1, %2).")
            .arg(Flash_Tools::AVRDUDE_PATH, Flash_Tools::MERROW_PATH),
        QStringLiteral("PATH")};
    QCommandLineOption conf_option{
        QStringLiteral("conf"),
        QStringLiteral("avrdude's avrdude.conf, for ATmega328P only (default %1).")
            .arg(Flash_Tools::AVRDUDE_CONF_PATH),
        QStringLiteral("PATH")};
    QCommandLineOption baud_option{QStringLiteral("baud"),
                                   QStringLiteral("Baud rate of the bootloader (default 115200)."),
                                   QStringLiteral("N"), QString::number(DEFAULT_BAUD)};

    QString done_stage_;     // the stage whose 100 % was shown last
    QString output_failure_; // why standard output could not be written
};
