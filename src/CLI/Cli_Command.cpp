/*
 * Shared output and option helpers for the subcommands. Print_Error goes to the sink of the
 * innermost living Error_Capture, or else to standard error with the program's name. Print and
 * Print_Json write one flushed line to standard output and report failure, which Output_Failure
 * then explains from errno. Ranged_Value does the parse and range check that Int_Value and
 * Number_Value share, printing the reason and giving none on bad input.
 */
#include "CLI/Cli_Command.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {
// Empty unless an Error_Capture lives; each capture saves the one before it and puts it back, so
// captures must end in the reverse order they began.
std::function<void(const QString &)> error_sink;
} // namespace

Cli_Command::Error_Capture::Error_Capture(std::function<void(const QString &)> sink)
    : previous_(std::move(error_sink)) {
    error_sink = std::move(sink);
}

Cli_Command::Error_Capture::~Error_Capture() {
    error_sink = std::move(previous_);
}

void Cli_Command::Print_Error(const QString &text) {
    if (error_sink) {
        error_sink(text);
        return;
    }
    std::fprintf(stderr, "kolvane-ppc: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool Cli_Command::Print(const QString &text) {
    const int written = std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    // A negative count, a failed flush or the stream's error flag all mean failure; the flag stays
    // set once any earlier write failed.
    return written >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

QString Cli_Command::Json_Text(const Json_Fields &fields) {
    // QJsonObject sorts its keys; each key and value is written on its own to
    // keep the order.
    const auto text = [](const QJsonValue &value) {
        // QJsonDocument takes only an array or object, so the value goes in a one-element array
        // and the brackets are cut: "code" becomes ["code"], then "code" with its quotes and
        // escapes.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    QStringList members;
    for (const auto &field : fields) {
        // Keys take the same path, so they are quoted and escaped as JSON strings.
        members << text(field.first) + QLatin1Char(':') + text(field.second);
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

bool Cli_Command::Print_Json(const Json_Fields &fields) {
    const QByteArray line = Json_Text(fields).toUtf8();
    // Written as UTF-8 bytes, where Print uses the local encoding.
    const std::size_t written = std::fwrite(line.constData(), 1, line.size(), stdout);
    return written == std::size_t(line.size()) && std::fputc('\n', stdout) != EOF &&
           std::fflush(stdout) == 0 && !std::ferror(stdout);
}

QString Cli_Command::Output_Failure() {
    // Reads errno, so it must be called straight after the failed write, before anything else sets
    // it.
    return QStringLiteral("cannot write to standard output: %1")
        .arg(QString::fromLocal8Bit(std::strerror(errno)));
}

void Cli_Command::Print_Note(const QString &text) {
    // Every line on standard error names the program, notes too.
    std::fprintf(stderr, "kolvane-ppc: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

namespace {
QString Option_Name(const QCommandLineOption &option) {
    // The last of the option's names, e.g. --tolerance.
    return QStringLiteral("--") + option.names().constLast();
}

template <class T, class Parse>
std::optional<T> Ranged_Value(const QCommandLineParser &parser, const QCommandLineOption &option,
                              T min, T max, const char *kind, Parse parse) {
    bool ok = false;
    const T value = parse(parser.value(option), &ok);
    // NaN compares false with everything, so it is refused by name.
    if (!ok || !(value >= min && value <= max)) {
        Cli_Command::Print_Error(QStringLiteral("%1 must be %2 from %3 to %4, not \"%5\"")
                                     .arg(Option_Name(option), QLatin1String(kind))
                                     .arg(min)
                                     .arg(max)
                                     .arg(parser.value(option)));
        return std::nullopt;
    }
    return value;
}
} // namespace

std::optional<int> Cli_Command::Int_Value(const QCommandLineParser &parser,
                                          const QCommandLineOption &option, int min, int max) {
    return Ranged_Value(parser, option, min, max, "a whole number",
                        [](const QString &text, bool *ok) { return text.toInt(ok); });
}

std::optional<double> Cli_Command::Number_Value(const QCommandLineParser &parser,
                                                const QCommandLineOption &option, double min,
                                                double max) {
    const std::optional<double> value =
        Ranged_Value(parser, option, min, max, "a number",
                     [](const QString &text, bool *ok) { return text.toDouble(ok); });
    // Every number is kept to three decimals (volts as the window shows them,
    // seconds to the millisecond): a finer one is refused, never rounded.
    if (value && QString::number(*value, 'f', 3).toDouble() != *value) {
        Print_Error(QStringLiteral("%1 takes at most three decimals, not \"%2\"")
                        .arg(Option_Name(option), parser.value(option)));
        return std::nullopt;
    }
    return value;
}
