// A termination signal ends the window program whatever is open: the port
// window, the uploader, the export's file dialog or a question. Each goes,
// then the main window takes its way of closing.

#include "Evaluation/Interrupt_Watch.h"
#include "APP/HexUploaderWindow_Form.h"
#include "Temporary_Home.h"
#include "tst_main_window_fixture.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {
// The windows are told apart by their class names; an empty list means every top-level window has
// closed.
QStringList Visible_Windows() {
    QStringList shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            shown << QString::fromLatin1(widget->metaObject()->className());
        }
    }
    return shown;
}
} // namespace

class tst_quit_signal : public QObject {
    Q_OBJECT
private slots:
    void everything_closes_data();
    void everything_closes();
    void program_exits_and_its_journal_goes();
};

void tst_quit_signal::everything_closes_data() {
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("signal_number");
    QTest::newRow("port window, SIGTERM") << "port window" << int(SIGTERM);
    QTest::newRow("uploader, SIGHUP") << "uploader" << int(SIGHUP);
    QTest::newRow("export dialog, SIGTERM") << "export dialog" << int(SIGTERM);
    QTest::newRow("export dialog, SIGINT") << "export dialog" << int(SIGINT);
    QTest::newRow("question over the uploader, SIGTERM") << "question" << int(SIGTERM);
}

void tst_quit_signal::everything_closes() {
    QFETCH(QString, open);
    QFETCH(int, signal_number);
    MainWindow_Form mw;
    mw.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mw));
    Interrupt_Watch interrupts;
    connect(&interrupts, &Interrupt_Watch::interrupted, &mw, &MainWindow_Form::Quit_On_Signal);

    QStringList seen; // the windows shown when the signal came
    // A file dialog or a question runs its own event loop, so the click or call that opens it
    // returns only once it has gone; the signal must therefore be sent from this timer, which runs
    // inside that loop. Every 20 ms it looks for an active modal widget of the named class, or,
    // with a null name, for any visible window. It stops before sending, so the signal is sent
    // once, and it is owned by the main window, so it goes with it.
    const auto signal_when_shown = [&](const char *class_name) {
        QTimer *poll = new QTimer(&mw);
        connect(poll, &QTimer::timeout, poll, [&seen, poll, signal_number, class_name] {
            QWidget *modal = QApplication::activeModalWidget();
            const bool shown =
                class_name ? modal && modal->inherits(class_name) : !Visible_Windows().isEmpty();
            if (shown) {
                poll->stop();
                seen = Visible_Windows();
                ::kill(::getpid(), signal_number);
            }
        });
        poll->start(20);
    };
    // The port window and the uploader are not modal: the click returns with them shown, and the
    // signal can be sent at once.
    if (open == "port window") {
        QTest::mouseClick(mw.ui_main->connect_button, Qt::LeftButton);
        QTRY_VERIFY(Visible_Windows().contains("PortWindow_Form"));
        seen = Visible_Windows();
        ::kill(::getpid(), signal_number);
    } else if (open == "uploader") {
        QTest::mouseClick(mw.ui_main->hex_button, Qt::LeftButton);
        QTRY_VERIFY(Visible_Windows().contains("HexUploaderWindow_Form"));
        seen = Visible_Windows();
        ::kill(::getpid(), signal_number);
    } else if (open == "export dialog") {
        // The real dialog: the click returns once it has gone.
        signal_when_shown("QFileDialog");
        QTest::mouseClick(mw.ui_main->export_button, Qt::LeftButton);
        QVERIFY2(seen.contains("QFileDialog"), qPrintable(seen.join(", ")));
    } else {
        QTest::mouseClick(mw.ui_main->hex_button, Qt::LeftButton);
        QTRY_VERIFY(Visible_Windows().contains("HexUploaderWindow_Form"));
        // A question that waits for its answer inside an event loop of its own.
        signal_when_shown("QMessageBox");
        QMessageBox::question(nullptr, "Kolvane", "Go on?");
        QVERIFY2(seen.contains("QMessageBox") && seen.contains("HexUploaderWindow_Form"),
                 qPrintable(seen.join(", ")));
    }
    // The main window was up when the signal came, so the last check covers it as well.
    QVERIFY(seen.contains("MainWindow_Form"));
    // The signal is handled in the event loop, so the windows close only while QTRY_COMPARE waits.
    QTRY_COMPARE(Visible_Windows(), QStringList());
}

namespace {
// The program's journals in the cache folder.
QFileInfoList Journals(const QString &cache) {
    return QDir(cache + "/Kolvane").entryInfoList({"log-box-*.log"}, QDir::Files);
}

// Waits up to 10 s for the program to start, then up to 20 s, looking every 20 ms, for a journal
// named after its process id. For process 4321 the prefix is "log-box-4321-"; the dash keeps a
// journal of process 43210 from matching. Returns false if either wait runs out.
bool Started_Journal(QProcess &program, const QString &cache) {
    program.start(
        qEnvironmentVariable("KOLVANE_BUILD_DIR", QCoreApplication::applicationDirPath() + "/..") +
            "/kolvane-ppc-control",
        QStringList());
    if (!program.waitForStarted(10000)) {
        return false;
    }
    const QString mine = QStringLiteral("log-box-%1-").arg(program.processId());
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        for (const QFileInfo &journal : Journals(cache)) {
            if (journal.fileName().startsWith(mine)) {
                return true;
            }
        }
        QThread::msleep(20);
    }
    return false;
}
} // namespace

// The program itself: its journal is the user's alone, SIGTERM ends it with
// status 0 at once, and the journal a killed run leaves is gone after the
// next start.
void tst_quit_signal::program_exits_and_its_journal_goes() {
    // HOME and both XDG folders point into a fresh folder, so the cache holds no journal but those
    // of these two runs.
    QTemporaryDir home;
    const QString cache = home.filePath("cache");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CACHE_HOME", cache);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess killed;
    killed.setProcessEnvironment(env);
    QVERIFY(Started_Journal(killed, cache));
    const QFileInfoList left = Journals(cache);
    QCOMPARE(left.size(), 1);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(left.first().filePath()).constData(), &info), 0);
    // The mask keeps only the permission bits: 0600 is read and write for the owner alone, and
    // 0700 for the folder below.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(cache + "/Kolvane").constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    // kill() ends the program without letting it clean up, so its journal is still there
    // afterwards.
    killed.kill();
    QVERIFY(killed.waitForFinished(10000));
    QVERIFY(left.first().exists());

    QProcess program;
    program.setProcessEnvironment(env);
    QVERIFY(Started_Journal(program, cache));
    // The next start removes the killed run's journal, and only its own is left.
    QVERIFY(!QFileInfo::exists(left.first().filePath()));
    QCOMPARE(Journals(cache).size(), 1);
    QElapsedTimer clock;
    clock.start();
    // The clock runs from the signal: the program must be gone within 2 s, with status 0, and with
    // its journal removed.
    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(10000));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(Journals(cache).size(), 0);
}

int main(int argc, char *argv[]) {
    // Made before the application and destroyed after it, so it spans every test.
    Temporary_Home home;
    QApplication app(argc, argv);
    tst_quit_signal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit_signal.moc"
