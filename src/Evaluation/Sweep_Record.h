#pragma once

// One sweep as it ran, fixed when it ran: its rows and everything needed to
// read them later (the full scale its VOUT1 values were computed at, the
// port, the firmware, the times, the program's version, how it ended). An
// export or a plot reads the record, never the window's boxes of the moment.

#include "Evaluation/Sweep_Run.h"

#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

class Sweep_Record {
public:
    // What a row shows at a glance: the reasons it is not a plain good answer.
    enum Flag {
        No_Ack = 1,
        Error = 2,
        No_Answer = 4,
        Not_Trusted = 8,
    };

    QVector<Sweep_Run::Result> rows;
    double full_scale = 0;
    QString port;
    // "major.feature.minor"; empty when it was not read.
    QString firmware;
    QDateTime started; // UTC
    QDateTime ended;   // UTC; null while the sweep runs
    QString program_version = QStringLiteral(KOLVANE_VERSION);
    Sweep_Run::Outcome outcome = Sweep_Run::Outcome::Running;
    // How the CSV separates its fields and writes its decimals: plain is ","
    // and "." (the default, what scripts read); semicolon is ";" and ",", as
    // a spreadsheet in a comma-decimal locale opens it.
    enum class Csv_Form { Plain, Semicolon };

    // Why it ended early (the sweep's stop line); empty when it ran through.
    QString end_message;
    QString summary;

    // Takes the sweep's rows, times, outcome and summary as they are now.
    void Take(const Sweep_Run &sweep);
    bool Finished() const { return !ended.isNull(); }

    // Flags of row i (OR of Flag); 0 for a plain good answer.
    int Row_Flags(int i) const;
    // The flags in words, e.g. "no ACK; error 0x05"; empty when none.
    QString Row_Note(int i) const;

    // The context as ordered name/value pairs (full scale a number, the
    // rest text), for the CSV's comment lines and a JSON summary alike:
    // what is known when the sweep starts, then how it ended.
    using Fields = QVector<QPair<QString, QVariant>>;
    Fields Start_Context() const;
    Fields End_Context() const;
    Fields Context() const { return Start_Context() + End_Context(); }
    // "# name: value" lines, each ending in a line feed: a title line and the
    // whole context, or one part of it (empty values left out).
    QString Context_Lines(Csv_Form form = Csv_Form::Plain) const;
    static QString Comment_Lines(const Fields &fields, Csv_Form form = Csv_Form::Plain);
    // The CSV of kolvane-ppc sweep (header and rows, VOUT1 at the record's
    // own full scale), after the context lines when asked.
    QString CSV(bool with_context, Csv_Form form = Csv_Form::Plain) const;
    // A header or row line of the plain form in the form asked for.
    static QString Csv_Line(const QString &plain, Csv_Form form);
    // The form by its name on the command line ("plain", "semicolon").
    static std::optional<Csv_Form> Csv_Form_Named(const QString &name);
    // The same record as JSON: an object with the "context" (as in the
    // CSV's context lines, full_scale_v a number) and the "rows" (the CSV's
    // columns by name, numbers, null where a row has no value).
    QString JSON() const;
    // What an export writes: the CSV with its context in either form, or
    // the JSON.
    enum class File_Form { Csv, Semicolon_Csv, Json };
    QByteArray File_Bytes(File_Form form) const;

    // ISO 8601 UTC with milliseconds, e.g. 2026-03-01T12:00:00.000Z.
    static QString Time_Text(const QDateTime &time);
};
