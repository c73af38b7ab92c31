#include "CLI/Sweep_Command.h"

#include "APP/GUI_Worker.h"
#include "Evaluation/Sweep_Run.h"
#include "CLI/Cli_Board.h"
#include "CLI/Full_Scale.h"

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
    if (parser.isSet(csv_option)) {
        csv_file_ = std::make_unique<QFile>(parser.value(csv_option));
        if (!csv_file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Print_Error(QStringLiteral("cannot write %1: %2")
                            .arg(csv_file_->fileName(), csv_file_->errorString()));
            return false;
        }
    }
    return true;
}

int Sweep_Command::Run_On(Cli_Board &board) {
    Sweep_Run sweep(board.link());
    sweep.Set_Range(first_, last_);
    sweep.Set_Time_Limit(Timeout_Ms());
    QObject::connect(&board.worker(), &gui_worker::logbox_signal, &sweep,
                     [&] { sweep.Take_Answer(board.Take_Records()); });
    QObject::connect(&board.worker(), &gui_worker::error_signal, &sweep, &Sweep_Run::Take_Error);
    QObject::connect(&sweep, &Sweep_Run::finished, &board, [&](Sweep_Run::Outcome outcome) {
        const int code = outcome == Sweep_Run::Outcome::Done           ? SUCCESS
                         : outcome == Sweep_Run::Outcome::Error_Answer ? BOARD_ERROR
                                                                       : NO_ANSWER;
        board.Finish(code, sweep.Stop_Message());
    });
    sweep.Start();
    const int exit_code = board.Run_Until_Finished();
    // A lost port ends the wait with the sweep still running.
    sweep.Stop();

    // Whatever was collected is kept, also when the sweep stopped early.
    QFile out;
    QIODevice *device = csv_file_.get();
    if (!device) {
        out.open(stdout, QIODevice::WriteOnly);
        device = &out;
    }
    if (!sweep.Write_CSV(*device, fs_)) {
        // The path was checked before the sweep, so this is a full disk or a
        // closed pipe: the caller's side, as bad usage is.
        Print_Error(QStringLiteral("cannot write the results: %1").arg(device->errorString()));
        return exit_code == SUCCESS ? USAGE : exit_code;
    }
    if (exit_code == SUCCESS) {
        Print_Note(sweep.Summary());
    }
    return exit_code;
}
