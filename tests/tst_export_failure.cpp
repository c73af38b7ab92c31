// The window's export of its log or sweep results to a place that cannot
// take them: one red line that says so, and nothing already there harmed.

#include "File_Size_Limit.h"
#include "Evaluation/Background_Task.h"
#include "tst_main_window_fixture.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace fixture;

namespace {
const QColor RED(255, 0, 0);
const QByteArray KEPT = "written before, to be kept\n";

bool Is_Character_Device(const char *path) {
    struct stat info = {};
    return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

QByteArray Read_File(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<Log_Line> Export_Failures(MainWindow_Form &mw) {
    QList<Log_Line> failures;
    for (const Log_Line &line : Log_Lines(mw)) {
        if (Message(line.text).startsWith("Export failed: ")) {
            failures << line;
        }
    }
    return failures;
}
} // namespace

class tst_export_failure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void red_line_data();
    void red_line();
};

void tst_export_failure::initTestCase() {
    No_Settle_Time();
}

void tst_export_failure::cleanupTestCase() {
    QVERIFY(Is_Character_Device("/dev/full"));
}

void tst_export_failure::red_line_data() {
    QTest::addColumn<QString>("target");   // in the test's folder, unless absolute
    QTest::addColumn<bool>("csv");         // the sweep results' filter chosen
    QTest::addColumn<QString>("existing"); // a file there before, to stay as it was
    QTest::addColumn<int>("limit");        // bytes a file may have while exporting; 0: any
    QTest::newRow("log into a missing folder") << "missing/log.txt" << false << "" << 0;
    QTest::newRow("log onto a folder") << "folder" << false << "folder/inside.txt" << 0;
    QTest::newRow("log under a file") << "notes.txt/log.txt" << false << "notes.txt" << 0;
    QTest::newRow("log to /dev/full") << "/dev/full" << false << "" << 0;
    QTest::newRow("CSV into a missing folder") << "missing/sweep.csv" << false << "" << 0;
    QTest::newRow("CSV under a file") << "notes.txt/sweep.csv" << false << "notes.txt" << 0;
    QTest::newRow("CSV to /dev/full") << "/dev/full" << true << "" << 0;
    // Less than a buffer's worth: only the last flush fails (a full disk).
    QTest::newRow("log past a file size limit") << "kept.txt" << false << "kept.txt" << 20;
    QTest::newRow("CSV past a file size limit") << "kept.csv" << true << "kept.csv" << 40;
}

void tst_export_failure::red_line() {
    QFETCH(QString, target);
    QFETCH(bool, csv);
    QFETCH(QString, existing);
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QString path = target.startsWith('/') ? target : dir.filePath(target);
    if (!existing.isEmpty()) {
        const QString kept = dir.filePath(existing);
        QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(KEPT) == KEPT.size());
    }

    MainWindow_Form mw;
    mw.show();
    FakeBoard board;
    if (target.endsWith(".csv") || csv) {
        // Sweep results to export: a sweep of the board, and the port closed again.
        Connect(mw, board);
        QTest::mouseClick(mw.ui_main->sweep_button, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !mw.Session().Line_Busy(); }, 20000));
        QTest::mouseClick(mw.ui_main->disconnect_button, Qt::LeftButton);
        QTRY_COMPARE(Count_Messages(mw, DISCONNECTED), 1);
    }
    mw.Logbox_Append("-- Activated Verbose Mode --", Qt::darkGreen);
    mw.save_file_name = [&](QString *filter) {
        *filter = csv ? MainWindow_Form::SWEEP_CSV_FILTER : MainWindow_Form::TEXT_FILTER;
        return path;
    };
    {
        std::unique_ptr<File_Size_Limit> size_limit;
        if (limit > 0) {
            size_limit = std::make_unique<File_Size_Limit>(limit);
            QVERIFY(size_limit->ok());
        }
        QTest::mouseClick(mw.ui_main->export_button, Qt::LeftButton);
        // Written off the window's thread, under the limit; the line follows.
        QTRY_VERIFY(Background_Tasks::Wait(0));
        QTRY_VERIFY(!Export_Failures(mw).isEmpty());
    }
    QTest::qWait(50);
    const QList<Log_Line> failures = Export_Failures(mw);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(Message(failures.first().text).startsWith("Export failed: " + path + ": "),
             qPrintable(failures.first().text));
    QCOMPARE(failures.first().colour, RED);

    QVERIFY(Is_Character_Device("/dev/full"));
    if (!existing.isEmpty()) {
        QCOMPARE(Read_File(dir.filePath(existing)), KEPT);
    }
    if (target.startsWith("missing/")) {
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    }
    if (!target.startsWith('/')) {
        // No file or temporary file left beside what was there.
        QStringList before{existing.section('/', 0, 0)};
        before.removeAll(QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    tst_export_failure test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export_failure.moc"
