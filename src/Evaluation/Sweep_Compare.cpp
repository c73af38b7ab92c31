/*
 * Lines up two sweep records code by code for one column, turning each row's value into an
 * optional number. VOUT1 is recomputed from the record's full scale, error and round trip count
 * only where the row has an answer, and the answer fields only where a response record exists.
 * Compare merges the kept rows of both records into a map keyed by code, which sorts the result
 * and merges rows by code. First_Beyond and Text then read those rows.
 */
#include "Evaluation/Sweep_Compare.h"

#include "Evaluation/PPC_Calculator.h"

#include <QMap>

#include <cmath>

QStringList Sweep_Compare::Columns() {
    return {QStringLiteral("vout1_v"), QStringLiteral("ack"),
            QStringLiteral("parity"),  QStringLiteral("manual_data"),
            QStringLiteral("address"), QStringLiteral("auto_crc"),
            QStringLiteral("error"),   QStringLiteral("round_trip_ms")};
}

bool Sweep_Compare::Whole_Numbers(const QString &column) {
    return column != QStringLiteral("vout1_v") && column != QStringLiteral("round_trip_ms");
}

std::optional<double> Sweep_Compare::Row::Difference() const {
    if (!a || !b) {
        return std::nullopt;
    }
    return *b - *a;
}

bool Sweep_Compare::Row::Beyond(double tolerance) const {
    // A value on one side only counts as beyond, even with a huge tolerance.
    if (a.has_value() != b.has_value()) {
        return true;
    }
    const std::optional<double> difference = Difference();
    // Both values have at most three decimals: a difference within the
    // tolerance is not pushed past it by its binary rounding.
    return difference && std::fabs(*difference) > tolerance + 1e-9;
}

std::optional<double> Sweep_Compare::Value(const Sweep_Record &record, int i,
                                           const QString &column) {
    const Sweep_Run::Result &row = record.rows.at(i);
    if (column == QStringLiteral("vout1_v")) {
        // Rounded to three decimals through the same text the calculator shows, so records with
        // equal full scale and code give equal values.
        return PPC_Calculator::Compute_VOUT(record.full_scale, row.code).toDouble();
    }
    if (column == QStringLiteral("error")) {
        return row.Has_Answer() ? std::optional<double>(row.error) : std::nullopt;
    }
    if (column == QStringLiteral("round_trip_ms")) {
        return row.Has_Answer() ? std::optional<double>(row.round_trip_ms) : std::nullopt;
    }
    // Without a response record, every answer field is none, even when the row has an error code.
    if (!row.record) {
        return std::nullopt;
    }
    const Response_Record &answer = *row.record;
    const QMap<QString, int> fields = {{QStringLiteral("ack"), answer.ack},
                                       {QStringLiteral("parity"), answer.parity},
                                       {QStringLiteral("manual_data"), answer.manual_data},
                                       {QStringLiteral("address"), answer.address},
                                       {QStringLiteral("auto_crc"), answer.auto_crc}};
    const auto found = fields.constFind(column);
    // An unknown column name gives none for every row rather than failing.
    return found == fields.constEnd() ? std::nullopt : std::optional<double>(*found);
}

QVector<Sweep_Compare::Row> Sweep_Compare::Compare(const Sweep_Record &a, const Sweep_Record &b,
                                                   const QString &column) {
    QMap<int, Row> by_code;
    for (int i = 0; i < Sweep_Run::Kept(a.rows); ++i) {
        // A code that repeats within one record keeps the value of its last kept row.
        Row &row = by_code[a.rows[i].code];
        row.code = a.rows[i].code;
        row.a = Value(a, i, column);
    }
    for (int i = 0; i < Sweep_Run::Kept(b.rows); ++i) {
        Row &row = by_code[b.rows[i].code];
        row.code = b.rows[i].code;
        row.b = Value(b, i, column);
    }
    // QMap iterates in key order, so the rows come out by ascending code; a code present in one
    // record only has the other side empty.
    return by_code.values().toVector();
}

std::optional<Sweep_Compare::Row> Sweep_Compare::First_Beyond(const QVector<Row> &rows,
                                                              double tolerance) {
    for (const Row &row : rows) {
        if (row.Beyond(tolerance)) {
            return row;
        }
    }
    return std::nullopt;
}

QString Sweep_Compare::Text(const std::optional<double> &value, const QString &column) {
    // No value writes as an empty field.
    if (!value) {
        return QString();
    }
    // Adding 0 turns a rounded -0 into 0.
    return Whole_Numbers(column) ? QString::number(std::lround(*value))
                                 : QString::number(std::round(*value * 1000) / 1000 + 0.0, 'f', 3);
}
