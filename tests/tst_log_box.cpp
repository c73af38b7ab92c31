// The log box over a real text area: the bound on the lines shown, the
// journal that keeps every line for the export, batching per event-loop
// turn, colours, the user's scroll position, the updatable line and exports
// that fail.

#include "APP/GUI_Lib/TextEdit_Class.h"
#include "APP/Log_Box.h"
#include "File_Size_Limit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {
QString numbered(int n) {
    return QStringLiteral("line %1").arg(n);
}

QStringList numbered_lines(int from, int to) {
    QStringList lines;
    for (int n = from; n < to; ++n) {
        lines << numbered(n);
    }
    return lines;
}

QByteArray read_all(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool write_file(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QColor colour_of(const QTextBlock &block) {
    return block.begin().fragment().charFormat().foreground().color();
}

// Counts the box's word that it keeps the lines in memory, while it lives.
class Memory_Warnings {
public:
    Memory_Warnings() {
        count = 0;
        previous = qInstallMessageHandler(handle);
    }
    ~Memory_Warnings() { qInstallMessageHandler(previous); }
    int seen() const { return count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("Log box:")) &&
            text.endsWith(QLatin1String("kept in memory"))) {
            ++count;
            return;
        }
        previous(type, context, text);
    }
    static inline int count = 0;
    static inline QtMessageHandler previous = nullptr;
};
} // namespace

class tst_log_box : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timestamp_data();
    void timestamp();
    void boundedAndLossless_data();
    void boundedAndLossless();
    void oneEditPerTurn();
    void linesWaitForTheEndOfThePaintHold();
    void paintedAtMostOncePerFrameWhileLinesKeepComing();
    void lastLineWithoutTheJournal();
    void coloursSurviveDroppedLines();
    void scrollPositionKeptWhileLinesDrop();
    void followsTheEndOnlyAtTheEnd();
    void clearEmptiesBoxAndJournal();
    void updatableLine();
    void lowerLimitDropsAtOnce();
    void exportReplacesTheTargetWhole();
    void exportSnapshotIsTheLogOfItsMoment();
    void failingExportLeavesTheTarget_data();
    void failingExportLeavesTheTarget();
    void journalRemovedAtDestruction();
    void destructionInEitherOrder();
    void noJournalFolderKeepsLinesInMemory();
    void journalWriteFailureKeepsLinesInMemory();
    void journalIsPrivate();
    void deadJournalsRemoved();
    void journalBounded_data();
    void journalBounded();
    void exportAfterTheJournalNameWent();

private:
    QTemporaryDir cache;
    QTemporaryDir files;
    std::unique_ptr<TextEditClass> edit;
    std::unique_ptr<Log_Box> box;
    QTextDocument *doc() const { return edit->document(); }
    QStringList shown_lines() const { return doc()->toPlainText().split(QLatin1Char('\n')); }
    void append_numbered(int from, int to);
    // What the end of a turn and of the paint hold do, without waiting for them.
    void turn() {
        box->Flush();
        QCoreApplication::processEvents();
    }
};

void tst_log_box::initTestCase() {
    QVERIFY(cache.isValid());
    QVERIFY(files.isValid());
}

void tst_log_box::init() {
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    edit = std::make_unique<TextEditClass>(nullptr, QStringLiteral("logbox"), QPoint(0, 0),
                                           QSize(400, 200));
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setUndoRedoEnabled(false);
    edit->show();
    QVERIFY(QTest::qWaitForWindowExposed(edit.get()));
    box = std::make_unique<Log_Box>(edit.get());
}

void tst_log_box::cleanup() {
    box.reset();
    edit.reset();
}

void tst_log_box::append_numbered(int from, int to) {
    for (int n = from; n < to; ++n) {
        box->Append(numbered(n), Qt::black);
    }
}

void tst_log_box::timestamp_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("hundredths cut off")
        << QDateTime(QDate(2021, 3, 7), QTime(9, 5, 4, 239)) << "07-Mar-2021 09:05:04.23";
    QTest::newRow("never rounded up")
        << QDateTime(QDate(2021, 12, 31), QTime(23, 59, 59, 999)) << "31-Dec-2021 23:59:59.99";
    QTest::newRow("below a hundredth")
        << QDateTime(QDate(2022, 5, 1), QTime(0, 0, 0, 9)) << "01-May-2022 00:00:00.00";
}

void tst_log_box::timestamp() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    // The month stays English whatever the user's language.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString stamp = Log_Box::Log_Timestamp(time.date(), time.time());
    QLocale::setDefault(saved);
    QCOMPARE(stamp, text);
}

void tst_log_box::boundedAndLossless_data() {
    QTest::addColumn<int>("max_lines");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("per_turn");
    QTest::newRow("below the limit") << 50 << 49 << 1000;
    QTest::newRow("at the limit") << 50 << 50 << 7;
    QTest::newRow("one over") << 50 << 51 << 1000;
    QTest::newRow("far over, one turn") << 50 << 3000 << 3000;
    QTest::newRow("far over, many turns") << 50 << 3000 << 37;
    QTest::newRow("a line at a time") << 3 << 40 << 1;
}

void tst_log_box::boundedAndLossless() {
    QFETCH(int, max_lines);
    QFETCH(int, appended);
    QFETCH(int, per_turn);
    box->Set_Max_Lines(max_lines);
    // Over the limit, the box goes down to a tenth below it.
    int shown = 0;
    for (int from = 0; from < appended; from += per_turn) {
        const int to = std::min(appended, from + per_turn);
        append_numbered(from, to);
        turn();
        shown += to - from;
        if (shown > max_lines) {
            shown = max_lines - max_lines / 10;
        }
        QCOMPARE(doc()->blockCount(), shown);
    }
    QVERIFY(shown <= max_lines);
    QCOMPARE(shown_lines(), numbered_lines(appended - shown, appended));

    const QString all = numbered_lines(0, appended).join(QLatin1Char('\n'));
    QCOMPARE(box->Full_Text(), all);
    QCOMPARE(QString::fromUtf8(read_all(box->Journal_Path())), all);
    const QString target = files.filePath(QStringLiteral("export.txt"));
    QString error;
    QVERIFY2(box->Export_To(target, &error), qPrintable(error));
    QCOMPARE(QString::fromUtf8(read_all(target)), all);
}

void tst_log_box::oneEditPerTurn() {
    QSignalSpy edits(doc(), &QTextDocument::contentsChanged);
    append_numbered(0, 500);
    // Nothing is inserted before the event loop turns.
    QVERIFY(doc()->isEmpty());
    QCOMPARE(box->Full_Text(), numbered_lines(0, 500).join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    QCOMPARE(edits.count(), 1);
    QCOMPARE(shown_lines(), numbered_lines(0, 500));
    // Going over the limit takes one more edit for the oldest lines.
    box->Set_Max_Lines(400);
    append_numbered(500, 600);
    turn();
    QCOMPARE(edits.count(), 3);
    QCOMPARE(shown_lines(), numbered_lines(240, 600));
}

void tst_log_box::linesWaitForTheEndOfThePaintHold() {
    QSignalSpy edits(doc(), &QTextDocument::contentsChanged);
    append_numbered(0, 3);
    QCoreApplication::processEvents();
    QElapsedTimer held;
    held.start();
    QCOMPARE(shown_lines(), numbered_lines(0, 3));
    // Then held for a frame: what comes meanwhile waits for the hold's end,
    // and goes in as one edit however many turns it took.
    for (int n = 3; n < 9; ++n) {
        box->Append(numbered(n), Qt::black);
        QCoreApplication::processEvents();
    }
    // Unless this machine was too busy to turn the loop six times within the hold.
    const bool within_hold = held.elapsed() < box->Frame_Ms();
    if (within_hold) {
        QCOMPARE(shown_lines(), numbered_lines(0, 3));
    }
    QTRY_COMPARE(shown_lines(), numbered_lines(0, 9));
    if (within_hold) {
        QCOMPARE(edits.count(), 2);
    }
    QTest::qWait(3 * box->Frame_Ms());
    // After a quiet spell the next line goes in on the next turn.
    box->Append(numbered(9), Qt::black);
    QCoreApplication::processEvents();
    QCOMPARE(shown_lines(), numbered_lines(0, 10));
}

// Lines that keep coming are painted while they come, at most once per
// frame of the screen, and the last of them is painted at the end.
void tst_log_box::paintedAtMostOncePerFrameWhileLinesKeepComing() {
    struct Paint_Count : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } count;
    edit->viewport()->installEventFilter(&count);
    QElapsedTimer stream;
    stream.start();
    int n = 0;
    while (stream.elapsed() < 300) {
        box->Append(numbered(n++), Qt::black);
        QTest::qWait(2);
    }
    const qint64 streamed_ms = stream.elapsed();
    const int painted_while_streaming = count.paints;
    QVERIFY2(painted_while_streaming >= 3, qPrintable(QString::number(painted_while_streaming)));
    QVERIFY2(painted_while_streaming <= streamed_ms / box->Frame_Ms() + 2,
             qPrintable(QStringLiteral("%1 paints in %2 ms, a frame being %3 ms")
                            .arg(painted_while_streaming)
                            .arg(streamed_ms)
                            .arg(box->Frame_Ms())));
    QTRY_COMPARE(shown_lines(), numbered_lines(0, n));
    // A last line after the stream is painted too, however the frames fell.
    const int painted_before_last = count.paints;
    box->Append(numbered(n++), Qt::black);
    QTRY_COMPARE(shown_lines(), numbered_lines(0, n));
    QTRY_VERIFY(count.paints > painted_before_last);
    edit->viewport()->removeEventFilter(&count);
}

// The last line as the export would end, without reading the journal back:
// its file may be gone and it still answers.
void tst_log_box::lastLineWithoutTheJournal() {
    QCOMPARE(box->Last_Line(), QString());
    box->Append(QStringLiteral("first"), Qt::black);
    box->Append(QStringLiteral("two\nlines"), Qt::red);
    QVERIFY(QFile::remove(box->Journal_Path()));
    QCOMPARE(box->Last_Line(), QStringLiteral("lines"));
    const int bar = box->Append_Updatable(QStringLiteral("writing 10 %"), Qt::darkYellow);
    QVERIFY(box->Update_Line(bar, QStringLiteral("writing 90 %"), Qt::darkYellow));
    QCOMPARE(box->Last_Line(), QStringLiteral("writing 90 %"));
    box->Append_Timestamped(QStringLiteral("done"));
    QVERIFY(box->Last_Line().endsWith(QStringLiteral(" | done")));
    box->Clear();
    QCOMPARE(box->Last_Line(), QString());
}

void tst_log_box::coloursSurviveDroppedLines() {
    const QList<QColor> colours = {Qt::red, Qt::darkGreen, Qt::gray, Qt::darkYellow, Qt::black};
    box->Set_Max_Lines(7);
    for (int n = 0; n < 40; ++n) {
        box->Append(numbered(n), colours.at(n % colours.size()));
        if (n % 3 == 0) {
            turn();
        }
    }
    box->Append_Timestamped(QStringLiteral("Sweep Done!"));
    turn();
    QCOMPARE(doc()->blockCount(), 7);
    QTextBlock block = doc()->begin();
    for (int n = 34; n < 40; ++n, block = block.next()) {
        QCOMPARE(block.text(), numbered(n));
        QCOMPARE(colour_of(block), colours.at(n % colours.size()));
    }
    QVERIFY(block.text().endsWith(QLatin1String(" | Sweep Done!")));
    QCOMPARE(colour_of(block), QColor(Qt::gray));
    // The colour goes back to black for whatever comes next.
    QCOMPARE(edit->textColor(), QColor(Qt::black));
}

void tst_log_box::scrollPositionKeptWhileLinesDrop() {
    box->Set_Max_Lines(200);
    append_numbered(0, 200);
    turn();
    QScrollBar *bar = edit->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // The user scrolls up to the middle.
    bar->setValue(bar->maximum() / 2);
    const QString top = edit->cursorForPosition(QPoint(0, 0)).block().text();
    const int top_number = top.mid(5).toInt();
    QVERIFY2(top_number > 70 && top_number < 150, qPrintable(top));
    int next = 200;
    int shown = 200;
    for (int round = 0; round < 4; ++round) {
        append_numbered(next, next + 10);
        next += 10;
        turn();
        shown = shown + 10 > 200 ? 180 : shown + 10;
        QCOMPARE(doc()->blockCount(), shown);
        QCOMPARE(doc()->begin().text(), numbered(next - shown));
        QCOMPARE(edit->cursorForPosition(QPoint(0, 0)).block().text(), top);
        QVERIFY(bar->value() < bar->maximum());
    }
    // Once that line has left the box, the oldest one shown is at the top.
    append_numbered(next, next + top_number + 10);
    turn();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(edit->cursorForPosition(QPoint(0, 0)).block().text(), doc()->begin().text());
}

void tst_log_box::followsTheEndOnlyAtTheEnd() {
    box->Set_Max_Lines(100);
    QScrollBar *bar = edit->verticalScrollBar();
    for (int round = 0; round < 5; ++round) {
        append_numbered(round * 60, round * 60 + 60);
        turn();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);
    }
    // A user at the very top stays there while lines come and go.
    bar->setValue(0);
    append_numbered(300, 330);
    turn();
    QCOMPARE(bar->value(), 0);
    // Back at the end, the view follows again.
    bar->setValue(bar->maximum());
    append_numbered(330, 400);
    turn();
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(edit->cursorForPosition(QPoint(0, edit->viewport()->height() - 8)).block().text(),
             numbered(399));
}

void tst_log_box::clearEmptiesBoxAndJournal() {
    box->Set_Max_Lines(20);
    append_numbered(0, 100);
    turn();
    append_numbered(100, 110); // still waiting for the next turn
    const QString journal = box->Journal_Path();
    QVERIFY(QFileInfo(journal).size() > 0);

    box->Clear();
    QCOMPARE(box->Full_Text(), QString());
    turn();
    QVERIFY(doc()->isEmpty());
    QCOMPARE(QFileInfo(journal).size(), qint64(0));

    box->Append(QStringLiteral("fresh"), Qt::darkGreen);
    box->Append(QStringLiteral("second"), Qt::red);
    turn();
    QCOMPARE(shown_lines(), (QStringList{"fresh", "second"}));
    QCOMPARE(box->Full_Text(), QStringLiteral("fresh\nsecond"));
    QCOMPARE(read_all(journal), QByteArray("fresh\nsecond"));
}

void tst_log_box::updatableLine() {
    box->Set_Max_Lines(4);
    box->Append(QStringLiteral("avrdude: reading input file"), Qt::darkYellow);
    const int bar = box->Append_Updatable(QStringLiteral("Writing | 0%"), Qt::darkYellow);
    QVERIFY(bar > 0);
    QVERIFY(box->Update_Line(bar, QStringLiteral("Writing | 20%"), Qt::darkYellow));
    turn();
    QCOMPARE(shown_lines(), (QStringList{"avrdude: reading input file", "Writing | 20%"}));
    // Redrawn in place, in its colour, and the export has the text it shows.
    QVERIFY(box->Update_Line(bar, QStringLiteral("Writing | 100%"), Qt::darkGreen));
    turn();
    QCOMPARE(shown_lines(), (QStringList{"avrdude: reading input file", "Writing | 100%"}));
    QCOMPARE(colour_of(doc()->lastBlock()), QColor(Qt::darkGreen));
    QCOMPARE(box->Full_Text(), QStringLiteral("avrdude: reading input file\nWriting | 100%"));

    // A line after it ends it: the journal gets its last text, once.
    box->Append(QStringLiteral("avrdude done."), Qt::darkYellow);
    QVERIFY(!box->Update_Line(bar, QStringLiteral("Writing | 50%"), Qt::darkYellow));
    turn();
    const QString expected =
        QStringLiteral("avrdude: reading input file\nWriting | 100%\navrdude done.");
    QCOMPARE(box->Full_Text(), expected);
    QCOMPARE(QString::fromUtf8(read_all(box->Journal_Path())), expected);

    // A second bar, updated in the turn a line comes after it, while lines drop.
    const int verify = box->Append_Updatable(QStringLiteral("Reading | 0%"), Qt::darkYellow);
    QVERIFY(verify != bar);
    turn();
    QVERIFY(box->Update_Line(verify, QStringLiteral("Reading | 100%"), Qt::darkYellow));
    box->Append(QStringLiteral("one"), Qt::black);
    box->Append(QStringLiteral("two"), Qt::black);
    turn();
    QCOMPARE(shown_lines(), (QStringList{"avrdude done.", "Reading | 100%", "one", "two"}));
    QCOMPARE(box->Full_Text(), expected + QStringLiteral("\nReading | 100%\none\ntwo"));

    // Clear ends it too.
    const int third = box->Append_Updatable(QStringLiteral("x"), Qt::darkYellow);
    box->Clear();
    QVERIFY(!box->Update_Line(third, QStringLiteral("y"), Qt::darkYellow));
    turn();
    QVERIFY(doc()->isEmpty());
    QCOMPARE(box->Full_Text(), QString());
}

void tst_log_box::lowerLimitDropsAtOnce() {
    QCOMPARE(box->Max_Lines(), Log_Box::MAX_LINES);
    append_numbered(0, 30);
    turn();
    QCOMPARE(doc()->blockCount(), 30);
    box->Set_Max_Lines(10);
    turn();
    QCOMPARE(shown_lines(), numbered_lines(21, 30));
    QCOMPARE(box->Full_Text(), numbered_lines(0, 30).join(QLatin1Char('\n')));
}

void tst_log_box::exportReplacesTheTargetWhole() {
    const QString target = files.filePath(QStringLiteral("replaced.txt"));
    QVERIFY(write_file(target, QByteArray(5000, 'x')));
    // A byte-order mark inside a line is the line's own, not a file header.
    box->Append(QStringLiteral("\uFEFFGrüße <b>&amp;</b>"), Qt::red);
    box->Append(QString(), Qt::darkYellow); // an empty line stays a line
    box->Append(QStringLiteral("last"), Qt::black);
    QString error;
    QVERIFY2(box->Export_To(target, &error), qPrintable(error));
    // In the system's encoding, as text files are.
    QCOMPARE(read_all(target), QTextCodec::codecForLocale()->fromUnicode(
                                   QStringLiteral("\uFEFFGrüße <b>&amp;</b>\n\nlast")));
    turn();
    QCOMPARE(doc()->toPlainText(), QStringLiteral("\uFEFFGrüße <b>&amp;</b>\n\nlast"));
    QCOMPARE(box->Full_Text(), doc()->toPlainText());
}

// An export is taken at once and written later on another thread: it is the
// log of the moment it was taken, read through a handle of its own, while the
// box goes on writing its journal and a cleaner removes the journal's name.
void tst_log_box::exportSnapshotIsTheLogOfItsMoment() {
    append_numbered(0, 3000);
    turn();
    const QString then = box->Full_Text();
    QVERIFY(!box->Journal_Path().isEmpty());
    Log_Box::Export_Snapshot snapshot;
    QString reason;
    QVERIFY2(box->Take_Export(&snapshot, &reason), qPrintable(reason));
    QVERIFY(QFile::remove(box->Journal_Path()));
    append_numbered(3000, 6000);
    turn();
    QVERIFY(box->Full_Text().startsWith(then + QLatin1Char('\n')));

    const QString target = files.filePath(QStringLiteral("later.txt"));
    QString error;
    bool written = false;
    std::thread writer([&] { written = Log_Box::Write_Export(snapshot, target, &error); });
    writer.join();
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(QTextCodec::codecForLocale()->toUnicode(read_all(target)), then);
}

void tst_log_box::failingExportLeavesTheTarget_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << "read-only folder";
    QTest::newRow("folder is a file") << "folder is a file";
    QTest::newRow("target is a folder") << "target is a folder";
    QTest::newRow("target is a pipe") << "target is a pipe";
    QTest::newRow("disk full while writing") << "disk full while writing";
    // The last bytes are the ones a file device keeps in its buffer until
    // the commit, which does not say that writing them failed.
    QTest::newRow("disk full at the commit") << "disk full at the commit";
}

void tst_log_box::failingExportLeavesTheTarget() {
    QFETCH(QString, how);
    const QDir folder(files.filePath(how));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QString target = folder.filePath(QStringLiteral("log.txt"));
    const QByteArray before("the earlier export\n");
    QVERIFY(write_file(target, before));
    // Enough text that the writing cannot be held back until the end, or
    // less than a buffer's worth.
    append_numbered(0, how == "disk full at the commit" ? 1000 : 20000);
    turn();
    const qint64 size = box->Full_Text().toLocal8Bit().size();

    std::unique_ptr<File_Size_Limit> limit;
    if (how == "read-only folder") {
        if (geteuid() == 0) {
            QSKIP("folder permissions do not bind root");
        }
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (how == "folder is a file") {
        target = folder.filePath(QStringLiteral("log.txt/inner.txt"));
    } else if (how == "target is a folder") {
        target = folder.path();
    } else if (how == "target is a pipe") {
        target = folder.filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (how == "disk full at the commit") {
        QVERIFY(size < 16 * 1024);
        limit = std::make_unique<File_Size_Limit>(size - 10);
        QVERIFY(limit->ok());
    } else {
        limit = std::make_unique<File_Size_Limit>(64 * 1024);
        QVERIFY(limit->ok());
    }
    QString error;
    const bool exported = box->Export_To(target, &error);
    limit.reset();
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!exported);
    QVERIFY2(error.startsWith(target + QStringLiteral(": ")) && error.size() > target.size() + 2,
             qPrintable(error));
    QCOMPARE(read_all(folder.filePath(QStringLiteral("log.txt"))), before);
    // No half-written copy is left beside it, and a pipe stays a pipe.
    QStringList left = folder.entryList(QDir::Files | QDir::System);
    left.removeOne(QStringLiteral("pipe"));
    QCOMPARE(left, QStringList{QStringLiteral("log.txt")});
    if (how == "target is a pipe") {
        QVERIFY(!QFileInfo(target).isFile());
        QVERIFY(QFileInfo::exists(target));
    }
}

void tst_log_box::journalRemovedAtDestruction() {
    box->Append(QStringLiteral("kept"), Qt::black);
    turn();
    const QString journal = box->Journal_Path();
    QVERIFY(!journal.isEmpty());
    QCOMPARE(QFileInfo(journal).absolutePath(), QDir(cache.path()).filePath("Kolvane"));
    QVERIFY(QFileInfo(journal).fileName().contains(QString::number(getpid())));
    QCOMPARE(read_all(journal), QByteArray("kept"));
    // A second box of the same process has a journal of its own.
    Log_Box other(edit.get());
    QVERIFY(!other.Journal_Path().isEmpty());
    QVERIFY(other.Journal_Path() != journal);
    box.reset();
    QVERIFY(!QFile::exists(journal));
}

void tst_log_box::destructionInEitherOrder() {
    // Gone while the painting is held, with a line waiting: the text area
    // keeps what it shows, and nothing of the box runs later.
    box->Append(QStringLiteral("one"), Qt::black);
    turn();
    box->Append(QStringLiteral("waiting"), Qt::black);
    box.reset();
    QTest::qWait(50);
    QCOMPARE(edit->toPlainText(), QStringLiteral("one"));
    QVERIFY(edit->updatesEnabled());
    // The text area gone first, with lines still waiting.
    box = std::make_unique<Log_Box>(edit.get());
    box->Append(QStringLiteral("two"), Qt::black);
    const QString journal = box->Journal_Path();
    edit.reset();
    QCoreApplication::processEvents();
    QCOMPARE(box->Full_Text(), QStringLiteral("two"));
    box.reset();
    QVERIFY(!QFile::exists(journal));
}

void tst_log_box::noJournalFolderKeepsLinesInMemory() {
    const QString blocker = files.filePath(QStringLiteral("cache-is-a-file"));
    QVERIFY(write_file(blocker, "x"));
    qputenv("XDG_CACHE_HOME", blocker.toLocal8Bit());
    const Memory_Warnings warnings;
    Log_Box memory_box(edit.get());
    QCOMPARE(warnings.seen(), 1);
    QCOMPARE(memory_box.Journal_Path(), QString());
    memory_box.Flush();
    // One red line in the box says so, and is part of the log.
    QCOMPARE(doc()->blockCount(), 1);
    const QString said = doc()->firstBlock().text();
    QVERIFY2(said.startsWith("The log cannot be kept in ") && said.contains("memory"),
             qPrintable(said));
    QCOMPARE(colour_of(doc()->firstBlock()), QColor(Qt::red));
    memory_box.Set_Max_Lines(10);
    for (int n = 0; n < 100; ++n) {
        memory_box.Append(numbered(n), Qt::black);
    }
    turn();
    QCOMPARE(doc()->blockCount(), 9);
    const QString expected = said + '\n' + numbered_lines(0, 100).join(QLatin1Char('\n'));
    QCOMPARE(memory_box.Full_Text(), expected);
    const QString target = files.filePath(QStringLiteral("from-memory.txt"));
    QString error;
    QVERIFY2(memory_box.Export_To(target, &error), qPrintable(error));
    QCOMPARE(QString::fromUtf8(read_all(target)), expected);
}

void tst_log_box::journalWriteFailureKeepsLinesInMemory() {
    box->Set_Max_Lines(10);
    append_numbered(0, 1000);
    turn();
    const QString journal = box->Journal_Path();
    const qint64 written = QFileInfo(journal).size();
    QVERIFY(written > 0);
    const Memory_Warnings warnings;
    {
        // The journal fills up in the middle of a batch.
        File_Size_Limit limit(written + 100);
        QVERIFY(limit.ok());
        append_numbered(1000, 2000);
        turn();
    }
    QCOMPARE(box->Journal_Path(), QString());
    QVERIFY(!QFile::exists(journal));
    append_numbered(2000, 2100);
    turn();
    box->Clear();
    append_numbered(0, 2200);
    turn();
    QCOMPARE(warnings.seen(), 1);
    QCOMPARE(box->Full_Text(), numbered_lines(0, 2200).join(QLatin1Char('\n')));
    QCOMPARE(shown_lines(), numbered_lines(2191, 2200));
}

void tst_log_box::journalIsPrivate() {
    // A folder left open to others by an earlier version is closed again.
    box.reset();
    const QString folder = QDir(cache.path()).filePath("Kolvane");
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther));
    box = std::make_unique<Log_Box>(edit.get());
    box->Append(QStringLiteral("private"), Qt::black);
    turn();
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(box->Journal_Path()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

void tst_log_box::deadJournalsRemoved() {
    box.reset();
    const QDir folder(QDir(cache.path()).filePath("Kolvane"));
    // The id of a process that has ended; the one that runs is this test's parent.
    QProcess done;
    done.start("sh", {"-c", "echo $$"});
    QVERIFY(done.waitForFinished());
    const qint64 gone = done.readAllStandardOutput().trimmed().toLongLong();
    QVERIFY(gone > 0);
    const QString left = folder.filePath(QStringLiteral("log-box-%1-0.log").arg(gone));
    const QString alive = folder.filePath(QStringLiteral("log-box-%1-3.log").arg(getppid()));
    const QString other = folder.filePath(QStringLiteral("notes-%1.log").arg(gone));
    for (const QString &path : {left, alive, other}) {
        QVERIFY(write_file(path, "a session's lines"));
    }
    box = std::make_unique<Log_Box>(edit.get());
    QVERIFY(!QFile::exists(left));
    QVERIFY(QFile::exists(alive));
    QVERIFY(QFile::exists(other));
    QVERIFY(QFile::exists(box->Journal_Path()));
    QFile::remove(alive);
    QFile::remove(other);
}

void tst_log_box::journalBounded_data() {
    QTest::addColumn<bool>("in_memory");
    QTest::newRow("in the cache folder") << false;
    QTest::newRow("in memory") << true;
}

// Past the limit the oldest lines go: the export begins with a line that
// says how many, and every line after it follows on from them.
void tst_log_box::journalBounded() {
    QFETCH(bool, in_memory);
    if (in_memory) {
        const QString blocker = files.filePath(QStringLiteral("cache-is-a-file"));
        QVERIFY(write_file(blocker, "x"));
        qputenv("XDG_CACHE_HOME", blocker.toLocal8Bit());
        const Memory_Warnings warnings;
        box = std::make_unique<Log_Box>(edit.get());
        QCOMPARE(warnings.seen(), 1);
        box->Clear(); // the red line that said so
    }
    const qint64 limit = 4000;
    box->Set_Journal_Limit(limit);
    QCOMPARE(box->Journal_Limit(), limit);
    const int total = 3000; // about 30 000 bytes
    for (int n = 0; n < total; n += 50) {
        append_numbered(n, n + 50);
        turn();
    }
    const QStringList lines = box->Full_Text().split(QLatin1Char('\n'));
    const QRegularExpression said(QStringLiteral("^-- (\\d+) earlier lines dropped: .* --$"));
    const QRegularExpressionMatch match = said.match(lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
    const int dropped = match.captured(1).toInt();
    QVERIFY(dropped > 0);
    QCOMPARE(lines.mid(1), numbered_lines(dropped, total));
    const qint64 kept = lines.mid(1).join(QLatin1Char('\n')).toUtf8().size();
    QVERIFY2(kept <= limit && kept >= limit / 4, qPrintable(QString::number(kept)));
    qint64 on_disk = 0;
    const QDir folder(QDir(cache.path()).filePath("Kolvane"));
    for (const QFileInfo &file : folder.entryInfoList({"log-box-*.log"}, QDir::Files)) {
        on_disk += file.size();
    }
    QVERIFY(on_disk <= limit);
    QCOMPARE(on_disk == 0, in_memory);
    // A Clear starts the count again.
    box->Clear();
    append_numbered(0, 3);
    turn();
    QCOMPARE(box->Full_Text(), numbered_lines(0, 3).join(QLatin1Char('\n')));
}

// A cache cleaner that removes the journal's name takes nothing from the export.
void tst_log_box::exportAfterTheJournalNameWent() {
    append_numbered(0, 500);
    turn();
    QVERIFY(QFile::remove(box->Journal_Path()));
    append_numbered(500, 600);
    turn();
    QCOMPARE(box->Full_Text(), numbered_lines(0, 600).join(QLatin1Char('\n')));
    const QString target = files.filePath(QStringLiteral("after-cleaning.txt"));
    QString error;
    QVERIFY2(box->Export_To(target, &error), qPrintable(error));
    QCOMPARE(QString::fromUtf8(read_all(target)), numbered_lines(0, 600).join(QLatin1Char('\n')));
}

QTEST_MAIN(tst_log_box)
#include "tst_log_box.moc"
