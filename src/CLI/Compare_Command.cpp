/*
 * Checks the compare command's inputs in order (two files, a known column, a tolerance), reads
 * both records, and has Sweep_Compare pair them by code. Each row is printed as CSV under a header
 * or as one JSON object. Only when every line was written does First_Beyond decide between SUCCESS
 * and DIFFERENT, naming the first differing code on standard error.
 */
#include "CLI/Compare_Command.h"

#include "Evaluation/Sweep_Compare.h"
#include "Evaluation/Sweep_Record_Reader.h"

#include <optional>

namespace {
// Numbers pass through the column's own text form, so JSON shows the same rounding as the CSV; no
// value becomes JSON null.
QJsonValue Json_Number(const std::optional<double> &value, const QString &column) {
    return value ? QJsonValue(Sweep_Compare::Text(value, column).toDouble()) : QJsonValue();
}
} // namespace

QString Compare_Command::Summary() const {
    return QStringLiteral("compare two sweep CSV files code by code; B - A as CSV");
}

void Compare_Command::Add_Options(QCommandLineParser &parser) {
    parser.addPositionalArgument(QStringLiteral("A.csv"), QStringLiteral("The first sweep."));
    parser.addPositionalArgument(QStringLiteral("B.csv"),
                                 QStringLiteral("The second sweep, compared with the first."));
    parser.addOption(column_option);
    parser.addOption(tolerance_option);
    parser.addOption(json_option);
}

int Compare_Command::Run(const QCommandLineParser &parser) {
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        Print_Error(QStringLiteral("compare: two sweep files expected, %1 given; see kolvane-ppc "
                                   "compare --help")
                        .arg(files.size()));
        return USAGE;
    }
    const QString column = parser.value(column_option);
    if (!Sweep_Compare::Columns().contains(column)) {
        Print_Error(QStringLiteral("compare: unknown column \"%1\"; one of %2")
                        .arg(column, Sweep_Compare::Columns().join(QStringLiteral(", "))));
        return USAGE;
    }
    // Up to 1e9 and at most three decimals, as Number_Value enforces; a bad value has already been
    // printed.
    const std::optional<double> tolerance = Number_Value(parser, tolerance_option, 0, 1e9);
    if (!tolerance) {
        return USAGE;
    }
    std::optional<Sweep_Record> records[2];
    // Stops at the first file that cannot be read; an unreadable file counts as bad usage.
    for (int i = 0; i < 2; ++i) {
        QString error;
        records[i] = Sweep_Record_Reader::Read_File(files[i], &error);
        if (!records[i]) {
            Print_Error(QStringLiteral("compare: ") + error);
            return USAGE;
        }
    }
    const QVector<Sweep_Compare::Row> rows =
        Sweep_Compare::Compare(*records[0], *records[1], column);
    const bool json = parser.isSet(json_option);
    // JSON mode has no header, so it starts as written; in CSV a failed header skips every row.
    bool printed = json || Print(QStringLiteral("code,a,b,difference"));
    // The loop ends at the first line that could not be written.
    for (int i = 0; printed && i < rows.size(); ++i) {
        const Sweep_Compare::Row &row = rows[i];
        printed = json ? Print_Json({{QStringLiteral("command"), Name()},
                                     {QStringLiteral("code"), row.code},
                                     {QStringLiteral("column"), column},
                                     {QStringLiteral("a"), Json_Number(row.a, column)},
                                     {QStringLiteral("b"), Json_Number(row.b, column)},
                                     {QStringLiteral("difference"),
                                      Json_Number(row.Difference(), column)}})
                       : Print(QStringLiteral("%1,%2,%3,%4")
                                   .arg(row.code)
                                   .arg(Sweep_Compare::Text(row.a, column),
                                        Sweep_Compare::Text(row.b, column),
                                        Sweep_Compare::Text(row.Difference(), column)));
    }
    // A failed write wins over any difference: the comparison is not judged when its output was
    // lost.
    if (!printed) {
        Print_Error(Output_Failure());
        return OUTPUT_ERROR;
    }
    const std::optional<Sweep_Compare::Row> first = Sweep_Compare::First_Beyond(rows, *tolerance);
    if (!first) {
        return SUCCESS;
    }
    // A side with no value for the code reads "nothing" rather than an empty field.
    const auto shown = [&](const std::optional<double> &value) {
        return value ? Sweep_Compare::Text(value, column) : QStringLiteral("nothing");
    };
    Print_Error(QStringLiteral("compare: %1 differs first at code %2: %3 in A, %4 in B "
                               "(tolerance %5)")
                    .arg(column)
                    .arg(first->code)
                    .arg(shown(first->a), shown(first->b), QString::number(*tolerance, 'f', 3)));
    // DIFFERENT shares the value 1 with BOARD_ERROR.
    return DIFFERENT;
}
