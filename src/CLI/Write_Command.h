#pragma once

#include "CLI/Step_Command.h"
#include "Common/Link_Types.h"

#include <optional>

// Writes one PPC code, given as a code or as a target VOUT1 that the
// calculator turns into one, and prints the chip's answer.
class Write_Command : public Step_Command {
public:
    QString Name() const override { return QStringLiteral("write"); }
    QString Summary() const override;
    QString Synopsis() const override {
        return QStringLiteral(
            "--port P (--code N | --vout V) [--full-scale FS] [--max-vout V] [--json]");
    }

    // --max-vout V: a write whose VOUT1 is above V is refused, nothing sent.
    static QCommandLineOption Max_Vout_Option();
    // Reads it into limit (none when not given); prints the failure and
    // returns false when it is not a number.
    static bool Max_Vout_Value(const QCommandLineParser &parser, std::optional<double> &limit);

    // The answer's fields on one line, as the command prints them.
    static QString Answer_Line(int code, double fs, const Response_Record &record);
    // The same as a JSON object, for a write or a sweep's row; without a
    // record the answer's fields are null.
    static Json_Fields Answer_Json(const QString &command, int code, double fs,
                                   const std::optional<Response_Record> &record, int error,
                                   double round_trip_ms);

    void Add_Step_Options(QCommandLineParser &parser) override;
    bool Check_Step_Options(const QCommandLineParser &parser) override;
    void Start(Board_Session &session, Done done) override;
    // Whether the next write is the last of its run and listens after its
    // answer as long as the board could answer once more (the default); a
    // session still reading its input clears it.
    void Set_Listen_To_End(bool last) { listen_to_end_ = last; }

private:
    QCommandLineOption code_option{QStringLiteral("code"),
                                   QStringLiteral("PPC code to write, 0 to 255."),
                                   QStringLiteral("N")};
    QCommandLineOption vout_option{
        QStringLiteral("vout"),
        QStringLiteral("Target VOUT1 in volts; the code is computed as the window's calculator "
                       "does."),
        QStringLiteral("V")};
    int code_ = 0;
    double fs_ = 0;
    bool listen_to_end_ = true;
};
