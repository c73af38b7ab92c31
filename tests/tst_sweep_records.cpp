// Sweep records kept and read back, free of windows: the reader gives the
// same bytes again for every form the program writes (plain and for
// comma-decimal spreadsheets), the JSON form holds the same, the reader names the line of
// a file that is no such record; the store keeps each record whole in a
// private folder, within its space, and leaves nothing cut behind.

#include "Evaluation/PPC_Calculator.h"
#include "Evaluation/Sweep_Record_Reader.h"
#include "Evaluation/Sweep_Store.h"
#include "File_Size_Limit.h"
#include "Temporary_Home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The nine columns of the plain form's header row; tests split it on commas to name the JSON keys,
// and search for it to learn on which line the rows begin.
const QString HEADER =
    QStringLiteral("code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms");

// A finished record of codes first..last at full scale fs: answers with
// and without ACK, an unanswered code and, at the end, an error answer.
Sweep_Record Make_Record(int first, int last, double fs) {
    Sweep_Record record;
    record.full_scale = fs;
    record.port = QStringLiteral("/dev/ttyUSB0");
    record.firmware = QStringLiteral("1.2.3");
    // The start carries 5 ms, so the fraction shows in start_utc and in the store's file names;
    // the end lies 1234 ms later.
    record.started = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0, 5), Qt::UTC);
    record.ended = record.started.addMSecs(1234);
    // The outcome matches the last row, which always holds an error answer, so round_trip can
    // expect that row to be flagged Error.
    record.outcome = Sweep_Run::Outcome::Error_Answer;
    record.end_message = QStringLiteral("PPC code %1: error; sweep stopped.").arg(last);
    record.summary = QStringLiteral("%1 codes answered.").arg(last - first);
    // One row per code from first to last inclusive; with first equal to last the only row is the
    // error answer.
    for (int code = first; code <= last; ++code) {
        Sweep_Run::Result row;
        row.code = code;
        // The last code gets error 5 and a round trip of 21.5 ms but no Response_Record, so the
        // JSON form leaves its answer fields null.
        if (code == last) {
            row.error = 5;
            row.round_trip_ms = 21.5;
        } else if (code % 7 != 3) {
            // Codes where code % 7 == 3 (3, 10, 17, ...) stay unanswered, with neither answer nor
            // round trip; for the others each field comes from the code, e.g. code 1 gives 1 in
            // all five fields and code 11 an ack of 1 since 11 % 5 is nonzero.
            row.record = Response_Record{code % 5 ? 1 : 0, code % 2, code, code % 8, code % 32};
            // The round trip differs per code in the third decimal: code 11 gives 20.011 ms, code
            // 1 gives 20.001 ms.
            row.round_trip_ms = 20 + code / 1000.0;
        }
        record.rows.append(row);
    }
    return record;
}

// A file that cannot be opened gives empty bytes, so a comparison against expected bytes fails
// instead of stopping the test.
QByteArray Read_File(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opens and every byte is written; a short write counts as failure.
bool Write_File(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// QtTest runs each slot in turn, init before each one, and a slot named with _data fills the rows
// that the slot of the same name then runs once per row.
class tst_sweep_records : public QObject {
    Q_OBJECT
private slots:
    void init();
    void round_trip_data();
    void round_trip();
    void standard_output_form_is_read();
    void semicolon_form_has_comma_decimals();
    void json_holds_the_context_and_nulls();
    void bad_file_names_its_line_data();
    void bad_file_names_its_line();
    void only_regular_files_of_a_sane_size_are_read();
    void store_keeps_each_record_whole_and_private();
    void store_lets_the_oldest_go();
    void store_that_cannot_write_keeps_nothing_data();
    void store_that_cannot_write_keeps_nothing();
};

// Each test starts with an empty store and the default allowance of space, whatever the test
// before it left behind.
void tst_sweep_records::init() {
    QDir(Sweep_Store::Folder()).removeRecursively();
    // removeRecursively leaves a regular file alone; store_that_cannot_write_keeps_nothing puts
    // one at the folder's path, so it is removed on its own.
    QFile::remove(Sweep_Store::Folder()); // a file in its place
    // store_lets_the_oldest_go sets the allowance to 0; left set, every later Keep would drop the
    // files kept before it.
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"))
        .remove(Sweep_Store::KEEP_MIB_KEY);
}

// The rows cover a whole sweep, short runs, a single code and the top codes, at full scales given
// with one to three decimals.
void tst_sweep_records::round_trip_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<double>("fs");
    QTest::newRow("whole sweep at 24 V") << 0 << 255 << 24.0;
    QTest::newRow("whole sweep at 3.3 V") << 0 << 255 << 3.3;
    QTest::newRow("low codes at 12.345 V") << 0 << 20 << 12.345;
    // With one code the record has no answered row at all, only the error answer.
    QTest::newRow("one code at 0.1 V") << 0 << 0 << 0.1;
    QTest::newRow("one code at 30 V") << 17 << 17 << 30.0;
    QTest::newRow("top codes at 5 V") << 249 << 255 << 5.0;
}

// Written, read and written again: the same bytes, with and without
// context, in either form; the record read is the one written.
void tst_sweep_records::round_trip() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(double, fs);
    const Sweep_Record record = Make_Record(first, last, fs);
    // Four runs per data row: plain and semicolon form, each with and without context lines.
    for (const auto form : {Sweep_Record::Csv_Form::Plain, Sweep_Record::Csv_Form::Semicolon})
        for (const bool context : {true, false}) {
            const QByteArray bytes = record.CSV(context, form).toUtf8();
            QString error;
            // had_context starts opposite to the expected value, so the comparison below proves
            // Parse set it rather than left it.
            bool had_context = !context;
            const std::optional<Sweep_Record> read =
                Sweep_Record_Reader::Parse(bytes, &error, &had_context);
            QVERIFY2(read, qPrintable(error));
            QCOMPARE(had_context, context);
            // Written again in the same form and with the same context, the record read gives the
            // very bytes that were parsed.
            QCOMPARE(read->CSV(context, form).toUtf8(), bytes);
            // Written in the default form it equals the original record, so a semicolon file read
            // back holds the same values as a plain one.
            QCOMPARE(read->CSV(context), record.CSV(context));
            QCOMPARE(read->rows.size(), record.rows.size());
            // Without context lines the bytes hold no start or outcome, so these are checked only
            // when written.
            if (context) {
                QCOMPARE(read->CSV(true), record.CSV(true));
                QCOMPARE(read->started, record.started);
                QCOMPARE(read->outcome, record.outcome);
                // The flags of the last row are exactly Error, as Make_Record always ends on the
                // error answer.
                QCOMPARE(read->Row_Flags(read->rows.size() - 1), int(Sweep_Record::Error));
            }
        }
}

// kolvane-ppc sweep --csv-context to standard output puts how the sweep
// ended after the rows; the record read is the same.
void tst_sweep_records::standard_output_form_is_read() {
    // Codes 7 and 8 are answered and 9 is the error answer, at a full scale of 12 V.
    const Sweep_Record record = Make_Record(7, 9, 12);
    // Assembled as a run writing to standard output does it: a title line, the start context, the
    // header and rows, then the end context after the rows; the reader must join both context
    // blocks into one record.
    const QString text = record.Comment_Lines(record.Start_Context())
                             .prepend(QStringLiteral("# Kolvane PPC Control sweep record\n")) +
                         Sweep_Run::CSV(record.rows, record.full_scale) +
                         Sweep_Record::Comment_Lines(record.End_Context());
    QString error;
    const std::optional<Sweep_Record> read = Sweep_Record_Reader::Parse(text.toUtf8(), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->CSV(true), record.CSV(true));
}

// For a spreadsheet in a comma-decimal locale: ";" between the fields and
// "," as decimal mark, in the rows and the context's full scale alike; no
// "." in any number.
void tst_sweep_records::semicolon_form_has_comma_decimals() {
    // Codes 0 to 12 make 13 rows, so with the header there are 14 lines without "#".
    const Sweep_Record record = Make_Record(0, 12, 12.345);
    const QStringList lines =
        record.CSV(true, Sweep_Record::Csv_Form::Semicolon).split('\n', Qt::SkipEmptyParts);
    // The full scale keeps three decimals with a comma: 12.345 is written 12,345.
    QVERIFY(lines.contains(QStringLiteral("# full_scale_v: 12,345")));
    // Lines not starting with "#" are the header and the rows.
    const QStringList rows = lines.filter(QRegularExpression(QStringLiteral("^[^#]")));
    QCOMPARE(rows.size(), 14);
    QCOMPARE(
        rows.first(),
        QStringLiteral("code;vout1_v;ack;parity;manual_data;address;auto_crc;error;round_trip_ms"));
    // at(0) is the header and at(1) code 0, so at(2) is code 1: all five answer fields 1, error 0
    // and a round trip of 20.001 written as 20,001.
    QCOMPARE(rows.at(2), QStringLiteral("1;%1;1;1;1;1;1;0;20,001")
                             .arg(PPC_Calculator::Compute_VOUT(12.345, 1).replace('.', ',')));
    // at(4) is code 3, unanswered since 3 % 7 == 3: only code and VOUT, the seven other fields
    // empty.
    QCOMPARE(rows.at(4), QStringLiteral("3;%1;;;;;;;")
                             .arg(PPC_Calculator::Compute_VOUT(12.345, 3).replace('.', ',')));
    // The header is checked too, as it is among the rows filtered above.
    for (const QString &row : rows) {
        QVERIFY2(!row.contains('.'), qPrintable(row));
    }
}

// The JSON form: the context as in the CSV's lines (the full scale a
// number), and every row the CSV has with the CSV's columns; an unanswered
// code has null fields, an error answer an error and round trip but no
// answer's fields.
void tst_sweep_records::json_holds_the_context_and_nulls() {
    // Codes 0 to 8 make 9 rows; code 3 is unanswered and code 8 the error answer.
    const Sweep_Record record = Make_Record(0, 8, 12.345);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(record.JSON().toUtf8(), &error);
    QVERIFY2(document.isObject(), qPrintable(error.errorString()));
    const QJsonObject context = document.object().value("context").toObject();
    // As many keys as Context() gives, so the JSON drops and adds none.
    QCOMPARE(context.size(), record.Context().size());
    // The full scale is a JSON number, not the text of the CSV's line.
    QCOMPARE(context.value("full_scale_v").toDouble(), 12.345);
    QCOMPARE(context.value("port").toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(context.value("firmware_version").toString(), QStringLiteral("1.2.3"));
    QCOMPARE(context.value("start_utc").toString(), QStringLiteral("2026-03-01T12:00:00.005Z"));
    QCOMPARE(context.value("ended").toString(), QStringLiteral("error answer"));
    QCOMPARE(context.value("summary").toString(), record.summary);

    const QJsonArray rows = document.object().value("rows").toArray();
    QCOMPARE(rows.size(), 9);
    const QStringList columns = HEADER.split(',');
    // mid(1) drops the header, so csv.at(i) lines up with rows.at(i).
    const QStringList csv = record.CSV(false).split('\n', Qt::SkipEmptyParts).mid(1);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        QCOMPARE(row.keys().size(), columns.size());
        // Each field as the CSV has it: a number there, null where it is empty.
        const QStringList fields = csv.at(i).split(',');
        for (int c = 0; c < columns.size(); ++c) {
            const QJsonValue value = row.value(columns[c]);
            if (fields[c].isEmpty()) {
                QVERIFY2(value.isNull(), qPrintable(columns[c]));
            } else {
                QVERIFY2(value.isDouble(), qPrintable(columns[c]));
                // Compared as doubles, so the JSON need not keep the CSV's trailing zeros such as
                // 21.500.
                QCOMPARE(value.toDouble(), fields[c].toDouble());
            }
        }
    }
    // rows.at(3) is code 3: VOUT is still given, as it follows from code and full scale alone.
    const QJsonObject unanswered = rows.at(3).toObject();
    QCOMPARE(unanswered.value("vout1_v").toDouble(),
             PPC_Calculator::Compute_VOUT(12.345, 3).toDouble());
    QVERIFY(unanswered.value("error").isNull() && unanswered.value("round_trip_ms").isNull() &&
            unanswered.value("ack").isNull());
    // The last row is code 8, the error answer: error and round trip set, the answer's fields
    // null.
    const QJsonObject error_answer = rows.last().toObject();
    QCOMPARE(error_answer.value("error").toInt(), 5);
    QCOMPARE(error_answer.value("round_trip_ms").toDouble(), 21.5);
    QVERIFY(error_answer.value("ack").isNull());
}

// Every faulty file below edits a good record of codes 10 to 12 at 12 V: code 10 unanswered (10 %
// 7 == 3), 11 answered, 12 the error answer.
void tst_sweep_records::bad_file_names_its_line_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // the whole message begins with it
    const QByteArray good = Make_Record(10, 12, 12).CSV(true).toUtf8();
    const QByteArray plain = Make_Record(10, 12, 12).CSV(false).toUtf8();
    // The header's line number is the count of newlines before it plus one; row(n) is then the
    // line of the nth row, e.g. row(2) that of code 11.
    const int header = good.left(good.indexOf(HEADER.toUtf8())).count('\n') + 1;
    const auto row = [&](int n) { return QString::number(header + n); };
    const auto replaced = [&](const char *from, const char *to) {
        // replace works on a copy, so good stays the base of every row.
        return QByteArray(good).replace(from, to);
    };
    // Each message is only the start of the error; the slot checks it with startsWith.
    QTest::newRow("empty") << QByteArray() << "line 1: the file is empty";
    QTest::newRow("another program's header")
        << QByteArray("time,value\n1,2\n") << "line 1: not a sweep record (the header";
    QTest::newRow("another program's comment")
        << QByteArray("# exported by a scope\n") + plain
        << "line 1: not a sweep record of Kolvane PPC Control";
    // Dropping 5 bytes removes the final newline, so the unended line is the last one, whose
    // number is the count of newlines in the whole file.
    QTest::newRow("cut short")
        << good.left(good.size() - 5)
        << QStringLiteral("line %1: the last line has no end").arg(good.count('\n'));
    QTest::newRow("row cut short")
        << plain.left(plain.size() - 3)
        << QStringLiteral("line %1: the last line has no end").arg(plain.count('\n'));
    QTest::newRow("header only, cut")
        << QByteArray("code,vout1_v") << "line 1: the last line has no end";
    // The bytes stop just before the header, so the file ends on the line before it.
    QTest::newRow("no header")
        << good.left(good.indexOf(HEADER.toUtf8()))
        << QStringLiteral("line %1: the file ends before the header").arg(header - 1);
    // A tenth field is put after code 11.
    QTest::newRow("field too many")
        << replaced("\n11,", "\n11,0.5,")
        << QStringLiteral("line %1: 9 fields expected, found 10").arg(row(2));
    // ",0,20.011" ends only code 11's row; dropping the round trip leaves 8 fields.
    QTest::newRow("field missing")
        << replaced(",0,20.011\n", ",0\n")
        << QStringLiteral("line %1: 9 fields expected, found 8").arg(row(2));
    // Code 12 becomes 256, one past the top of 0 to 255, on the third row.
    QTest::newRow("code out of range") << replaced("\n12,", "\n256,")
                                       << QStringLiteral("line %1: code \"256\" is no whole "
                                                         "number from 0 to 255")
                                              .arg(row(3));
    QTest::newRow("code not a number")
        << replaced("\n11,", "\neleven,") << QStringLiteral("line %1: code \"eleven\"").arg(row(2));
    // Repeating 11, going back to 10 and skipping to 13 each give their own message, so
    // duplicates, order and gaps are told apart.
    QTest::newRow("duplicate code")
        << replaced("\n12,", "\n11,")
        << QStringLiteral("line %1: code 11 is given twice").arg(row(3));
    QTest::newRow("codes out of order")
        << replaced("\n12,", "\n10,")
        << QStringLiteral("line %1: code 10 comes after code 11").arg(row(3));
    QTest::newRow("code missing") << replaced("\n11,", "\n13,")
                                  << QStringLiteral("line %1: code 13 follows code 10").arg(row(2));
    QTest::newRow("vout not a number")
        << replaced("\n11,0.571,", "\n11,abc,")
        << QStringLiteral("line %1: vout1_v \"abc\" is not a number").arg(row(2));
    // VOUT is worked out again from code and full scale: code 11 at 12 V gives 0.571, so 0.572 is
    // refused with both values named.
    QTest::newRow("vout altered") << replaced("\n11,0.571,", "\n11,0.572,")
                                  << QStringLiteral(
                                         "line %1: vout1_v 0.572 is not VOUT1 of code 11 "
                                         "at full scale 12.000 V (0.571)")
                                         .arg(row(2));
    // ack takes only 0 or 1.
    QTest::newRow("ack out of range") << replaced("\n11,0.571,1,", "\n11,0.571,2,")
                                      << QStringLiteral("line %1: ack \"2\"").arg(row(2));
    QTest::newRow("answer partly empty")
        << replaced("\n11,0.571,1,", "\n11,0.571,,")
        << QStringLiteral("line %1: the answer's fields").arg(row(2));
    // The round trip is written with three decimals, so "20.01" is not in the writer's form.
    QTest::newRow("round trip altered")
        << replaced(",20.011\n", ",20.01\n")
        << QStringLiteral("line %1: round_trip_ms \"20.01\"").arg(row(2));
    // On the error row the error is removed but the round trip kept: the two must be both given or
    // both empty.
    QTest::newRow("round trip without answer")
        << replaced(",5,21.500\n", ",,21.500\n")
        << QStringLiteral("line %1: error and round_trip_ms").arg(row(3));
    // The writer prints 0 as "0", so "00" is refused though it has the same value.
    QTest::newRow("leading zero") << replaced(",0,20.011\n", ",00,20.011\n")
                                  << QStringLiteral("line %1: error \"00\"").arg(row(2));
    // Code 10 is unanswered; an error and round trip without the answer's fields are refused on
    // its line.
    QTest::newRow("answer given for an unanswered code")
        << replaced("\n10,0.524,,,,,,,\n", "\n10,0.524,,,,,,0,1.000\n")
        << QStringLiteral("line %1: error and "
                          "round_trip_ms")
               .arg(row(1));
    QTest::newRow("full scale altered") << replaced("# full_scale_v: 12.000", "# full_scale_v: 12")
                                        << "line 5: full_scale_v \"12\"";
    QTest::newRow("unknown context")
        << replaced("# port:", "# colour:") << "line 3: unknown context field \"colour\"";
    QTest::newRow("context twice") << replaced("# port: /dev/ttyUSB0", "# program_version: 1")
                                   << "line 3: program_version is given twice";
    QTest::newRow("bad time") << replaced("# start_utc: 2026-03-01T12:00:00.005Z",
                                          "# start_utc: yesterday")
                              << "line 6: start_utc \"yesterday\"";
    QTest::newRow("bad outcome") << replaced("# ended: error answer", "# ended: maybe")
                                 << "line 8: ended \"maybe\"";
    const Sweep_Record record = Make_Record(10, 12, 12);
    // Built the same way as in standard_output_form_is_read, with the end context after the rows.
    const QByteArray standard_output = (QStringLiteral("# Kolvane PPC Control sweep record\n") +
                                        Sweep_Record::Comment_Lines(record.Start_Context()) +
                                        Sweep_Run::CSV(record.rows, record.full_scale) +
                                        Sweep_Record::Comment_Lines(record.End_Context()))
                                           .toUtf8();
    // The file ends with a newline, so the added row is on the line after the last counted one.
    QTest::newRow("rows after the closing context")
        << standard_output + "13,0.619,,,,,,,\n"
        << QStringLiteral("line %1: a row after").arg(standard_output.count('\n') + 1);
    // A plain file has no end context, so any comment after its rows is refused.
    QTest::newRow("comment after the rows of a plain file")
        << plain + "# note: x\n"
        << QStringLiteral("line %1: a comment line after the rows").arg(plain.count('\n') + 1);
    // The blank line takes the number of code 11's row, which moves one line down.
    QTest::newRow("empty line") << replaced("\n11,", "\n\n11,")
                                << QStringLiteral("line %1: an empty line").arg(row(2));
    QTest::newRow("not text") << QByteArray("\xff\xfe\x00\x01\n", 5) << "line 1: not UTF-8 text";
    // The semicolon form is as strict: no "." in it, its rows in its form.
    const QByteArray semicolon =
        Make_Record(10, 12, 12).CSV(true, Sweep_Record::Csv_Form::Semicolon).toUtf8();
    // In the semicolon form a "." is refused even where a plain file would have one.
    QTest::newRow("decimal point in the semicolon form")
        << QByteArray(semicolon).replace("\n11;0,571;", "\n11;0.571;")
        << QStringLiteral("line %1: a \".\" in a record").arg(row(2));
    // Code 12's row gets a "," after the code instead of ";", so splitting on ";" finds one field
    // fewer.
    QTest::newRow("plain row in the semicolon form")
        << QByteArray(semicolon).replace("\n12;", "\n12,")
        << QStringLiteral("line %1: 9 fields expected, found 8").arg(row(3));
    QTest::newRow("plain full scale in the semicolon form")
        << QByteArray(semicolon).replace("# full_scale_v: 12,000", "# full_scale_v: 12.000")
        << "line 5: full_scale_v \"12.000\"";
}

// Each refusal names the line at fault, and gives no record.
void tst_sweep_records::bad_file_names_its_line() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QString error;
    // No had_context pointer is passed; Parse is called with the error string only.
    const std::optional<Sweep_Record> read = Sweep_Record_Reader::Parse(bytes, &error);
    QVERIFY(!read);
    QVERIFY2(error.startsWith(message), qPrintable(error + " / expected: " + message));
}

// A FIFO is refused without being opened (which would wait for a writer),
// a folder and a file too large to be a record too; the path is named.
void tst_sweep_records::only_regular_files_of_a_sane_size_are_read() {
    // The folder and all made in it go when dir is destroyed.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.csv");
    // mkfifo returns 0 on success; 0600 gives the owner read and write only.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.filePath("large.csv");
    QFile big(large);
    // resize gives the file MAX_BYTES + 1 bytes without writing them; the message below names
    // 4194305 bytes for it.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(Sweep_Record_Reader::MAX_BYTES + 1));
    big.close();
    const QString good = dir.filePath("good.csv");
    QVERIFY(Write_File(good, Make_Record(0, 3, 24).CSV(true).toUtf8()));

    // Opening the FIFO for reading would block until a writer comes, so the whole loop must end
    // within 5 s.
    QElapsedTimer clock;
    clock.start();
    for (const auto &[path, reason] :
         {std::pair<QString, QString>{fifo, "not a regular file"},
          {dir.path(), "not a regular file"},
          {dir.filePath("missing.csv"), "no such file"},
          {large, "4194305 bytes, more than a sweep record ever has"}}) {
        QString error;
        QVERIFY(!Sweep_Record_Reader::Read_File(path, &error));
        QVERIFY2(error.startsWith(path + ": " + reason), qPrintable(error));
    }
    QVERIFY(clock.elapsed() < 5000);
    QString error;
    const std::optional<Sweep_Record> read = Sweep_Record_Reader::Read_File(good, &error);
    QVERIFY2(read, qPrintable(error));
    // A good file read back and written again gives the bytes on disk.
    QCOMPARE(read->CSV(true).toUtf8(), Read_File(good));
}

void tst_sweep_records::store_keeps_each_record_whole_and_private() {
    const Sweep_Record first = Make_Record(0, 255, 24);
    Sweep_Record second = Make_Record(5, 9, 12);
    // The store's names carry the start to the millisecond, so whatever follows it must tell the
    // two files apart.
    second.started = first.started; // the same millisecond: two files all the same
    QString error;
    QString paths[2];
    QVERIFY2(Sweep_Store::Keep(first, &error, &paths[0]), qPrintable(error));
    QVERIFY2(Sweep_Store::Keep(second, &error, &paths[1]), qPrintable(error));
    QVERIFY(paths[0] != paths[1]);
    QCOMPARE(Read_File(paths[0]), first.CSV(true).toUtf8());
    QCOMPARE(Read_File(paths[1]), second.CSV(true).toUtf8());
    QVERIFY(QFileInfo(paths[0]).fileName().startsWith("sweep-20260301T120000.005Z-"));
    QCOMPARE(QFileInfo(paths[0]).path(), Sweep_Store::Folder());
    // The store must lie under XDG_DATA_HOME, so the test writes nowhere else.
    QVERIFY(Sweep_Store::Folder().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    // Only the owner may read, write and enter the folder.
    QCOMPARE(QFileInfo(Sweep_Store::Folder()).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

    const QVector<Sweep_Store::Entry> list = Sweep_Store::List();
    QCOMPARE(list.size(), 2);
    // 24 + 12 = 36 checks both full scales without assuming the order of List().
    QCOMPARE(list[0].context.full_scale + list[1].context.full_scale, 36.0);
    // An entry holds the context only, not the rows.
    QVERIFY(list[0].context.rows.isEmpty());
    QCOMPARE(list[0].context.port, first.port);
}

// Past the allowed space the oldest files go, never the one just kept.
void tst_sweep_records::store_lets_the_oldest_go() {
    QStringList kept;
    // Three whole sweeps, their starts a minute apart.
    for (int minute = 0; minute < 3; ++minute) {
        Sweep_Record record = Make_Record(0, 255, 24);
        record.started = record.started.addSecs(60 * minute);
        QString path;
        QVERIFY(Sweep_Store::Keep(record, nullptr, &path));
        kept << path;
    }
    // Files() gives the kept paths in the order they were kept, the oldest first.
    QCOMPARE(Sweep_Store::Files(), kept);
    // An allowance of 0 MiB leaves room for nothing beyond the record being kept.
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"))
        .setValue(Sweep_Store::KEEP_MIB_KEY, 0);
    Sweep_Record newest = Make_Record(0, 3, 24);
    // An hour later, so it is the newest by start.
    newest.started = newest.started.addSecs(3600);
    QString path;
    QVERIFY(Sweep_Store::Keep(newest, nullptr, &path));
    QCOMPARE(Sweep_Store::Files(), QStringList{path});
}

void tst_sweep_records::store_that_cannot_write_keeps_nothing_data() {
    // A limit of 4000 bytes is below a whole sweep of 256 codes, so writing it must fail partway.
    QTest::addColumn<int>("limit"); // bytes a file may have; 0: the folder is a file
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder taken by a file") << 0 << ": the folder cannot be created";
    // Here the error must name the path of the file being written in the store.
    QTest::newRow("past a file size limit") << 4000 << Sweep_Store::Folder() + "/sweep-";
}

// A record that cannot be written whole is not kept at all: no cut file,
// no temporary file, and the ones kept before stay as they were.
void tst_sweep_records::store_that_cannot_write_keeps_nothing() {
    QFETCH(int, limit);
    QFETCH(QString, reason);
    const Sweep_Record small = Make_Record(0, 1, 24);
    QString before;
    // Either a plain file takes the folder's path, its parent made first, or a small record is
    // kept beforehand and must survive.
    if (limit == 0) {
        QVERIFY(QDir().mkpath(QFileInfo(Sweep_Store::Folder()).path()));
        QVERIFY(Write_File(Sweep_Store::Folder(), "not a folder"));
    } else {
        QVERIFY(Sweep_Store::Keep(small, nullptr, &before));
    }
    QString error;
    {
        // The limit object lives only within this block, around the one Keep call that must fail.
        std::unique_ptr<File_Size_Limit> size_limit;
        if (limit > 0) {
            size_limit = std::make_unique<File_Size_Limit>(limit);
            QVERIFY(size_limit->ok());
        }
        QVERIFY(!Sweep_Store::Keep(Make_Record(0, 255, 24), &error));
    }
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The error must fit on one line.
    QVERIFY2(!error.contains('\n'), qPrintable(error));
    if (limit > 0) {
        // The folder must hold only the file kept before: no cut record and no temporary file.
        const QStringList left =
            QDir(Sweep_Store::Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{QFileInfo(before).fileName()});
        QCOMPARE(Read_File(before), small.CSV(true).toUtf8());
    }
}

int main(int argc, char *argv[]) {
    // Temporary_Home is made before the application and the tests, and lives until qExec returns.
    Temporary_Home home;
    QCoreApplication app(argc, argv);
    tst_sweep_records test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sweep_records.moc"
