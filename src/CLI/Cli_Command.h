#pragma once

// One subcommand of kolvane-ppc: its options, its help and its run. Each
// subcommand is a small class of its own; Cli_App finds it by name.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonValue>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class Cli_Command {
public:
    // The program's exit status.
    enum Exit_Code {
        SUCCESS = 0,
        BOARD_ERROR = 1, // the board answered with an error, or a flash failed
        DIFFERENT = 1,   // compared sweeps differ beyond the tolerance
        USAGE = 2,
        NO_ANSWER = 3,
        PORT_ERROR = 4,        // the port could not be opened, was lost or is in use
        UNEXPECTED_ANSWER = 5, // an answer that no command waited for: results not trusted
        OUTPUT_ERROR = 6,      // the results could not be written
        INTERRUPTED = 130,     // SIGINT, SIGTERM or SIGHUP
    };

    virtual ~Cli_Command() = default;

    virtual QString Name() const = 0;
    // One line for the program's overall help.
    virtual QString Summary() const = 0;
    // What follows the command's name in its usage line, e.g. "--port P".
    virtual QString Synopsis() const = 0;
    // Whether the command takes positional arguments (declared in its
    // Add_Options and checked in its Run); others refuse any.
    virtual bool Takes_Positional() const { return false; }
    virtual void Add_Options(QCommandLineParser &parser) = 0;
    // Runs with the parsed options; returns the exit status and has printed
    // one line on standard error for every failure.
    virtual int Run(const QCommandLineParser &parser) = 0;

    // "kolvane-ppc: " and the text, on standard error.
    static void Print_Error(const QString &text);
    // A line on standard output, flushed; false when it could not be written
    // (a full disk, a closed or broken pipe).
    static bool Print(const QString &text);
    // The fields of one JSON object, in the order they are printed:
    // "command" first, as the manual shows them.
    using Json_Fields = QVector<QPair<QString, QJsonValue>>;
    // The object as one compact JSON line, without its end.
    static QString Json_Text(const Json_Fields &fields);
    // The object as one line on standard output, flushed; false when it
    // could not be written.
    static bool Print_Json(const Json_Fields &fields);
    // Why standard output could not be written.
    static QString Output_Failure();
    // While one lives, the lines Print_Error would print go to it instead
    // (a session answers them as JSON).
    class Error_Capture {
    public:
        explicit Error_Capture(std::function<void(const QString &)> sink);
        ~Error_Capture();
        Error_Capture(const Error_Capture &) = delete;
        Error_Capture &operator=(const Error_Capture &) = delete;

    private:
        std::function<void(const QString &)> previous_;
    };
    // A line on standard error that reports, not fails.
    static void Print_Note(const QString &text);

    // The option's value as a whole number (or a finite number) from min to
    // max; prints the failure and gives none when it is not one.
    static std::optional<int> Int_Value(const QCommandLineParser &parser,
                                        const QCommandLineOption &option, int min, int max);
    static std::optional<double> Number_Value(const QCommandLineParser &parser,
                                              const QCommandLineOption &option, double min,
                                              double max);
};
