#include "Evaluation/Sweep_Record.h"

#include <QStringList>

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
    if (!Finished()) {
        return {};
    }
    return {{QStringLiteral("end_utc"), Time_Text(ended)},
            {QStringLiteral("ended"), Sweep_Run::Outcome_Name(outcome)},
            {QStringLiteral("end_message"), end_message},
            {QStringLiteral("summary"), summary}};
}

QString Sweep_Record::Context_Lines() const {
    return QStringLiteral("# Kolvane PPC Control sweep record\n") + Comment_Lines(Context());
}

QString Sweep_Record::Comment_Lines(const Fields &fields) {
    QString text;
    for (const auto &field : fields) {
        const QString value = field.second.type() == QVariant::Double
                                  ? QString::number(field.second.toDouble(), 'f', 3)
                                  : field.second.toString();
        if (!value.isEmpty()) {
            text += QStringLiteral("# %1: %2\n").arg(field.first, value);
        }
    }
    return text;
}

QString Sweep_Record::CSV(bool with_context) const {
    return (with_context ? Context_Lines() : QString()) + Sweep_Run::CSV(rows, full_scale);
}
