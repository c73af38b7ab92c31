#pragma once

#include "CLI/Step_Command.h"

#include "Evaluation/Sweep_Run.h"
#include "Evaluation/Whole_File.h"

#include <QFile>

#include <memory>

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
            "--port P [--from A] [--to B] [--csv FILE] [--full-scale FS] [--json]");
    }

    void Add_Step_Options(QCommandLineParser &parser) override;
    bool Check_Step_Options(const QCommandLineParser &parser) override;
    void Start(Board_Session &session, Done done) override;
    int End(int exit_code) override;
    QString Interrupted_Line() const override;
    void Stop_Writing() override;

protected:
    void Add_Output_Options(QCommandLineParser &parser) override;
    bool Check_Output_Options(const QCommandLineParser &parser) override;
    bool Check_Output() override;

private:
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
