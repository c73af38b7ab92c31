#pragma once

#include "CLI/Board_Command.h"

#include "Evaluation/Whole_File.h"

#include <memory>

// Sweeps the PPC codes from --from to --to, one per answer, and writes the
// results as CSV: each row to standard output as it is answered, or to a
// file that is replaced whole, with the rows so far, at every end. The
// summary, or why the sweep stopped, goes to standard error.
class Sweep_Command : public Board_Command {
public:
    QString Name() const override { return QStringLiteral("sweep"); }
    QString Summary() const override;
    QString Synopsis() const override {
        return QStringLiteral("--port P [--from A] [--to B] [--csv FILE] [--full-scale FS]");
    }

protected:
    void Add_Own_Options(QCommandLineParser &parser) override;
    bool Check_Options(const QCommandLineParser &parser) override;
    int Run_On(Cli_Board &board) override;

private:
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
    // Opened before the port, so that a path that cannot be written costs no
    // sweep; the target itself changes only at the commit.
    std::unique_ptr<Whole_File> csv_file_;
};
