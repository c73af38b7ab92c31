/*
 * Turns a finished sweep into its outputs: flags and notes for each row, context fields, CSV in
 * plain or semicolon form, and JSON. Take copies everything from the run at its end. The semicolon
 * CSV and the JSON write only the rows Sweep_Run::Kept keeps, and the JSON takes its columns and
 * values from Sweep_Compare so that it agrees with the compare output. The semicolon form is made
 * from the plain text by swapping the marks, so rows and context numbers share one formatting
 * path.
 */
#include "Evaluation/Sweep_Record.h"

#include "Evaluation/Sweep_Compare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

void Sweep_Record::Take(const Sweep_Run &sweep) {
    rows = sweep.results();
    started = sweep.Started_UTC();
    ended = sweep.Ended_UTC();
    outcome = sweep.outcome();
    end_message = sweep.Stop_Message();
    summary = sweep.Summary();
}

int Sweep_Record::Row_Flags(int i) const {
    const Sweep_Run::Result &row = rows.at(i);
    int flags = 0;
    // Error, no answer and no ACK exclude each other, in that priority: a row with an error code
    // is not also marked unanswered. Not_Trusted can come with any of them.
    if (row.error != 0) {
        flags |= Error;
    } else if (!row.record) {
        flags |= No_Answer;
    } else if (row.record->ack == 0) {
        flags |= No_Ack;
    }
    // From the first untrusted row on, the answers and the codes may have
    // come apart; a sweep untrusts every row from there (Sweep_Run::Kept).
    if (!row.trusted) {
        flags |= Not_Trusted;
    }
    return flags;
}

QString Sweep_Record::Row_Note(int i) const {
    const int flags = Row_Flags(i);
    QStringList notes;
    if (flags & Error) {
        // The error shows at least two lowercase hex digits, so 10 gives "error 0x0a".
        notes << QStringLiteral("error 0x%1").arg(rows.at(i).error, 2, 16, QLatin1Char('0'));
    }
    if (flags & No_Answer) {
        notes << QStringLiteral("no answer");
    }
    if (flags & No_Ack) {
        notes << QStringLiteral("no ACK");
    }
    if (flags & Not_Trusted) {
        notes << QStringLiteral("not trusted");
    }
    return notes.join(QStringLiteral("; "));
}

QString Sweep_Record::Time_Text(const QDateTime &time) {
    // A null time gives an empty text, which the context lines then leave out.
    return time.isNull() ? QString() : time.toUTC().toString(Qt::ISODateWithMs);
}

Sweep_Record::Fields Sweep_Record::Start_Context() const {
    return {{QStringLiteral("program_version"), program_version},
            {QStringLiteral("port"), port},
            {QStringLiteral("firmware_version"),
             firmware.isEmpty() ? QStringLiteral("unknown") : firmware},
            {QStringLiteral("full_scale_v"), full_scale},
            {QStringLiteral("start_utc"), Time_Text(started)}};
}

Sweep_Record::Fields Sweep_Record::End_Context() const {
    // Until Finished() holds, no end fields are given.
    if (!Finished()) {
        return {};
    }
    return {{QStringLiteral("end_utc"), Time_Text(ended)},
            {QStringLiteral("ended"), Sweep_Run::Outcome_Name(outcome)},
            {QStringLiteral("end_message"), end_message},
            {QStringLiteral("summary"), summary}};
}

QString Sweep_Record::Context_Lines(Csv_Form form) const {
    return QStringLiteral("# Kolvane PPC Control sweep record\n") + Comment_Lines(Context(), form);
}

QString Sweep_Record::Comment_Lines(const Fields &fields, Csv_Form form) {
    QString text;
    for (const auto &field : fields) {
        // Numbers with the form's decimal mark, like the rows'.
        const QString value = field.second.type() == QVariant::Double
                                  ? Csv_Line(QString::number(field.second.toDouble(), 'f', 3), form)
                                  : field.second.toString();
        // Empty values write no line at all, such as a null start time or an empty end message.
        if (!value.isEmpty()) {
            text += QStringLiteral("# %1: %2\n").arg(field.first, value);
        }
    }
    return text;
}

QString Sweep_Record::CSV(bool with_context, Csv_Form form) const {
    QString text = with_context ? Context_Lines(form) : QString();
    if (form == Csv_Form::Plain) {
        // The plain form reuses the run's own CSV text unchanged.
        return text + Sweep_Run::CSV(rows, full_scale);
    }
    text += Csv_Line(Sweep_Run::CSV_Header(), form) + QLatin1Char('\n');
    for (int i = 0; i < Sweep_Run::Kept(rows); ++i) {
        text += Csv_Line(Sweep_Run::CSV_Row(rows[i], full_scale), form) + QLatin1Char('\n');
    }
    return text;
}

QString Sweep_Record::Csv_Line(const QString &plain, Csv_Form form) {
    if (form == Csv_Form::Plain) {
        return plain;
    }
    // No field holds either mark but as a separator or a decimal point.
    QString line = plain;
    // Commas must become semicolons before points become commas; in the other order the new
    // decimal commas would turn into separators. For example, "12.000,1" becomes "12,000;1".
    line.replace(QLatin1Char(','), QLatin1Char(';'));
    line.replace(QLatin1Char('.'), QLatin1Char(','));
    return line;
}

std::optional<Sweep_Record::Csv_Form> Sweep_Record::Csv_Form_Named(const QString &name) {
    if (name == QStringLiteral("plain")) {
        return Csv_Form::Plain;
    }
    if (name == QStringLiteral("semicolon")) {
        return Csv_Form::Semicolon;
    }
    return std::nullopt;
}

QByteArray Sweep_Record::File_Bytes(File_Form form) const {
    switch (form) {
    case File_Form::Json:
        return JSON().toUtf8();
    case File_Form::Semicolon_Csv:
        return CSV(true, Csv_Form::Semicolon).toUtf8();
    case File_Form::Csv:
        break;
    }
    // Csv falls through to here and gets the plain CSV with its context lines.
    return CSV(true).toUtf8();
}

QString Sweep_Record::JSON() const {
    QJsonObject context;
    for (const auto &field : Context()) {
        const QJsonValue value = QJsonValue::fromVariant(field.second);
        // Empty texts become JSON null instead of "", for example an empty port.
        context.insert(field.first, value.isString() && value.toString().isEmpty()
                                        ? QJsonValue(QJsonValue::Null)
                                        : value);
    }
    QJsonArray json_rows;
    for (int i = 0; i < Sweep_Run::Kept(rows); ++i) {
        // Every column from Columns is present in each row object, with null where the row has no
        // value.
        QJsonObject row{{QStringLiteral("code"), rows[i].code}};
        for (const QString &column : Sweep_Compare::Columns()) {
            const std::optional<double> value = Sweep_Compare::Value(*this, i, column);
            // Whole-number columns are rounded with qRound; the others are rounded to three
            // decimals and written as JSON numbers, not text.
            row.insert(column, !value ? QJsonValue(QJsonValue::Null)
                               : Sweep_Compare::Whole_Numbers(column)
                                   ? QJsonValue(qRound(*value))
                                   : QJsonValue(std::round(*value * 1000) / 1000));
        }
        json_rows.append(row);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("context"), context},
                                                       {QStringLiteral("rows"), json_rows}})
                                 .toJson(QJsonDocument::Indented));
}
