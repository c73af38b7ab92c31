#pragma once

#include "CLI/Cli_Command.h"

// Compares two sweep records (CSV files as the program writes them, with or
// without their context lines): one column of each per code and B − A, as
// CSV or one JSON object per code. The exit status says whether any code
// differs by more than the tolerance; the first such code is named on
// standard error.
class Compare_Command : public Cli_Command {
public:
    QString Name() const override { return QStringLiteral("compare"); }
    QString Summary() const override;
    QString Synopsis() const override {
        return QStringLiteral("A.csv B.csv [--column C] [--tolerance X] [--json]");
    }
    bool Takes_Positional() const override { return true; }
    void Add_Options(QCommandLineParser &parser) override;
    int Run(const QCommandLineParser &parser) override;

private:
    QCommandLineOption column_option{
        QStringLiteral("column"),
        QStringLiteral("The column to compare: vout1_v (default), ack, parity, manual_data, "
                       "address, auto_crc, error or round_trip_ms."),
        QStringLiteral("C"), QStringLiteral("vout1_v")};
    QCommandLineOption tolerance_option{
        QStringLiteral("tolerance"),
        QStringLiteral("The largest difference that counts as equal (default 0)."),
        QStringLiteral("X"), QStringLiteral("0")};
    QCommandLineOption json_option{
        QStringLiteral("json"), QStringLiteral("Print one JSON object per code instead of CSV.")};
};
