#pragma once

#include "CLI/Step_Command.h"

#include "Evaluation/Sweep_Record.h"
#include "Evaluation/Sweep_Run.h"
#include "Evaluation/Whole_File.h"

#include <QFile>

#include <memory>
#include <optional>

// Sweeps the PPC codes from --from to --to, one per answer, and writes the
// results as CSV (or JSON lines): each row to standard output as it is
// answered, or to a file that is replaced whole, with the rows so far, at
// every end. The summary, or why the sweep stopped, goes to standard error.
class Sweep_Command : public Step_Command {
public:
    QString Name() const override { return QStringLiteral("sweep"); }
    QString Summary() const override;
    QString Synopsis() const override {
        return QStringLiteral(
            "--port P [--from A] [--to B] [--csv FILE] [--csv-context] "
            "[--csv-form plain|semicolon] [--full-scale FS] [--max-vout V] [--json]");
    }

    void Add_Step_Options(QCommandLineParser &parser) override;
    bool Check_Step_Options(const QCommandLineParser &parser) override;
    void Start(Board_Session &session, Done done) override;
    int End(int exit_code) override;
    QString Interrupted_Line() const override;
    void Stop_Writing() override;

    // The firmware version a session read before this sweep; the single
    // command reads it itself when the context is asked for.
    void Set_Known_Firmware(const QString &firmware) { known_firmware_ = firmware; }

protected:
    void Add_Output_Options(QCommandLineParser &parser) override;
    bool Check_Output_Options(const QCommandLineParser &parser) override;
    bool Check_Output() override;

private:
    // Puts the rows not yet put, up to row upto (before the first untrusted).
    void Put_Rows(int upto, const Done &done);
    int put_rows_ = 0;
    // Starts the sweep itself, once the firmware is known where needed.
    void Begin(Board_Session &session, Done done);
    // The sweep as a record: rows, full scale, port, firmware, times.
    Sweep_Record Record() const;
    // A file with the context is written whole at the end, the context first.
    bool Whole_Record() const { return context_ && csv_file_ != nullptr; }
    // One line to the file or standard output; remembers the first failure.
    void Put(const QString &line);
    QString Output_Failure_Line() const;

    QCommandLineOption from_option{QStringLiteral("from"),
                                   QStringLiteral("First code, 0 to 255 (default 0)."),
                                   QStringLiteral("A"), QStringLiteral("0")};
    QCommandLineOption to_option{QStringLiteral("to"),
                                 QStringLiteral("Last code, from A to 255 (default 255)."),
                                 QStringLiteral("B"), QStringLiteral("255")};
    QCommandLineOption csv_option{
        QStringLiteral("csv"),
        QStringLiteral("Write the results to FILE (replaced whole) instead of standard output; "
                       "- is standard output."),
        QStringLiteral("FILE")};
    QCommandLineOption context_option{
        QStringLiteral("csv-context"),
        QStringLiteral("Begin the CSV with # lines naming the program version, port, firmware "
                       "version, full scale, start and end time (UTC) and how the sweep ended "
                       "(pandas: comment='#').")};
    QCommandLineOption form_option{
        QStringLiteral("csv-form"),
        QStringLiteral("How the CSV separates its fields and writes decimals: plain (\",\" and "
                       "\".\", the default) or semicolon (\";\" and \",\", as a spreadsheet in a "
                       "comma-decimal locale opens it)."),
        QStringLiteral("FORM"), QStringLiteral("plain")};
    bool context_ = false;
    Sweep_Record::Csv_Form form_ = Sweep_Record::Csv_Form::Plain;
    std::optional<double> max_vout_;
    QString known_firmware_;
    QString firmware_;
    QString port_;
    QMetaObject::Connection version_watch_;
    QMetaObject::Connection version_failure_watch_;
    int first_ = 0;
    int last_ = 255;
    double fs_ = 0;
    // Checked before the port is opened, so that a path that cannot be
    // written costs no sweep; opened with the header, and the target itself
    // changes only at the commit.
    std::unique_ptr<Whole_File> csv_file_;
    QFile standard_output_;
    QString write_failure_;
    std::unique_ptr<Sweep_Run> sweep_;
};
