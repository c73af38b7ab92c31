// Frame codec, stream resynchronisation and bounded queues, without a port.

#include "FakeBoard.h"

#include "MW/Frame_Protocol_Parser.h"
#include "MW/Frame_Stream_Reader.h"
#include "PHY/Peripheral/Data_Handler/Queues_Class.h"

#include <QtTest>

#include <thread>

// Registers Parsed_Frame with Qt's meta-type system so it can serve as a column type in the QTest
// data tables of checks_data and resync_data.
Q_DECLARE_METATYPE(Parsed_Frame)

namespace {
// Drops the spaces before decoding, so "FF EF 0F" becomes the three bytes 0xFF, 0xEF, 0x0F; the
// spaces are there only for readability.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Takes the length before the data bytes, matching their order in a frame, and passes them on in
// the order FakeBoard::parsed expects.
Parsed_Frame parsed(std::uint8_t cmd, std::uint8_t len, std::uint8_t d0, std::uint8_t d1) {
    return FakeBoard::parsed(cmd, d0, d1, len);
}

// What the UART channel hands on: the stream cut into tens by count.
QList<QByteArray> tens(const QByteArray &stream) {
    QList<QByteArray> chunks;
    // Only whole tens are cut; a tail of fewer than ten bytes is dropped, so a 25-byte stream
    // gives two chunks and loses its last five bytes.
    for (int i = 0; i + 10 <= stream.size(); i += 10) {
        chunks.append(stream.mid(i, 10));
    }
    return chunks;
}
} // namespace

class tst_link_protocol : public QObject {
    Q_OBJECT
private slots:
    void crcCheckValue();
    void workedFrames_data();
    void workedFrames();
    void crcBytesRoundTrip();
    void checks_data();
    void checks();
    void fieldSetters();
    void resync_data();
    void resync();
    void queueBounds();
    void queueHoldsCopies();
    void queueWaitWakesConsumer();
};

void tst_link_protocol::crcCheckValue() {
    QCOMPARE(Frame_Protocol_Parser::crc16_mcrf4xx("123456789"), std::uint16_t(0x6F91));
    // The eight bytes are the "15 with 0" frame without its CRC, and the expected value is that
    // frame's last two bytes, FB E1.
    QCOMPARE(Frame_Protocol_Parser::crc16_mcrf4xx(hex("FF EF 0F 02 00 00 EF FF")),
             std::uint16_t(0xFBE1));
}

void tst_link_protocol::workedFrames_data() {
    QTest::addColumn<int>("cmd");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("frame");
    // Each frame is the header FF EF, the command, the length 02, two data bytes, the trailer EF
    // FF, then the CRC with its high byte first.
    QTest::newRow("15 with 0") << 15 << 0 << hex("FF EF 0F 02 00 00 EF FF FB E1");
    QTest::newRow("15 with 128") << 15 << 128 << hex("FF EF 0F 02 00 80 EF FF F7 0D");
    QTest::newRow("15 with 255") << 15 << 255 << hex("FF EF 0F 02 00 FF EF FF 3D 12");
    QTest::newRow("80 with 0") << 80 << 0 << hex("FF EF 50 02 00 00 EF FF 86 09");
    QTest::newRow("82 with 0") << 82 << 0 << hex("FF EF 52 02 00 00 EF FF 8E 5F");
    QTest::newRow("84 with 0") << 84 << 0 << hex("FF EF 54 02 00 00 EF FF 96 A5");
}

void tst_link_protocol::workedFrames() {
    QFETCH(int, cmd);
    QFETCH(int, value);
    QFETCH(QByteArray, frame);
    // Both sides go through toHex(' ') so that a failed comparison prints readable bytes rather
    // than raw characters.
    QCOMPARE(Frame_Protocol_Parser::FP_Build_Frame(cmd, 2, 0, value).toHex(' '), frame.toHex(' '));
    const auto crc = Frame_Protocol_Parser::FP_CRC_16bit_to_8_bit(
        Frame_Protocol_Parser::crc16_mcrf4xx_gen(cmd, 2, 0, value));
    // The pair's first member is the CRC's high byte: for 0xFBE1 it is 0xFB, frame byte 8, and the
    // second is 0xE1, frame byte 9.
    QCOMPARE(int(crc.first), int(std::uint8_t(frame.at(8))));
    QCOMPARE(int(crc.second), int(std::uint8_t(frame.at(9))));
}

void tst_link_protocol::crcBytesRoundTrip() {
    const auto pair = Frame_Protocol_Parser::FP_CRC_16bit_to_8_bit(0xFBE1);
    QCOMPARE(pair, std::make_pair(std::uint8_t(0xFB), std::uint8_t(0xE1)));
    QCOMPARE(Frame_Protocol_Parser::FP_CRC_8bit_to_16_bit(pair), std::uint16_t(0xFBE1));
}

void tst_link_protocol::checks_data() {
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("format");
    QTest::addColumn<bool>("crc");
    QTest::addColumn<Parsed_Frame>("expected");
    QTest::newRow("valid") << hex("FF EF 0F 02 00 80 EF FF F7 0D") << true << true
                           << parsed(15, 2, 0, 0x80);
    // Only the two CRC bytes are swapped, so the layout passes the format check and the CRC check
    // alone fails.
    QTest::newRow("crc low byte first")
        << hex("FF EF 0F 02 00 00 EF FF E1 FB") << true << false << Parsed_Frame();
    // The length byte is carried into the parsed frame as it is and does not decide how many data
    // bytes are read: length 0 still yields both data bytes.
    QTest::newRow("length 00 carried") << Frame_Protocol_Parser::FP_Build_Frame(16, 0, 0, 2) << true
                                       << true << parsed(16, 0, 0, 2);
    QTest::newRow("length 05 carried") << Frame_Protocol_Parser::FP_Build_Frame(17, 5, 0x25, 0x45)
                                       << true << true << parsed(17, 5, 0x25, 0x45);
    QTest::newRow("trailer FF FF")
        << hex("FF EF 0F 02 00 00 FF FF FB E1") << false << false << Parsed_Frame();
    QTest::newRow("header EF FF") << hex("EF FF 0F 02 00 00 EF FF FB E1") << false << false
                                  << Parsed_Frame();
    // The markers are checked at fixed positions, so data bytes equal to FF EF neither split nor
    // shift the frame.
    QTest::newRow("FF EF inside data")
        << hex("FF EF 0F 02 00 FF EF FF 3D 12") << true << true << parsed(15, 2, 0, 0xFF);
    // The command byte is not checked against any list, so 0x99 parses like any known code.
    QTest::newRow("code outside catalogue") << Frame_Protocol_Parser::FP_Build_Frame(0x99, 2, 1, 2)
                                            << true << true << parsed(0x99, 2, 1, 2);
}

void tst_link_protocol::checks() {
    QFETCH(QByteArray, chunk);
    QFETCH(bool, format);
    QFETCH(bool, crc);
    QFETCH(Parsed_Frame, expected);
    Frame_Protocol_Parser parser;
    // Setting the elements succeeds for any ten-byte chunk, even one with a bad header; the format
    // is judged separately afterwards.
    QVERIFY(parser.FP_Set_Elements(chunk));
    QCOMPARE(parser.FP_Check_Format(), format);
    // The CRC is compared only for well-formed chunks and the parsed fields only when both checks
    // pass, so the rows that fail carry an empty Parsed_Frame.
    if (format) {
        QCOMPARE(parser.FP_Check_CRC(), crc);
    }
    if (format && crc) {
        QVERIFY(parser.FP_Get_Elements() == expected);
    }
}

void tst_link_protocol::fieldSetters() {
    Frame_Protocol_Parser parser;
    // A fresh parser holds zeroed fields, so its header does not match and the format check fails.
    QCOMPARE(parser.get_fp_cmd(), std::uint8_t(0));
    QVERIFY(!parser.FP_Check_Format());
    parser.set_fp_header1(0xFF);
    parser.set_fp_header2(0xEF);
    parser.set_fp_cmd(80);
    parser.set_fp_len(2);
    parser.set_fp_data(hex("00 00"));
    parser.set_fp_trailer1(0xEF);
    parser.set_fp_trailer2(0xFF);
    parser.set_fp_crc1(0x86);
    parser.set_fp_crc2(0x09);
    QVERIFY(parser.FP_Check_Format());
    QVERIFY(parser.FP_Check_CRC());
    // One byte sets only the first data position and the second becomes zero, so the stored data,
    // and with it the CRC, no longer match.
    parser.set_fp_data(hex("07"));
    QCOMPARE(parser.get_fp_data(), (std::array<std::uint8_t, 2>{7, 0}));
    QVERIFY(!parser.FP_Check_CRC());

    // A chunk of another size leaves the fields as they were.
    QVERIFY(!parser.FP_Set_Elements(hex("FF EF 0F 02 00 00 EF FF FB")));
    // The command set before the rejected call is still 80.
    QCOMPARE(parser.get_fp_cmd(), std::uint8_t(80));
}

void tst_link_protocol::resync_data() {
    const QByteArray a = Frame_Protocol_Parser::FP_Build_Frame(16, 2, 0, 0x02);
    const QByteArray b = Frame_Protocol_Parser::FP_Build_Frame(17, 2, 0x25, 0x45);
    // Frame c carries FF EF as data, so a reader that looked for headers inside a frame would
    // misalign on it.
    const QByteArray c = Frame_Protocol_Parser::FP_Build_Frame(81, 2, 0xFF, 0xEF);
    const QByteArray bad_crc = hex("FF EF 0F 02 00 00 EF FF E1 FB");
    const QList<Parsed_Frame> abc{parsed(16, 2, 0, 2), parsed(17, 2, 0x25, 0x45),
                                  parsed(81, 2, 0xFF, 0xEF)};

    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<Parsed_Frame>>("expected");
    QTest::newRow("aligned") << a + b + c << abc;
    QTest::newRow("aligned, failing chunk dropped") << a + bad_crc + b + c << abc;
    QTest::newRow("garbage before") << hex("01 FF 02") + a + b + c << abc;
    QTest::newRow("garbage between") << a + hex("EF FF EF 00") + b + c << abc;
    // The extra byte after b's length makes b unparseable; a and c must still come through, so the
    // reader finds the next header rather than losing the rest of the stream.
    QTest::newRow("extra byte inside a frame")
        << a + b.left(4) + hex("55") + b.mid(4) + c << QList<Parsed_Frame>{abc[0], abc[2]};
    // b.left(7) + b.mid(8) drops b's second trailer byte, leaving a nine-byte fragment that must
    // be discarded without taking c with it.
    QTest::newRow("lost byte") << a + b.left(7) + b.mid(8) + c
                               << QList<Parsed_Frame>{abc[0], abc[2]};
    // Nine garbage bytes put a's first header byte at the end of the first ten-byte chunk, so the
    // header is split across two chunks.
    QTest::newRow("chunk ending in FF") << hex("12 34 56 78 9A BC DE F0 11") + a + b + c << abc;
    QTest::newRow("only garbage") << QByteArray(40, char(0xFF)) << QList<Parsed_Frame>{};
}

void tst_link_protocol::resync() {
    QFETCH(QByteArray, stream);
    QFETCH(QList<Parsed_Frame>, expected);
    Frame_Protocol_Parser parser;
    Frame_Stream_Reader reader(parser);
    QList<Parsed_Frame> got;
    // Nine zero bytes ensure that tens() keeps the stream's last bytes: "garbage before" has 33
    // bytes, which grows to 42 and yields four chunks that cover all 33.
    for (const QByteArray &chunk : tens(stream + QByteArray(9, '\0'))) {
        got += reader.FS_Feed(chunk);
    }
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        QVERIFY2(got[i] == expected[i], qPrintable(QString("frame %1").arg(i)));
    }
    // After the stream ends, the reader must hold fewer bytes than one frame, so neither leftovers
    // nor padding can add up to a full frame held back.
    QVERIFY(reader.FS_Buffered() < Frame_Protocol_Parser::FP_Frame_Size);
}

void tst_link_protocol::queueBounds() {
    Queues_Class<Response_Record> queue;
    // The class default bound is 12; the UART channel raises its own queue to 30.
    QCOMPARE(queue._get_queues_maxsize(), 12);
    queue._set_queues_maxsize(6);
    QVERIFY(queue._get_queues_status_if_empty());
    for (int i = 0; i < 6; ++i) {
        Response_Record r;
        r.manual_data = i;
        QCOMPARE(queue._set_queues_data(r), 0);
    }
    QVERIFY(queue._get_queues_status_if_full());
    Response_Record seventh;
    seventh.manual_data = 6;
    // Once full, a store is refused with -1 and the size stays at 6; nothing already queued is
    // pushed out.
    QCOMPARE(queue._set_queues_data(seventh), -1);
    QCOMPARE(queue._get_queues_size(), 6);
    // Items come back in the order they were stored: manual_data 0 to 5.
    for (int i = 0; i < 6; ++i) {
        const auto r = queue._get_queues_data();
        QVERIFY(r);
        QCOMPARE(r->manual_data, i);
    }
    QVERIFY(!queue._get_queues_data());
    // On an empty queue a wait of zero returns false at once.
    QVERIFY(!queue._wait_for_data(0));
}

void tst_link_protocol::queueHoldsCopies() {
    Queues_Class<QByteArray> queue;
    QByteArray chunk("0123456789");
    QCOMPARE(queue._set_queues_data(chunk), 0);
    // Changing the caller's array after storing it does not reach the queued value.
    chunk[0] = 'X';
    QCOMPARE(*queue._get_queues_data(), QByteArray("0123456789"));
}

void tst_link_protocol::queueWaitWakesConsumer() {
    Queues_Class<QByteArray> queue;
    // The producer stores from another thread; the wait has to wake when the item arrives, well
    // within its bound of 10000.
    std::thread producer([&queue] { queue._set_queues_data(QByteArray("chunk")); });
    const bool arrived = queue._wait_for_data(10000);
    // The thread is joined before any check, so it is finished whether or not the wait succeeded.
    producer.join();
    QVERIFY(arrived);
    QCOMPARE(*queue._get_queues_data(), QByteArray("chunk"));
}

// The tests need no application object, so none is created.
QTEST_APPLESS_MAIN(tst_link_protocol)
#include "tst_link_protocol.moc"
