/*
 * Turns the write step's options into one PPC code and full scale, and refuses any bad or
 * over-limit code before the port opens. Start hands that code to the session with a callback that
 * maps each outcome to an exit status and message. Answer_Line and Answer_Json format the chip's
 * answer; the JSON form is also used for a sweep's row. Check_Step_Options must succeed before
 * Start, because Start reads code_ and fs_.
 */
#include "CLI/Write_Command.h"

#include "Evaluation/PPC_Calculator.h"
#include "Evaluation/Board_Session.h"
#include "CLI/Full_Scale.h"
#include "Evaluation/Board_Limits.h"
#include "Evaluation/Vout_Limit.h"

#include <cmath>

QString Write_Command::Summary() const {
    return QStringLiteral("write one PPC code and print the chip's answer");
}

// vout1 is computed from fs and code, not read from the answer.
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

Cli_Command::Json_Fields Write_Command::Answer_Json(const QString &command, int code, double fs,
                                                    const std::optional<Response_Record> &record,
                                                    int error, double round_trip_ms) {
    // The pointer to member picks one int field of the record; without a record, every answer
    // field becomes JSON null.
    const auto field = [&record](int Response_Record::*member) {
        return record ? QJsonValue((*record).*member) : QJsonValue();
    };
    // A code the board did not answer has no error and no round trip:
    // "error": 0 says that the board answered with error 0.
    const bool answered = record.has_value() || error != 0;
    return {{QStringLiteral("command"), command},
            {QStringLiteral("code"), code},
            {QStringLiteral("vout1"), PPC_Calculator::Compute_VOUT(fs, code)},
            {QStringLiteral("ack"), field(&Response_Record::ack)},
            {QStringLiteral("parity"), field(&Response_Record::parity)},
            {QStringLiteral("manual_data"), field(&Response_Record::manual_data)},
            {QStringLiteral("address"), field(&Response_Record::address)},
            {QStringLiteral("auto_crc"), field(&Response_Record::auto_crc)},
            {QStringLiteral("error"), answered ? QJsonValue(error) : QJsonValue()},
            // Three decimals, as in the CSV.
            {QStringLiteral("round_trip_ms"),
             answered ? QJsonValue(std::round(round_trip_ms * 1000) / 1000) : QJsonValue()}};
}

QCommandLineOption Write_Command::Max_Vout_Option() {
    return QCommandLineOption(QStringLiteral("max-vout"),
                              QStringLiteral("Refuse (status 2, nothing sent) a code whose VOUT1 "
                                             "at the full scale is above V volts."),
                              QStringLiteral("V"));
}

bool Write_Command::Max_Vout_Value(const QCommandLineParser &parser, std::optional<double> &limit) {
    // The limit is cleared first, so an unset option or a failed parse leaves no earlier limit
    // behind.
    limit.reset();
    const QCommandLineOption option = Max_Vout_Option();
    if (!parser.isSet(option)) {
        return true;
    }
    // A value that is not a number, or falls outside 0 to FS_VOUT_MAX, leaves limit empty, so the
    // step fails.
    limit = Number_Value(parser, option, 0, Board_Limits::FS_VOUT_MAX);
    return limit.has_value();
}

void Write_Command::Add_Step_Options(QCommandLineParser &parser) {
    parser.addOption(code_option);
    parser.addOption(vout_option);
    parser.addOption(Full_Scale::Option());
    parser.addOption(Max_Vout_Option());
}

bool Write_Command::Check_Step_Options(const QCommandLineParser &parser) {
    const bool by_code = parser.isSet(code_option);
    // Exactly one of the two options is required; giving both fails just as giving neither does.
    if (by_code == parser.isSet(vout_option)) {
        Print_Error(QStringLiteral("write: give either --code or --vout"));
        return false;
    }
    // The full scale is read before the code because the vout range and its conversion both depend
    // on it.
    const std::optional<double> fs = Full_Scale::Value(parser);
    if (!fs) {
        return false;
    }
    fs_ = *fs;
    std::optional<double> limit;
    if (!Max_Vout_Value(parser, limit)) {
        return false;
    }
    if (by_code) {
        const std::optional<int> code = Int_Value(parser, code_option, 0, 255);
        if (!code) {
            return false;
        }
        code_ = *code;
    } else {
        // A target VOUT1 is accepted only from 0 up to the full scale.
        const std::optional<double> vout = Number_Value(parser, vout_option, 0, fs_);
        if (!vout) {
            return false;
        }
        // Either branch sets code_ before the limit check, so the refusal judges the very code
        // that would be sent.
        code_ = PPC_Calculator::Compute_PPC(fs_, Full_Scale::As_Shown(*vout));
    }
    // Refused before the port opens: nothing is sent.
    if (limit) {
        if (const std::optional<QString> refusal = Vout_Limit::Refusal(code_, fs_, *limit)) {
            Print_Error(*refusal);
            return false;
        }
    }
    return true;
}

void Write_Command::Start(Board_Session &session, Done done) {
    using Result = Board_Session::Result;
    // In a session the next line may be parsed while this write waits to be
    // confirmed: what the answer needs is kept here.
    const int code = code_;
    const double fs = fs_;
    const int timeout_ms = Timeout_Ms();
    // line_free is copied by value into the second callback and is called only when it is set.
    const std::function<void()> free = line_free;
    // Alone, or the last of a session whose input has ended, the write
    // listens after its answer as long as the board could answer once more.
    session.Write_Code(
        code, listen_to_end_ ? Board_Session::LISTEN_TO_END : 0,
        [this, done, code, fs, timeout_ms](const Board_Session::Write_Outcome &outcome) {
            // Each outcome calls done once with its own status, except Stopped, which reports
            // nothing.
            switch (outcome.result) {
            case Result::Answered: {
                // A board answer that cannot be printed still ends with OUTPUT_ERROR.
                const bool printed =
                    Json() ? Print_Json(Answer_Json(Name(), code, fs, outcome.record, outcome.error,
                                                    outcome.round_trip_ms))
                           : Print(Answer_Line(code, fs, *outcome.record));
                done(printed ? SUCCESS : OUTPUT_ERROR, printed ? QString() : Output_Failure());
                break;
            }
            case Result::Error_Answer:
                done(BOARD_ERROR,
                     Board_Session::Error_Answer_Text(code, outcome.error) + QLatin1Char('.'));
                break;
            case Result::No_Answer:
                done(NO_ANSWER, Board_Session::No_Answer_Text(code, timeout_ms) + QLatin1Char('.'));
                break;
            case Result::Port_Lost:
                done(PORT_ERROR, QStringLiteral("the port was lost"));
                break;
            case Result::Unexpected:
                done(UNEXPECTED_ANSWER,
                     QStringLiteral("PPC code %1: the board sent an answer that no write was "
                                    "waiting for; its answer cannot be trusted.")
                         .arg(code));
                break;
            case Result::Stopped:
                break;
            }
        },
        [free] {
            if (free) {
                free();
            }
        });
}
