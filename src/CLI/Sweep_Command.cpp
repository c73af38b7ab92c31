/*
 * Checks the sweep's range, full scale and optional VOUT1 limit, then the single command's output
 * options, and drives a Sweep_Run over the codes. Start may first read the firmware version so
 * that the context can name it. Begin builds the Sweep_Run, writes the context and the CSV header,
 * and starts it. Rows go out through Put_Rows as trusted answers arrive and the rest at the end,
 * to standard output or to a file committed in End. End also abandons the sweep, writes the end
 * context, turns output failures into a status and prints the JSON summary.
 */
#include "CLI/Sweep_Command.h"

#include "Evaluation/Sweep_Run.h"
#include "CLI/Full_Scale.h"
#include "CLI/Write_Command.h"
#include "Evaluation/Vout_Limit.h"

#include <QJsonValue>

QString Sweep_Command::Summary() const {
    return QStringLiteral("write every code from A to B, one per answer; results as CSV");
}

void Sweep_Command::Add_Step_Options(QCommandLineParser &parser) {
    parser.addOption(from_option);
    parser.addOption(to_option);
    parser.addOption(Full_Scale::Option());
    parser.addOption(Write_Command::Max_Vout_Option());
}

void Sweep_Command::Add_Output_Options(QCommandLineParser &parser) {
    parser.addOption(csv_option);
    parser.addOption(context_option);
    parser.addOption(form_option);
}

bool Sweep_Command::Check_Step_Options(const QCommandLineParser &parser) {
    // The first code must be 0 to 255, and the last must lie between the first and 255, so --from
    // 10 --to 5 is refused.
    const std::optional<int> first = Int_Value(parser, from_option, 0, 255);
    if (!first) {
        return false;
    }
    const std::optional<int> last = Int_Value(parser, to_option, *first, 255);
    const std::optional<double> fs = Full_Scale::Value(parser);
    if (!last || !fs) {
        return false;
    }
    // The members are set only after all three values have been read. Max_Vout_Value is then given
    // max_vout_ to set, and the range is checked only when it holds a limit.
    first_ = *first;
    last_ = *last;
    fs_ = *fs;
    if (!Write_Command::Max_Vout_Value(parser, max_vout_)) {
        return false;
    }
    if (max_vout_) {
        // Refused before the port opens: nothing is sent.
        if (const std::optional<QString> refusal =
                Vout_Limit::Refusal(first_, last_, fs_, *max_vout_)) {
            Print_Error(*refusal);
            return false;
        }
    }
    return true;
}

bool Sweep_Command::Check_Output_Options(const QCommandLineParser &parser) {
    // This is called only for the single command, through Check_Command_Options; a session line
    // never reaches these options.
    context_ = parser.isSet(context_option);
    if (context_ && Json()) {
        Print_Error(QStringLiteral("sweep: --json gives the context in its summary object; "
                                   "leave out --csv-context"));
        return false;
    }
    // When --csv-form is not set, parser.value gives the option's default, so form_ is set on
    // every call that gets past this point.
    const std::optional<Sweep_Record::Csv_Form> form =
        Sweep_Record::Csv_Form_Named(parser.value(form_option));
    if (!form) {
        Print_Error(QStringLiteral("sweep: --csv-form \"%1\" is neither plain nor semicolon")
                        .arg(parser.value(form_option)));
        return false;
    }
    form_ = *form;
    // This is tested after the name has been parsed, so a bad form name is reported first, even
    // together with --json.
    if (parser.isSet(form_option) && Json()) {
        Print_Error(QStringLiteral("sweep: --json writes no CSV; leave out --csv-form"));
        return false;
    }
    // With no --csv, or with --csv -, csv_file_ stays unset and the rows go to standard output.
    if (!parser.isSet(csv_option) || parser.value(csv_option) == QStringLiteral("-")) {
        return true;
    }
    if (Json()) {
        Print_Error(QStringLiteral("sweep: --json writes to standard output; leave out --csv"));
        return false;
    }
    // The file is only named here; Check_Output tests it and End commits it.
    csv_file_ = std::make_unique<Whole_File>(parser.value(csv_option));
    return true;
}

bool Sweep_Command::Check_Output() {
    // There is nothing to check when the rows go to standard output.
    if (csv_file_ && !csv_file_->Check()) {
        Print_Error(
            QStringLiteral("cannot write \"%1\": %2").arg(csv_file_->Path(), csv_file_->Error()));
        return false;
    }
    return true;
}

void Sweep_Command::Put(const QString &line) {
    // After the first write failure every later line is dropped, so write_failure_ keeps the first
    // reason.
    if (!write_failure_.isEmpty()) {
        return;
    }
    // Put adds one newline to each line, which is why callers chop the trailing newline off
    // multi-line blocks before passing them in.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (csv_file_) {
        if (!csv_file_->Write(bytes)) {
            write_failure_ = csv_file_->Error();
        }
    } else if (standard_output_.write(bytes) != bytes.size() || !standard_output_.flush()) {
        write_failure_ = standard_output_.errorString();
    }
}

QString Sweep_Command::Output_Failure_Line() const {
    // Gives, for example, "cannot write the results to standard output: " followed by the device's
    // error string.
    return QStringLiteral("cannot write the results to %1: %2")
        .arg(csv_file_ ? csv_file_->Path() : QStringLiteral("standard output"), write_failure_);
}

void Sweep_Command::Start(Board_Session &session, Done done) {
    // port_ and firmware_ are taken afresh on each start; firmware_ begins with what a session's
    // version step reported.
    port_ = session.Port();
    firmware_ = known_firmware_;
    // The version is read only for the single command, and only when a context or a JSON summary
    // will name it; in a session the version step supplies it.
    if (In_Session() || (!context_ && !Json())) {
        Begin(session, done);
        return;
    }
    // The context names the firmware: asked for before the first code. A
    // board that does not say is swept all the same.
    auto stop_watching = [this] {
        QObject::disconnect(version_watch_);
        QObject::disconnect(version_failure_watch_);
    };
    // Each watch disconnects both, so whichever of version and version_failed comes first starts
    // the sweep exactly once.
    version_watch_ =
        QObject::connect(&session, &Board_Session::version,
                         [this, &session, done, stop_watching](int major, int feature, int minor) {
                             stop_watching();
                             firmware_ =
                                 QStringLiteral("%1.%2.%3").arg(major).arg(feature).arg(minor);
                             Begin(session, done);
                         });
    version_failure_watch_ =
        QObject::connect(&session, &Board_Session::version_failed,
                         [this, &session, done, stop_watching](const QString &why) {
                             stop_watching();
                             Print_Note(why + QStringLiteral(" The firmware version is unknown."));
                             Begin(session, done);
                         });
    // Both watches are connected before the request, so an answer that comes back at once is still
    // seen.
    session.Read_Version();
}

Sweep_Record Sweep_Command::Record() const {
    // Without a sweep, the record carries only the full scale, the port and the firmware.
    Sweep_Record record;
    record.full_scale = fs_;
    record.port = port_;
    record.firmware = firmware_;
    if (sweep_) {
        record.Take(*sweep_);
    }
    return record;
}

void Sweep_Command::Begin(Board_Session &session, Done done) {
    // The new Sweep_Run replaces any earlier one, so each session step starts with no results.
    sweep_ = std::make_unique<Sweep_Run>(session);
    sweep_->Set_Range(first_, last_);
    sweep_->Set_Time_Limit(Timeout_Ms());
    // This is cleared so that a failure in an earlier session step does not silence this one.
    write_failure_.clear();
    // Rows go out as they come: to standard output at once, so that a pipe
    // or tail -f sees each, or into the file that is committed at the end.
    if (!csv_file_ && !standard_output_.isOpen()) {
        // Opened once and kept open across session steps.
        standard_output_.open(stdout, QIODevice::WriteOnly);
    }
    Sweep_Run &sweep = *sweep_;
    // put_rows_ counts the rows already written; Put_Rows carries on from it.
    put_rows_ = 0;
    // A row goes out once an answer at or after it could be vouched for: a
    // shift found later begins after such an answer, so no row put out is
    // taken back. The rest go out when the sweep ends, up to its first
    // untrusted row, as in every other output of the sweep.
    QObject::connect(&sweep, &Sweep_Run::code_done, [this, done](const Sweep_Run::Result &result) {
        // Only a vouched, trusted answer releases the rows received so far, and Put_Rows still
        // caps them at Kept.
        if (result.vouched && result.trusted) {
            Put_Rows(sweep_->results().size(), done);
        }
    });
    QObject::connect(&sweep, &Sweep_Run::finished, [this, done](Sweep_Run::Outcome outcome) {
        // Every kept row is written first, then done gets the status that matches the outcome; an
        // outcome not listed calls no done.
        Put_Rows(Sweep_Run::Kept(sweep_->results()), done);
        switch (outcome) {
        case Sweep_Run::Outcome::Done:
            done(SUCCESS, QString());
            break;
        case Sweep_Run::Outcome::Error_Answer:
            done(BOARD_ERROR, sweep_->Stop_Message());
            break;
        case Sweep_Run::Outcome::No_Answer:
            done(NO_ANSWER, sweep_->Stop_Message());
            break;
        case Sweep_Run::Outcome::Unexpected:
            done(UNEXPECTED_ANSWER, sweep_->Stop_Message());
            break;
        case Sweep_Run::Outcome::Port_Lost:
            done(PORT_ERROR, sweep_->Stop_Message());
            break;
        default:
            break;
        }
    });
    // With JSON or a whole-record file, nothing is written before the rows.
    if (!Json() && !Whole_Record()) {
        // Standard output gets the context known now first, how the sweep
        // ended after the last row.
        if (context_) {
            Sweep_Record record;
            record.full_scale = fs_;
            record.port = port_;
            record.firmware = firmware_;
            record.started = QDateTime::currentDateTimeUtc();
            QString lines = record.Context_Lines(form_);
            // The last newline is dropped, since Put adds its own.
            lines.chop(1);
            Put(lines);
        }
        Put(Sweep_Record::Csv_Line(Sweep_Run::CSV_Header(), form_));
    }
    // If the header could not be written, the step stops before any code is sent.
    if (!write_failure_.isEmpty()) {
        done(OUTPUT_ERROR, Output_Failure_Line());
        return;
    }
    sweep.Start();
}

void Sweep_Command::Put_Rows(int upto, const Done &done) {
    if (Whole_Record()) {
        return; // written whole, with its context, at the end
    }
    const QVector<Sweep_Run::Result> &results = sweep_->results();
    // upto is capped at Kept: with 12 results and Kept giving 10, only rows 0 to 9 go out.
    upto = std::min(upto, Sweep_Run::Kept(results));
    for (; put_rows_ < upto && write_failure_.isEmpty(); ++put_rows_) {
        const Sweep_Run::Result &result = results[put_rows_];
        Put(Json() ? Json_Text(Write_Command::Answer_Json(Name(), result.code, fs_, result.record,
                                                          result.error, result.round_trip_ms))
                   : Sweep_Record::Csv_Line(Sweep_Run::CSV_Row(result, fs_), form_));
        // done gets OUTPUT_ERROR here, and the loop then stops because write_failure_ is set.
        if (!write_failure_.isEmpty()) {
            done(OUTPUT_ERROR, Output_Failure_Line());
        }
    }
}

void Sweep_Command::Stop_Writing() {
    if (sweep_) {
        // After this the sweep sends no new codes; nothing happens if it has not begun.
        sweep_->Stop();
    }
}

QString Sweep_Command::Interrupted_Line() const {
    // Counts the results so far, and gives 0 before the sweep has begun.
    return QStringLiteral("interrupted after %1 codes").arg(sweep_ ? sweep_->results().size() : 0);
}

int Sweep_Command::End(int exit_code) {
    // An interruption, a lost port or an output failure ends the wait with
    // the sweep still running: the code in flight gets its (empty) row.
    if (sweep_) {
        sweep_->Abandon();
    }
    // The end context is written only while output still works. A whole-record file instead
    // receives the full CSV with its context here, in one piece.
    if (sweep_ && context_ && write_failure_.isEmpty()) {
        const Sweep_Record record = Record();
        if (Whole_Record()) {
            QString text = record.CSV(true, form_);
            text.chop(1);
            Put(text);
        } else {
            QString lines = Sweep_Record::Comment_Lines(record.End_Context(), form_);
            lines.chop(1);
            Put(lines);
        }
    }
    // Interrupted or stopped before the header was put (during the settle,
    // say): there is nothing to put in place of a file that is there.
    if (csv_file_ && write_failure_.isEmpty() && csv_file_->Is_Open() && !csv_file_->Commit()) {
        write_failure_ = csv_file_->Error();
    }
    // On an output failure SUCCESS becomes OUTPUT_ERROR and other codes are kept. The line is
    // printed unless done has already reported OUTPUT_ERROR with it.
    if (!write_failure_.isEmpty()) {
        if (exit_code != OUTPUT_ERROR) {
            Print_Error(Output_Failure_Line());
        }
        return exit_code == SUCCESS ? OUTPUT_ERROR : exit_code;
    }
    // A failed sweep, or one that never began, returns its code unchanged and with no summary.
    if (exit_code != SUCCESS || !sweep_) {
        return exit_code;
    }
    if (Json()) {
        // answered counts the results that hold a record.
        int answered = 0;
        for (const Sweep_Run::Result &result : sweep_->results()) {
            answered += result.record ? 1 : 0;
        }
        Json_Fields fields = {{QStringLiteral("command"), Name()},
                              {QStringLiteral("summary"), sweep_->Summary()},
                              {QStringLiteral("answered"), answered}};
        // The record's context fields are added except summary, which the sweep's own summary
        // already fills.
        for (const auto &field : Record().Context()) {
            if (field.first != QStringLiteral("summary")) {
                fields.append({field.first, QJsonValue::fromVariant(field.second)});
            }
        }
        if (!Print_Json(fields)) {
            Print_Error(Output_Failure());
            return OUTPUT_ERROR;
        }
    }
    // In a session the JSON object is the whole answer, so no note is printed.
    if (!In_Session()) {
        Print_Note(sweep_->Summary());
    }
    return exit_code;
}
