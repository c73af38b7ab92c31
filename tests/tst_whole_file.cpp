// A file written whole or not at all, on a real disk and under a real file
// size limit: a write that fails, a flush of the buffered rest that fails
// and a temporary file that holds less than was written each fail the file
// with their own reason, the target keeps what it had and no temporary file
// stays behind.

#include "Evaluation/Background_Task.h"
#include "Evaluation/File_Export.h"
#include "Evaluation/Whole_File.h"
#include "File_Size_Limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray KEPT = "written before, to be kept\n";
const QString TARGET = QStringLiteral("target.txt");
const QString SHORT =
    QStringLiteral("not every byte could be written (disk full or file too large)");

QByteArray Read_File(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

// The descriptors this process holds on files in folder: QSaveFile's
// temporary file, named beside the target or, where the system can, one
// without a name (O_TMPFILE) that only its descriptor reaches.
QList<int> Open_In(const QString &folder) {
    QList<int> found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096] = {};
        const QByteArray path = QFile::encodeName(fds.filePath(name));
        const ssize_t length = ::readlink(path.constData(), link, sizeof link - 1);
        if (length > 0 && QFileInfo(QFile::decodeName(QByteArray(link, length))).path() == folder) {
            found << name.toInt();
        }
    }
    return found;
}
} // namespace

class tst_whole_file : public QObject {
    Q_OBJECT
private slots:
    void commit_data();
    void commit();
    void export_written_off_the_calling_thread();
};

void tst_whole_file::commit_data() {
    QTest::addColumn<int>("size");       // bytes given to each Write()
    QTest::addColumn<int>("writes");     // how many
    QTest::addColumn<int>("limit");      // bytes a file may have; 0: any
    QTest::addColumn<bool>("cut");       // the temporary file halved before the commit
    QTest::addColumn<bool>("write_ok");  // what the last Write() answers
    QTest::addColumn<QString>("reason"); // why the commit failed; empty: it succeeds
    const QString too_large = QString::fromLocal8Bit(std::strerror(EFBIG));
    // Within the limit, and uncut: the same steps put the new bytes in place.
    QTest::newRow("whole, within a limit") << 2048 << 1 << 4096 << false << true << QString();
    QTest::newRow("whole, large") << 65536 << 2 << 0 << false << true << QString();
    // More than the buffer's 16 KiB goes to the disk at once and fails there.
    QTest::newRow("failed write") << 65536 << 1 << 4096 << false << false << too_large;
    // The buffer is flushed to make room, and that fails.
    QTest::newRow("failed write, buffered before")
        << 12288 << 2 << 4096 << false << false << too_large;
    // Less than the buffer holds: only the flush at the commit meets the limit.
    QTest::newRow("failed flush") << 8192 << 1 << 4096 << false << true << too_large;
    // Every write and the flush succeeded, yet the file holds less.
    QTest::newRow("short temporary file") << 65536 << 1 << 0 << true << true << SHORT;
}

void tst_whole_file::commit() {
    QFETCH(int, size);
    QFETCH(int, writes);
    QFETCH(int, limit);
    QFETCH(bool, cut);
    QFETCH(bool, write_ok);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(TARGET);
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(KEPT) == KEPT.size());
    }
    const QByteArray bytes(size, 'x');

    Whole_File file(target);
    {
        std::unique_ptr<File_Size_Limit> size_limit;
        if (limit > 0) {
            size_limit = std::make_unique<File_Size_Limit>(limit);
            QVERIFY(size_limit->ok());
        }
        for (int i = 1; i < writes; ++i) {
            QVERIFY(file.Write(bytes));
        }
        QCOMPARE(file.Write(bytes), write_ok);
        if (!write_ok) {
            QCOMPARE(file.Error(), reason);
            QVERIFY(!file.Write(KEPT));
        }
        if (cut) {
            // Cut from outside, through its own descriptor.
            const QList<int> temporary = Open_In(QDir(dir.path()).canonicalPath());
            QCOMPARE(temporary.size(), 1);
            QCOMPARE(::ftruncate(temporary.first(), size * writes / 2), 0);
        }
        QCOMPARE(file.Commit(), reason.isEmpty());
    }
    QCOMPARE(file.Error(), reason);
    QCOMPARE(Read_File(target), reason.isEmpty() ? bytes.repeated(writes) : KEPT);
    QCOMPARE(Entries(dir), QStringList{TARGET});
}

// An export is written on a thread of its own: done never comes from within
// the call, a FIFO is refused without being opened (nothing reads it, so an
// open would wait for ever), and a context gone first gets no done.
void tst_whole_file::export_written_off_the_calling_thread() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QObject context;
    QStringList failures;
    int done = 0;
    const auto tell = [&](const QString &failure) {
        ++done;
        failures << failure;
    };
    const QString target = dir.filePath(TARGET);
    File_Export::Write(&context, target, KEPT, tell);
    QCOMPARE(done, 0);
    QTRY_COMPARE(done, 1);
    QCOMPARE(failures.last(), QString());
    QCOMPARE(Read_File(target), KEPT);

    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    File_Export::Write(&context, fifo, KEPT, tell);
    QTRY_COMPARE_WITH_TIMEOUT(done, 2, 2000);
    QCOMPARE(failures.last(), fifo + QStringLiteral(": not a regular file"));

    auto gone = std::make_unique<QObject>();
    File_Export::Write(gone.get(), dir.filePath(QStringLiteral("late.txt")), KEPT, tell);
    gone.reset();
    QTRY_VERIFY(Background_Tasks::Wait(0));
    QTest::qWait(50);
    QCOMPARE(done, 2);
    QCOMPARE(Read_File(dir.filePath(QStringLiteral("late.txt"))), KEPT);
}

QTEST_GUILESS_MAIN(tst_whole_file)

#include "tst_whole_file.moc"
