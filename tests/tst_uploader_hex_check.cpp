// The Intel HEX check that runs before any flashing program is started.

#include "Evaluation/Hex_File_Check.h"
#include "Hex_Records.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using hex_records::End_Record;
using hex_records::Image;
using hex_records::Record;

class tst_Hex_File_Check : public QObject {
    Q_OBJECT

private slots:
    void checks_records_data();
    void checks_records();
    void reads_the_file_as_it_is_now();
    void refuses_what_is_not_a_file_data();
    void refuses_what_is_not_a_file();
};

void tst_Hex_File_Check::checks_records_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("line");      // 0 with ok: no fault
    QTest::addColumn<QString>("fault"); // empty: the file passes
    QTest::addColumn<qint64>("image_end");

    const qint64 atmega = Hex_File_Check::ATMEGA328P_APP_FLASH;
    const QByteArray sixteen(16, '\x5A');
    const QByteArray good = Record(0, 0, sixteen) + Record(0, 16, sixteen) + End_Record();

    QTest::newRow("two data records") << good << atmega << 0 << QString() << qint64(32);
    QByteArray crlf = good;
    crlf.replace("\n", "\r\n");
    QTest::newRow("CRLF line ends") << crlf << atmega << 0 << QString() << qint64(32);
    QTest::newRow("start address records are allowed")
        << Record(5, 0, QByteArray(4, '\0')) + Record(3, 0, QByteArray(4, '\0')) + good << atmega
        << 0 << QString() << qint64(32);
    QTest::newRow("last byte of application flash")
        << Record(0, 0x7DF0, sixteen) + End_Record() << atmega << 0 << QString() << qint64(32256);

    QByteArray bad_sum = good;
    bad_sum[bad_sum.indexOf('\n', 0) + 1 + 41] =
        bad_sum[bad_sum.indexOf('\n', 0) + 1 + 41] == '0' ? '1' : '0';
    QTest::newRow("checksum") << bad_sum << atmega << 2 << QStringLiteral("checksum is 0x")
                              << qint64(0);
    QTest::newRow("unknown record type")
        << Record(0, 0, sixteen) + Record(6, 0, QByteArray(2, '\0')) + End_Record() << atmega << 2
        << QStringLiteral("unknown record type 0x06") << qint64(0);
    QTest::newRow("no colon") << QByteArray("10000000") + good.mid(9) << atmega << 1
                              << QStringLiteral("does not start with ':'") << qint64(0);
    QByteArray bad_digit = good;
    bad_digit[3] = 'G';
    QTest::newRow("not a hex digit")
        << bad_digit << atmega << 1 << QStringLiteral("'G' is not a hexadecimal digit")
        << qint64(0);
    QByteArray odd = good;
    odd.insert(good.indexOf('\n'), 'A');
    QTest::newRow("odd digit count")
        << odd << atmega << 1 << QStringLiteral("odd number of hexadecimal digits") << qint64(0);
    QTest::newRow("length byte disagrees")
        << QByteArray(":0F000000") + QByteArray(32, '0') + "F1\n" + End_Record() << atmega << 1
        << QStringLiteral("record length 15 does not match its 16 data bytes") << qint64(0);
    QTest::newRow("start segment address of 2 bytes")
        << Record(3, 0, QByteArray(2, '\0')) + good << atmega << 1
        << QStringLiteral("record type 0x03 must carry 4 bytes, not 2") << qint64(0);
    QTest::newRow("start linear address of 5 bytes")
        << Record(5, 0, QByteArray(5, '\0')) + good << atmega << 1
        << QStringLiteral("record type 0x05 must carry 4 bytes, not 5") << qint64(0);
    QTest::newRow("byte-order mark before the first record")
        << QByteArray("\xEF\xBB\xBF") + good << atmega << 0 << QString() << qint64(32);
    QTest::newRow("byte-order mark on a later line")
        << Record(0, 0, sixteen) + "\xEF\xBB\xBF" + End_Record() << atmega << 2
        << QStringLiteral("record does not start with ':' but with '\\xEF'") << qint64(0);
    QByteArray nul = good;
    nul[5] = '\0';
    QTest::newRow("NUL byte in a record")
        << nul << atmega << 1 << QStringLiteral("'\\x00' is not a hexadecimal digit") << qint64(0);
    QTest::newRow("escape byte before a record")
        << QByteArray("\x1B") + good << atmega << 1
        << QStringLiteral("record does not start with ':' but with '\\x1B'") << qint64(0);
    QByteArray half_character = good;
    half_character[7] = '\xC3';
    QTest::newRow("half a UTF-8 character in a record")
        << half_character << atmega << 1 << QStringLiteral("'\\xC3' is not a hexadecimal digit")
        << qint64(0);
    QTest::newRow("end record with data")
        << Record(0, 0, sixteen) + Record(1, 0, QByteArray(1, '\0')) << atmega << 2
        << QStringLiteral("must carry 0 bytes") << qint64(0);
    QTest::newRow("record after the end")
        << good + Record(0, 32, sixteen) << atmega << 4
        << QStringLiteral("record after the end-of-file record") << qint64(0);
    QTest::newRow("no end record") << Record(0, 0, sixteen) << atmega << 0
                                   << QStringLiteral("no end-of-file record") << qint64(0);
    QTest::newRow("no data") << End_Record() << atmega << 0 << QStringLiteral("no data records")
                             << qint64(0);
    QTest::newRow("into the bootloader")
        << Record(0, 0, sixteen) + Record(0, 0x7DF1, sixteen) + End_Record() << atmega << 2
        << QStringLiteral("data up to address 0x7e00 does not fit the 32256 bytes") << qint64(0);
    QTest::newRow("extended linear address beyond flash")
        << Record(4, 0, QByteArray::fromHex("0001")) + Record(0, 0, sixteen) + End_Record()
        << atmega << 2 << QStringLiteral("does not fit the 32256 bytes") << qint64(0);
    QTest::newRow("extended segment address beyond flash")
        << Record(2, 0, QByteArray::fromHex("1000")) + Record(0, 0, sixteen) + End_Record()
        << atmega << 2 << QStringLiteral("does not fit the 32256 bytes") << qint64(0);
    // Address records that stay inside the flash: the image ends where the
    // highest data byte, at base plus offset, ends.
    QTest::newRow("extended segment address inside flash")
        << Record(2, 0, QByteArray::fromHex("0100")) + Record(0, 0x20, sixteen) + End_Record()
        << atmega << 0 << QString() << qint64(0x1030);
    QTest::newRow("extended segment address up to the last byte of flash")
        << Record(2, 0, QByteArray::fromHex("07D0")) + Record(0, 0xF0, sixteen) + End_Record()
        << atmega << 0 << QString() << qint64(32256);
    QTest::newRow("extended segment address back to 0")
        << Record(2, 0, QByteArray::fromHex("0200")) + Record(0, 0, sixteen) +
               Record(2, 0, QByteArray::fromHex("0000")) + Record(0, 0x10, sixteen) + End_Record()
        << atmega << 0 << QString() << qint64(0x2010);
    QTest::newRow("extended linear address 0 inside flash")
        << Record(4, 0, QByteArray::fromHex("0000")) + Record(0, 0x100, sixteen) + End_Record()
        << atmega << 0 << QString() << qint64(0x110);
    QTest::newRow("no size limit")
        << Record(4, 0, QByteArray::fromHex("0001")) + Record(0, 0, sixteen) + End_Record()
        << qint64(0) << 0 << QString() << qint64(0x10010);
}

void tst_Hex_File_Check::checks_records() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, limit);
    QFETCH(int, line);
    QFETCH(QString, fault);
    QFETCH(qint64, image_end);

    const Hex_File_Check::Result result = Hex_File_Check::Check_Text(text, limit);
    QVERIFY2(result.ok == fault.isEmpty(), qPrintable(result.Describe()));
    QCOMPARE(result.line, line);
    QVERIFY2(result.fault.contains(fault), qPrintable(result.fault));
    // Shown in a log box and on a terminal: nothing a terminal acts on or a string ends at.
    for (const QChar c : result.Describe()) {
        QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, qPrintable(result.Describe()));
    }
    if (result.ok) {
        QCOMPARE(result.image_end, image_end);
    } else if (line > 0) {
        QVERIFY(result.Describe().startsWith(QStringLiteral("line %1: ").arg(line)));
    }
}

void tst_Hex_File_Check::reads_the_file_as_it_is_now() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("relay fw.hex"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Image(QByteArray(700, '\x11')));
    file.close();

    const Hex_File_Check::Result present =
        Hex_File_Check::Check_File(path, Hex_File_Check::ATMEGA328P_APP_FLASH);
    QVERIFY2(present.ok, qPrintable(present.Describe()));
    QCOMPARE(present.data_bytes, 700);

    QVERIFY(QFile::remove(path));
    const Hex_File_Check::Result gone =
        Hex_File_Check::Check_File(path, Hex_File_Check::ATMEGA328P_APP_FLASH);
    QVERIFY(!gone.ok);
    QVERIFY2(gone.fault.startsWith(QStringLiteral("cannot be read")), qPrintable(gone.fault));
}

void tst_Hex_File_Check::refuses_what_is_not_a_file_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    const QString device = QStringLiteral("is a pipe, socket or device, not a file");
    QTest::newRow("named pipe") << "fifo" << device;
    QTest::newRow("/dev/zero") << "/dev/zero" << device;
    QTest::newRow("link to /dev/zero") << "link" << device;
    QTest::newRow("folder") << "folder" << QStringLiteral("is a folder, not a file");
    QTest::newRow("larger than any image")
        << "large" << QStringLiteral("is larger than 16777216 bytes");
}

// Refused without waiting for a writer that never comes or reading a device
// that never ends.
void tst_Hex_File_Check::refuses_what_is_not_a_file() {
    QFETCH(QString, kind);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("fw.hex"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fw.hex")));
    } else if (kind == QLatin1String("large")) {
        // Valid records up front; the rest is a hole in the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Image(QByteArray(64, '\x11')));
        QVERIFY(file.resize(16 * 1024 * 1024 + 1));
    } else {
        path = kind;
    }

    auto check = std::async(std::launch::async, [path] {
        return Hex_File_Check::Check_File(path, Hex_File_Check::ATMEGA328P_APP_FLASH);
    });
    if (check.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Release a reader stuck in the open of the pipe, so that the test can end.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
        check.wait();
        QFAIL("the check waited on the file");
    }
    const Hex_File_Check::Result result = check.get();
    QVERIFY(!result.ok);
    QCOMPARE(result.line, 0);
    QCOMPARE(result.fault, fault);
}

QTEST_APPLESS_MAIN(tst_Hex_File_Check)
#include "tst_uploader_hex_check.moc"
