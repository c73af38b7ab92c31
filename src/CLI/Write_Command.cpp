#include "CLI/Write_Command.h"

#include "Evaluation/PPC_Calculator.h"
#include "CLI/Cli_Board.h"
#include "CLI/Full_Scale.h"

QString Write_Command::Summary() const {
    return QStringLiteral("write one PPC code and print the chip's answer");
}

QString Write_Command::Answer_Line(int code, double fs, const Response_Record &record) {
    return QStringLiteral("code=%1 vout1=%2 ack=%3 parity=%4 manual_data=%5 address=%6 "
                          "auto_crc=%7")
        .arg(code)
        .arg(PPC_Calculator::Compute_VOUT(fs, code))
        .arg(record.ack)
        .arg(record.parity)
        .arg(record.manual_data)
        .arg(record.address)
        .arg(record.auto_crc);
}

void Write_Command::Add_Own_Options(QCommandLineParser &parser) {
    parser.addOption(code_option);
    parser.addOption(vout_option);
    parser.addOption(Full_Scale::Option());
}

bool Write_Command::Check_Options(const QCommandLineParser &parser) {
    const bool by_code = parser.isSet(code_option);
    if (by_code == parser.isSet(vout_option)) {
        Print_Error(QStringLiteral("write: give either --code or --vout"));
        return false;
    }
    const std::optional<double> fs = Full_Scale::Value(parser);
    if (!fs) {
        return false;
    }
    fs_ = *fs;
    if (by_code) {
        const std::optional<int> code = Int_Value(parser, code_option, 0, 255);
        code_ = code.value_or(0);
        return code.has_value();
    }
    const std::optional<double> vout = Number_Value(parser, vout_option, 0, fs_);
    code_ = vout ? PPC_Calculator::Compute_PPC(fs_, Full_Scale::As_Shown(*vout)) : 0;
    return vout.has_value();
}

int Write_Command::Run_On(Cli_Board &board) {
    using Result = Board_Session::Result;
    Board_Session &session = board.session();
    return board.Run([&] {
        session.Write_Code(
            code_, session.Quiet_Ms(), [&](const Board_Session::Write_Outcome &outcome) {
                switch (outcome.result) {
                case Result::Answered:
                    if (Print(Answer_Line(code_, fs_, *outcome.record))) {
                        board.Finish(SUCCESS);
                    } else {
                        board.Finish(OUTPUT_ERROR, Output_Failure());
                    }
                    break;
                case Result::Error_Answer:
                    board.Finish(BOARD_ERROR,
                                 QStringLiteral("PPC code %1: the board answered with error 0x%2.")
                                     .arg(code_)
                                     .arg(outcome.error, 2, 16, QLatin1Char('0')));
                    break;
                case Result::No_Answer:
                    board.Finish(NO_ANSWER, QStringLiteral("No answer to PPC code %1 within %2 s.")
                                                .arg(code_)
                                                .arg(Timeout_Text()));
                    break;
                case Result::Port_Lost:
                    board.Finish(PORT_ERROR, QStringLiteral("the port was lost"));
                    break;
                case Result::Unexpected: // said by the session's own signal
                case Result::Stopped:
                    break;
                }
            });
    });
}
