#include "CLI/Sweep_Command.h"

#include "Evaluation/Sweep_Run.h"
#include "CLI/Cli_Board.h"
#include "CLI/Full_Scale.h"

#include <QFile>

QString Sweep_Command::Summary() const {
    return QStringLiteral("write every code from A to B, one per answer; results as CSV");
}

void Sweep_Command::Add_Own_Options(QCommandLineParser &parser) {
    parser.addOption(from_option);
    parser.addOption(to_option);
    parser.addOption(csv_option);
    parser.addOption(Full_Scale::Option());
}

bool Sweep_Command::Check_Options(const QCommandLineParser &parser) {
    const std::optional<int> first = Int_Value(parser, from_option, 0, 255);
    if (!first) {
        return false;
    }
    const std::optional<int> last = Int_Value(parser, to_option, *first, 255);
    const std::optional<double> fs = Full_Scale::Value(parser);
    if (!last || !fs) {
        return false;
    }
    first_ = *first;
    last_ = *last;
    fs_ = *fs;
    if (parser.isSet(csv_option) && parser.value(csv_option) != QStringLiteral("-")) {
        csv_file_ = std::make_unique<Whole_File>(parser.value(csv_option));
        if (!csv_file_->Open()) {
            Print_Error(
                QStringLiteral("cannot write %1: %2").arg(csv_file_->Path(), csv_file_->Error()));
            return false;
        }
    }
    return true;
}

int Sweep_Command::Run_On(Cli_Board &board) {
    Sweep_Run sweep(board.session());
    sweep.Set_Range(first_, last_);
    sweep.Set_Time_Limit(Timeout_Ms());

    // Rows go out as they come: to standard output at once, so that a pipe
    // or tail -f sees each, or into the file that is committed at the end.
    QFile standard_output;
    if (!csv_file_) {
        standard_output.open(stdout, QIODevice::WriteOnly);
    }
    QString write_failure;
    const auto put = [&](const QString &line) {
        if (!write_failure.isEmpty()) {
            return;
        }
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        if (csv_file_) {
            if (!csv_file_->Write(bytes)) {
                write_failure = csv_file_->Error();
            }
        } else if (standard_output.write(bytes) != bytes.size() || !standard_output.flush()) {
            write_failure = standard_output.errorString();
        }
    };
    const QString output_name = csv_file_ ? csv_file_->Path() : QStringLiteral("standard output");
    const auto fail_output = [&] {
        return QStringLiteral("cannot write the results to %1: %2").arg(output_name, write_failure);
    };

    QObject::connect(&sweep, &Sweep_Run::code_done, &board, [&](const Sweep_Run::Result &result) {
        put(Sweep_Run::CSV_Row(result, fs_));
        if (!write_failure.isEmpty()) {
            board.Finish(OUTPUT_ERROR, fail_output());
        }
    });
    QObject::connect(&sweep, &Sweep_Run::finished, &board, [&](Sweep_Run::Outcome outcome) {
        switch (outcome) {
        case Sweep_Run::Outcome::Done:
            board.Finish(SUCCESS);
            break;
        case Sweep_Run::Outcome::Error_Answer:
            board.Finish(BOARD_ERROR, sweep.Stop_Message());
            break;
        case Sweep_Run::Outcome::No_Answer:
            board.Finish(NO_ANSWER, sweep.Stop_Message());
            break;
        case Sweep_Run::Outcome::Unexpected:
            board.Finish(UNEXPECTED_ANSWER, sweep.Stop_Message());
            break;
        case Sweep_Run::Outcome::Port_Lost:
            board.Finish(PORT_ERROR, sweep.Stop_Message());
            break;
        default:
            break;
        }
    });
    board.interrupted_line = [&] {
        return QStringLiteral("interrupted after %1 codes").arg(sweep.results().size());
    };
    put(Sweep_Run::CSV_Header());
    int exit_code = board.Run([&] { sweep.Start(); });
    // An interruption, a lost port or an output failure ends the wait with
    // the sweep still running: the code in flight gets its (empty) row.
    sweep.Stop();

    if (csv_file_ && write_failure.isEmpty() && !csv_file_->Commit()) {
        write_failure = csv_file_->Error();
    }
    if (!write_failure.isEmpty()) {
        if (exit_code != OUTPUT_ERROR) {
            Print_Error(fail_output());
        }
        return exit_code == SUCCESS ? OUTPUT_ERROR : exit_code;
    }
    if (exit_code == SUCCESS) {
        Print_Note(sweep.Summary());
    }
    return exit_code;
}
