/*
 * Reads the CSV that Sweep_Run and Sweep_Record write back into a Sweep_Record, and refuses
 * anything else with the file's line number and a reason. Parse_Lines splits the bytes into lines
 * and first looks ahead to the header to learn the form. It then hands comment lines to
 * Parser::Context_Line and data lines to Parser::Row, which parse and fill the record as they go.
 * Parser::Finish runs last: it settles the full scale, from the context or from the VOUT1 column,
 * and requires every row to come out of Sweep_Run::CSV_Row exactly as read. Parse and Read_File
 * read whole records. Read_Context reads only a short head of the file and stops at the header.
 */
#include "Evaluation/Sweep_Record_Reader.h"

#include "Evaluation/Board_Limits.h"
#include "Evaluation/PPC_Calculator.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace {
// Compared with the whole first comment line; any other first comment line ends the read.
const QString TITLE = QStringLiteral("# Kolvane PPC Control sweep record");
// The number of comma-separated names in Sweep_Run::CSV_Header, so a row with more or fewer fields
// is refused before any field is read.
const int FIELD_COUNT = 9;

// Why a file is not a sweep record, at which line.
struct Refusal {
    int line = 0;
    QString reason;
};

// A whole number as the program writes it (no sign, no leading zero) from
// min to max.
std::optional<int> Whole(const QString &text, int min, int max) {
    bool ok = false;
    // toInt accepts forms the program never writes, such as "+5" or "007". Turning the value back
    // into text and comparing it refuses them, because those come back as "5" and "7".
    const int value = text.toInt(&ok);
    if (!ok || QString::number(value) != text || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// A number with exactly three decimals, as the program writes it.
std::optional<double> Three_Decimals(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The text is already in the plain form here. "1.5" parses but formats as "1.500", so it is
    // refused. isfinite keeps out "inf" and "nan".
    if (!ok || !std::isfinite(value) || QString::number(value, 'f', 3) != text) {
        return std::nullopt;
    }
    return value;
}

std::optional<Sweep_Run::Outcome> Outcome_Named(const QString &name) {
    using O = Sweep_Run::Outcome;
    // Only the six ways a sweep ends are listed. "not run" and "running" in a file match nothing
    // and are refused.
    for (O outcome :
         {O::Done, O::Stopped, O::Error_Answer, O::No_Answer, O::Unexpected, O::Port_Lost}) {
        if (Sweep_Run::Outcome_Name(outcome) == name) {
            return outcome;
        }
    }
    return std::nullopt;
}

// Holds the state carried from line to line. record fills up as lines are read. titled is set by
// the title line. form is set by Parse_Lines before any line is parsed. Rows are parsed at once,
// but their VOUT1 text is kept in lines_ and checked in Finish, because full_scale_v may come
// after the rows or not at all.
class Parser {
public:
    std::optional<Refusal> Context_Line(int number, const QString &line);
    std::optional<Refusal> Row(int number, const QString &line);
    // Settles the full scale and checks every row against it.
    std::optional<Refusal> Finish();

    Sweep_Record record;
    bool titled = false;
    // Read from the header line, before any other line is.
    Sweep_Record::Csv_Form form = Sweep_Record::Csv_Form::Plain;
    // A line of the semicolon form in the plain form; none when it has a
    // "." (which that form never writes).
    std::optional<QString> Plain(const QString &line) const;

private:
    std::optional<Refusal> Context_Value(int number, const QString &name, const QString &value);

    // Each context name seen so far, so that a name given twice is refused.
    QSet<QString> named_;
    bool has_full_scale_ = false;
    // Each row's line number and text, checked once the full scale is known.
    QVector<QPair<int, QString>> lines_;
};

// For example, "12;1,650;1;0;..." becomes "12,1.650,1,0,...". Commas turn into dots before
// semicolons turn into commas; the other order would make every separator a dot. A "." cannot be
// told apart from a decimal mark once converted, so it is refused.
std::optional<QString> Parser::Plain(const QString &line) const {
    if (form == Sweep_Record::Csv_Form::Plain) {
        return line;
    }
    if (line.contains(QLatin1Char('.'))) {
        return std::nullopt;
    }
    QString plain = line;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    plain.replace(QLatin1Char(';'), QLatin1Char(','));
    return plain;
}

std::optional<Refusal> Parser::Context_Line(int number, const QString &line) {
    if (!titled) {
        if (line != TITLE) {
            return Refusal{number, QStringLiteral("not a sweep record of Kolvane PPC Control "
                                                  "(its first comment line is \"%1\")")
                                       .arg(TITLE)};
        }
        titled = true;
        return std::nullopt;
    }
    const int colon = line.indexOf(QStringLiteral(": "));
    // The name starts at index 2, so the ": " must be at index 3 or later for the name to have a
    // character. For "# : x" the colon is at 2 and the line is refused.
    if (!line.startsWith(QStringLiteral("# ")) || colon < 3) {
        return Refusal{number, QStringLiteral("a comment line that is not \"# name: value\"")};
    }
    const QString name = line.mid(2, colon - 2);
    if (named_.contains(name)) {
        return Refusal{number, QStringLiteral("%1 is given twice").arg(name)};
    }
    named_.insert(name);
    // Only the first ": " splits the line, so a value may itself contain ": ".
    return Context_Value(number, name, line.mid(colon + 2));
}

std::optional<Refusal> Parser::Context_Value(int number, const QString &name,
                                             const QString &value) {
    // Context_Lines leaves empty values out, so a present but empty value is never the program's
    // own.
    if (value.isEmpty()) {
        return Refusal{number, QStringLiteral("%1 has no value").arg(name)};
    }
    if (name == QStringLiteral("program_version")) {
        record.program_version = value;
    } else if (name == QStringLiteral("port")) {
        record.port = value;
    } else if (name == QStringLiteral("firmware_version")) {
        // "unknown" is read back as an empty firmware, which the record uses when the firmware was
        // not read.
        record.firmware = value == QStringLiteral("unknown") ? QString() : value;
    } else if (name == QStringLiteral("full_scale_v")) {
        // The value is in the file's form: "3,300" in the semicolon form becomes "3.300" before it
        // is checked.
        const std::optional<QString> plain = Plain(value);
        const std::optional<double> fs = plain ? Three_Decimals(*plain) : std::nullopt;
        if (!fs || *fs < Board_Limits::FS_VOUT_MIN || *fs > Board_Limits::FS_VOUT_MAX) {
            return Refusal{number,
                           QStringLiteral("full_scale_v \"%1\" is no full scale in volts from "
                                          "%2 to %3 with three decimals")
                               .arg(value)
                               .arg(Board_Limits::FS_VOUT_MIN)
                               .arg(Board_Limits::FS_VOUT_MAX)};
        }
        record.full_scale = *fs;
        has_full_scale_ = true;
    } else if (name == QStringLiteral("start_utc") || name == QStringLiteral("end_utc")) {
        const QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
        // Writing the parsed time back through Time_Text and comparing it refuses a time that is
        // not in the exact UTC-with-milliseconds form, for example one without milliseconds.
        if (!time.isValid() || Sweep_Record::Time_Text(time) != value) {
            return Refusal{number, QStringLiteral("%1 \"%2\" is no UTC time such as "
                                                  "2026-03-01T12:00:00.000Z")
                                       .arg(name, value)};
        }
        (name == QStringLiteral("start_utc") ? record.started : record.ended) = time.toUTC();
    } else if (name == QStringLiteral("ended")) {
        const std::optional<Sweep_Run::Outcome> outcome = Outcome_Named(value);
        if (!outcome) {
            return Refusal{number,
                           QStringLiteral("ended \"%1\" is no way a sweep ends").arg(value)};
        }
        record.outcome = *outcome;
    } else if (name == QStringLiteral("end_message")) {
        record.end_message = value;
    } else if (name == QStringLiteral("summary")) {
        record.summary = value;
    } else {
        return Refusal{number, QStringLiteral("unknown context field \"%1\"").arg(name)};
    }
    return std::nullopt;
}

// The first row may have any code from 0 to 255. Each later row must have exactly the code before
// plus one, so 4, 5, 7 is refused at 7 with code 6 named as missing.
std::optional<Refusal> Parser::Row(int number, const QString &form_line) {
    const std::optional<QString> plain = Plain(form_line);
    if (!plain) {
        return Refusal{number, QStringLiteral("a \".\" in a record whose fields are separated by "
                                              "\";\" (its decimal mark is \",\")")};
    }
    const QString &line = *plain;
    // split keeps empty pieces, so an unanswered row "5,0.100,,,,,,," still gives nine fields.
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() != FIELD_COUNT) {
        return Refusal{
            number,
            QStringLiteral("%1 fields expected, found %2").arg(FIELD_COUNT).arg(fields.size())};
    }
    const std::optional<int> code = Whole(fields[0], 0, 255);
    if (!code) {
        return Refusal{
            number, QStringLiteral("code \"%1\" is no whole number from 0 to 255").arg(fields[0])};
    }
    if (!record.rows.isEmpty()) {
        const int before = record.rows.last().code;
        if (*code <= before) {
            return Refusal{number, *code == before
                                       ? QStringLiteral("code %1 is given twice").arg(*code)
                                       : QStringLiteral("code %1 comes after code %2: a sweep's "
                                                        "codes rise one by one")
                                             .arg(*code)
                                             .arg(before)};
        }
        if (*code != before + 1) {
            return Refusal{number, QStringLiteral("code %1 follows code %2: code %3 is missing")
                                       .arg(*code)
                                       .arg(before)
                                       .arg(before + 1)};
        }
    }
    bool number_ok = false;
    // Only checked as a number here. Whether it is the right VOUT1 is settled in Finish, once the
    // full scale is known.
    fields[1].toDouble(&number_ok);
    if (!number_ok) {
        return Refusal{number, QStringLiteral("vout1_v \"%1\" is not a number").arg(fields[1])};
    }
    // The upper bound for each of the five answer columns, in column order; names gives the same
    // columns for the messages.
    static const int maxima[] = {1, 1, 255, 7, 31};
    static const char *const names[] = {"ack", "parity", "manual_data", "address", "auto_crc"};
    int values[5] = {};
    int given = 0;
    for (int i = 0; i < 5; ++i) {
        const QString &text = fields[2 + i];
        if (text.isEmpty()) {
            continue;
        }
        const std::optional<int> value = Whole(text, 0, maxima[i]);
        if (!value) {
            return Refusal{number, QStringLiteral("%1 \"%2\" is no whole number from 0 to %3")
                                       .arg(QLatin1String(names[i]), text)
                                       .arg(maxima[i])};
        }
        values[i] = *value;
        ++given;
    }
    // The five answer columns come all together or not at all, as Optional_Field writes them.
    if (given != 0 && given != 5) {
        return Refusal{number, QStringLiteral("the answer's fields (ack to auto_crc) are partly "
                                              "empty")};
    }
    Sweep_Run::Result result;
    result.code = *code;
    if (given == 5) {
        result.record = Response_Record{values[0], values[1], values[2], values[3], values[4]};
    }
    if (!fields[7].isEmpty()) {
        const std::optional<int> error = Whole(fields[7], 0, 255);
        if (!error) {
            return Refusal{
                number,
                QStringLiteral("error \"%1\" is no whole number from 0 to 255").arg(fields[7])};
        }
        result.error = *error;
    }
    if (!fields[8].isEmpty()) {
        const std::optional<double> trip = Three_Decimals(fields[8]);
        if (!trip || *trip < 0) {
            return Refusal{number, QStringLiteral("round_trip_ms \"%1\" is no time in "
                                                  "milliseconds with three decimals")
                                       .arg(fields[8])};
        }
        result.round_trip_ms = *trip;
    }
    // The row is refused unless error and round_trip_ms are both present exactly when the result
    // built so far has an answer by Has_Answer.
    if (fields[7].isEmpty() != !result.Has_Answer() ||
        fields[8].isEmpty() != !result.Has_Answer()) {
        return Refusal{number, QStringLiteral("error and round_trip_ms are given together, and "
                                              "only for a code the board answered")};
    }
    // lines_ stays index-aligned with record.rows, so Finish can pair each row with the text it
    // came from.
    record.rows.append(result);
    lines_.append({number, line});
    return std::nullopt;
}

std::optional<Refusal> Parser::Finish() {
    // The full scale is worked out only when there was no full_scale_v line and there are rows.
    // For example, a last row of code 125 with VOUT1 1.000 gives estimate 1.000 × 252 / 126 = 2.0
    // and span lround(1.0) + 1 = 2. The millivolt values 1998 to 2002 are then tried in turn.
    if (!has_full_scale_ && !lines_.isEmpty()) {
        // Without its context the full scale is the one the VOUT1 column
        // was computed at: the last row's value scaled up, to the nearest
        // millivolt that gives every row's value.
        const int code = record.rows.last().code;
        const double vout = lines_.last().second.section(QLatin1Char(','), 1, 1).toDouble();
        // From code 251 on, the last row's value is taken as it stands, with a span of 0.
        const double estimate = code >= 251 ? vout : vout * 252.0 / (code + 1);
        const long nearest = std::lround(estimate * 1000);
        const long span = code >= 251 ? 0 : std::lround(0.5 * 252.0 / (code + 1)) + 1;
        record.full_scale = nearest / 1000.0;
        // The first millivolt value at which every row's VOUT1 text matches wins. When none
        // matches, the rounded estimate stays and the loop below refuses the first row that
        // differs.
        for (long milli = nearest - span; milli <= nearest + span; ++milli) {
            const double fs = milli / 1000.0;
            // Zero and negative candidates, which small values near code 0 can produce, are
            // skipped.
            bool fits = fs > 0;
            for (int i = 0; fits && i < record.rows.size(); ++i) {
                fits = PPC_Calculator::Compute_VOUT(fs, record.rows[i].code) ==
                       lines_[i].second.section(QLatin1Char(','), 1, 1);
            }
            if (fits) {
                record.full_scale = fs;
                break;
            }
        }
    }
    // With no rows this loop does nothing, and full_scale is left as it is; that is 0 when there
    // was no context either.
    for (int i = 0; i < record.rows.size(); ++i) {
        const Sweep_Run::Result &row = record.rows[i];
        const QString vout = lines_[i].second.section(QLatin1Char(','), 1, 1);
        const QString expected = PPC_Calculator::Compute_VOUT(record.full_scale, row.code);
        if (vout != expected) {
            return Refusal{lines_[i].first,
                           QStringLiteral("vout1_v %1 is not VOUT1 of code %2 at full scale "
                                          "%3 V (%4)")
                               .arg(vout)
                               .arg(row.code)
                               .arg(QString::number(record.full_scale, 'f', 3), expected)};
        }
        // The whole row is written again by Sweep_Run::CSV_Row and compared with the text read, so
        // a record that passes writes the same row bytes when exported.
        if (Sweep_Run::CSV_Row(row, record.full_scale) != lines_[i].second) {
            return Refusal{lines_[i].first,
                           QStringLiteral("the row is not as the program writes it (\"%1\")")
                               .arg(Sweep_Run::CSV_Row(row, record.full_scale))};
        }
    }
    return std::nullopt;
}

// context_only: stops at the header, with the context read.
std::optional<Refusal> Parse_Lines(const QByteArray &bytes, Parser &parser, bool context_only) {
    if (bytes.isEmpty()) {
        return Refusal{1, QStringLiteral("the file is empty")};
    }
    // A file that ends in a line feed splits with an empty last piece, which is dropped. Any other
    // last piece means the final line has no end.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.last().isEmpty()) {
        return Refusal{static_cast<int>(lines.size()),
                       QStringLiteral("the last line has no end: the file was cut short")};
    }
    lines.removeLast();
    // The header tells the form; the context lines before it are read in it.
    for (const QByteArray &line : lines) {
        if (!line.startsWith('#')) {
            if (QString::fromUtf8(line).remove(QLatin1Char('\r')) ==
                Sweep_Record::Csv_Line(Sweep_Run::CSV_Header(),
                                       Sweep_Record::Csv_Form::Semicolon)) {
                parser.form = Sweep_Record::Csv_Form::Semicolon;
            }
            break;
        }
    }
    bool header = false;
    bool closed = false; // context lines after the rows: nothing more may follow
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QByteArray bytes_of_line = lines[i];
        // A trailing carriage return is dropped, so files with CRLF line ends read the same as LF
        // ones.
        if (bytes_of_line.endsWith('\r')) {
            bytes_of_line.chop(1);
        }
        const QString line = QString::fromUtf8(bytes_of_line);
        // fromUtf8 turns invalid bytes into U+FFFD, so finding one refuses the line. A literal
        // U+FFFD or NUL in valid UTF-8 is refused too.
        if (line.contains(QChar::ReplacementCharacter) || line.contains(QChar::Null)) {
            return Refusal{number, QStringLiteral("not UTF-8 text")};
        }
        if (line.startsWith(QLatin1Char('#'))) {
            // Without a title before the header, the record has no context, so comment lines after
            // its rows are refused.
            if (header && !parser.titled) {
                return Refusal{number, QStringLiteral("a comment line after the rows of a record "
                                                      "without context lines")};
            }
            if (const std::optional<Refusal> refusal = parser.Context_Line(number, line)) {
                return refusal;
            }
            // closed becomes true only for a comment line after the header; from then on, only
            // more comment lines may follow.
            closed = header;
            continue;
        }
        if (!header) {
            if (line != Sweep_Record::Csv_Line(Sweep_Run::CSV_Header(), parser.form)) {
                return Refusal{number, QStringLiteral("not a sweep record (the header \"%1\" "
                                                      "was expected)")
                                           .arg(Sweep_Run::CSV_Header())};
            }
            // Read_Context stops here: no rows are read, and Finish, with its full scale checks,
            // is not run.
            if (context_only) {
                return std::nullopt;
            }
            header = true;
            continue;
        }
        if (closed) {
            return Refusal{number, QStringLiteral("a row after the closing context lines")};
        }
        if (line.isEmpty()) {
            return Refusal{number, QStringLiteral("an empty line")};
        }
        if (const std::optional<Refusal> refusal = parser.Row(number, line)) {
            return refusal;
        }
    }
    if (!header) {
        return Refusal{
            static_cast<int>(lines.size()),
            QStringLiteral("the file ends before the header \"%1\"").arg(Sweep_Run::CSV_Header())};
    }
    return parser.Finish();
}
} // namespace

// A refusal becomes "line N: reason". with_context reports whether the title line was seen.
std::optional<Sweep_Record> Sweep_Record_Reader::Parse(const QByteArray &bytes, QString *error,
                                                       bool *with_context) {
    Parser parser;
    if (const std::optional<Refusal> refusal = Parse_Lines(bytes, parser, false)) {
        if (error) {
            *error = QStringLiteral("line %1: %2").arg(refusal->line).arg(refusal->reason);
        }
        return std::nullopt;
    }
    if (with_context) {
        *with_context = parser.titled;
    }
    return parser.record;
}

std::optional<Sweep_Record> Sweep_Record_Reader::Read_File(const QString &path, QString *error,
                                                           bool *with_context) {
    const auto fail = [&](const QString &reason) {
        if (error) {
            *error = path + QStringLiteral(": ") + reason;
        }
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists()) {
        return fail(QStringLiteral("no such file"));
    }
    // Opening a FIFO or a device could wait or never end: refused unopened.
    if (!info.isFile()) {
        return fail(QStringLiteral("not a regular file"));
    }
    // The size is checked before the file is opened, and read asks for one byte beyond MAX_BYTES
    // so that a file that grew after the check is still refused.
    if (info.size() > MAX_BYTES) {
        return fail(QStringLiteral("%1 bytes, more than a sweep record ever has (at most %2)")
                        .arg(info.size())
                        .arg(MAX_BYTES));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    const QByteArray bytes = file.read(MAX_BYTES + 1);
    if (bytes.size() > MAX_BYTES) {
        return fail(QStringLiteral("more than %1 bytes").arg(MAX_BYTES));
    }
    QString reason;
    std::optional<Sweep_Record> record = Parse(bytes, &reason, with_context);
    if (!record) {
        return fail(reason);
    }
    return record;
}

// Returns none for anything that does not open as a regular file, or whose head is not a record
// with context lines.
std::optional<Sweep_Record> Sweep_Record_Reader::Read_Context(const QString &path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The context comes first and is short; the rows are not read.
    QByteArray head = file.read(CONTEXT_BYTES);
    // Keeps the head only up to its last line feed, so a line cut off at CONTEXT_BYTES is not
    // parsed. A head with no line feed becomes empty, and Parse_Lines refuses it as empty.
    head.truncate(head.lastIndexOf('\n') + 1);
    Parser parser;
    // A head without the header within CONTEXT_BYTES reaches the end of its lines and is refused.
    // A record without a title line is refused by the titled check.
    if (Parse_Lines(head, parser, true) || !parser.titled) {
        return std::nullopt;
    }
    return parser.record;
}
