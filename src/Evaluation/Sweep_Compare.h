#pragma once

// Two sweep records side by side: one column of each per code and their
// difference B − A, for the command line's compare and the windows alike.
// Only the rows every output keeps (Sweep_Run::Kept) take part. A code that
// has a value in one record only differs whatever the tolerance.

#include "Evaluation/Sweep_Record.h"

#include <QStringList>
#include <QVector>

#include <optional>

class Sweep_Compare {
public:
    // The columns that can be compared, by their names in the CSV.
    static QStringList Columns();
    // Whether the column's values are whole numbers (all but VOUT1 and the
    // round trip).
    static bool Whole_Numbers(const QString &column);

    struct Row {
        int code = 0;
        std::optional<double> a;
        std::optional<double> b;
        // b − a; none when either has no value.
        std::optional<double> Difference() const;
        // Whether the difference passes the tolerance, or only one has a value.
        bool Beyond(double tolerance) const;
    };

    // The value of a column in row i of a record; none when the row has
    // none (a code the board did not answer).
    static std::optional<double> Value(const Sweep_Record &record, int i, const QString &column);
    // One row per code in either record, by code.
    static QVector<Row> Compare(const Sweep_Record &a, const Sweep_Record &b,
                                const QString &column);
    // The first row beyond the tolerance; none when every row is within it.
    static std::optional<Row> First_Beyond(const QVector<Row> &rows, double tolerance);
    // A value as the CSV writes it: three decimals, or a whole number.
    static QString Text(const std::optional<double> &value, const QString &column);
};
