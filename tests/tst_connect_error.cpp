// Connecting that explains itself: each way an open fails, made for real on a
// pseudo-terminal, gives the connection error followed by a line that names
// the port, the cause and the fix; the port of the last successful connection
// is chosen first when it is present.

#include "Temporary_Home.h"
#include "Terminal_Lock.h"
#include "tst_main_window_fixture.h"

#include "Evaluation/Connect_Error.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace fixture;

namespace {
// Environment of the copy of this program that runs as an unprivileged user:
// the port to connect to and the line that must explain the failure.
const char USER_PORT_ENV[] = "KOLVANE_USER_PORT";
const char USER_CAUSE_ENV[] = "KOLVANE_USER_CAUSE";

// The advice to join the group is only right where the group is dialout;
// elsewhere the line names the device's owner and group.
QString Denied_Line(const QString &path) {
    const QFileInfo device(path);
    if (device.group() == QLatin1String("dialout")) {
        return "you may not open " + path +
               ": run sudo adduser $USER dialout, then log out and in again";
    }
    return QStringLiteral("you may not open %1 (owner %2, group %3): ask its owner or an "
                          "administrator for read and write access")
        .arg(path, device.owner(), device.group());
}

// holder: "program (PID n)" when a lock file names it, empty when nothing does.
QString In_Use_Line(const QString &path, const QString &holder = QString()) {
    if (!holder.isEmpty()) {
        return holder + " is using " + path + ": close it and connect again";
    }
    return "another program is using " + path +
           " (a serial monitor, a terminal, the flashing program): close it and connect again";
}

// What the copy of this program must reach as another user: the program
// itself, and under a sanitizer every file its options name (suppressions).
// Gives the first that user cannot reach, with why it is needed.
QString Out_Of_Reach(const QStringList &as_user) {
    QList<QPair<QString, QString>> needed{
        {QCoreApplication::applicationFilePath(), QStringLiteral("x")}};
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    const bool sanitized = true;
#elif defined(__has_feature)
    const bool sanitized = __has_feature(thread_sanitizer) || __has_feature(address_sanitizer);
#else
    const bool sanitized = false;
#endif
    if (sanitized) {
        for (const char *variable :
             {"TSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            // Options are split by blanks, commas and colons; values may be quoted.
            const QStringList options = qEnvironmentVariable(variable).split(
                QRegularExpression(QStringLiteral("[\\s,:]+")), Qt::SkipEmptyParts);
            for (const QString &option : options) {
                const int equals = option.indexOf(QLatin1Char('='));
                const QString key = option.left(equals);
                if (equals > 0 &&
                    (key == QLatin1String("suppressions") || key == QLatin1String("include"))) {
                    QString file = option.mid(equals + 1);
                    file.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
                    needed.append({QFileInfo(file).absoluteFilePath(), QStringLiteral("r")});
                }
            }
        }
    }
    for (const auto &[path, access] : needed) {
        QProcess probe;
        probe.start(QStringLiteral("setpriv"),
                    as_user + QStringList{QStringLiteral("test"), "-" + access, path});
        if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0) {
            return access == QLatin1String("x") ? path + " (this test program) cannot be run"
                                                : path + " (named in the sanitizer's options) "
                                                         "cannot be read";
        }
    }
    return QString();
}

// The two lines of a failed connect, in red, at the end of the log.
void Check_Failure_Lines(MainWindow_Form &mw, const QString &cause) {
    const QList<Log_Line> lines = Log_Lines(mw);
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.at(lines.size() - 2).text, CONNECT_ERROR);
    QCOMPARE(lines.last().text, cause);
    QCOMPARE(lines.at(lines.size() - 2).colour, QColor(Qt::red));
    QCOMPARE(lines.last().colour, QColor(Qt::red));
}

// Opens path through the port window and clicks Connect.
bool Connect_To(MainWindow_Form &mw, const QString &path) {
    PortWindow_Form *window = Port_Window_With(mw, path);
    if (!window) {
        return false;
    }
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    // The window closes once the open has ended, well or not.
    return QTest::qWaitFor([window] { return !window->isVisible(); }, 5000);
}

// Another process holding a port: this program started again with --hold.
class Port_Holder {
public:
    Port_Holder(const QString &path, const QString &how) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {"--hold", how, path});
    }
    ~Port_Holder() {
        process_.closeWriteChannel(); // the holder ends when its input ends
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // true once the holder says it holds the port.
    qint64 pid() const { return process_.processId(); }
    bool holds() {
        while (process_.waitForReadyRead(10000)) {
            if (process_.readAll().contains("held")) {
                return true;
            }
        }
        return false;
    }

private:
    QProcess process_;
};

// The holder's side: "qt" opens like any Qt program (lock file and exclusive
// open), "tiocexcl" opens the terminal exclusively and nothing more.
int Hold_Port(const QString &how, const QString &path) {
    QSerialPort port(path);
    int fd = -1;
    if (how == QLatin1String("qt")) {
        if (!port.open(QIODevice::ReadWrite)) {
            return 2;
        }
    } else {
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ::ioctl(fd, TIOCEXCL) != 0) {
            return 2;
        }
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return 0;
}
} // namespace

class tst_connect_error : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void no_port_chosen();
    void port_that_does_not_exist();
    void port_held_by_another_program_data();
    void port_held_by_another_program();
    void port_locked_by_a_terminal_program();
    void port_the_user_may_not_open_data();
    void port_the_user_may_not_open();
    void connect_as_user();
    void driver_text_for_anything_else();
    void remembered_port_is_chosen_first();
    void tooltip_names_what_the_system_knows();

private:
    // Runs connect_as_user in a copy of this program as the user nobody.
    void Connect_As_Nobody(const QString &path, const QString &cause);
};

void tst_connect_error::Connect_As_Nobody(const QString &path, const QString &cause) {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        QSKIP("running as root and setpriv (util-linux) is missing to run as another user");
    }
    const QStringList as_nobody{"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    const QString unreachable = Out_Of_Reach(as_nobody);
    if (!unreachable.isEmpty()) {
        QSKIP(qPrintable("user nobody is needed to check this, but for nobody " + unreachable));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(USER_PORT_ENV, path);
    env.insert(USER_CAUSE_ENV, cause);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                as_nobody +
                    QStringList{QCoreApplication::applicationFilePath(), "connect_as_user"});
    QVERIFY(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (output.contains("failed to execute")) {
        QSKIP(qPrintable("the build folder is out of reach of user nobody:\n" + output));
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
    QVERIFY2(output.contains("PASS   : tst_connect_error::connect_as_user()"), qPrintable(output));
}

void tst_connect_error::initTestCase() {
    No_Settle_Time();
}

void tst_connect_error::init() {
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).clear();
}

void tst_connect_error::no_port_chosen() {
    FakeBoard board;
    List_Ports({board.portPath()});
    MainWindow_Form mw;
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    QCOMPARE(window->ui_port->port_combobox->currentText(), QString());
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QTRY_VERIFY(!window->isVisible());
    Check_Failure_Lines(mw, QStringLiteral("no port chosen"));
    // Nothing was opened: the port is still free for the next try.
    QVERIFY(!mw.adp_uart->APP_Close());
}

void tst_connect_error::port_that_does_not_exist() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ttyUSB0"));
    MainWindow_Form mw;
    QVERIFY(Connect_To(mw, path));
    // The path once, and no word of a board that was there before: it may be a typo.
    Check_Failure_Lines(mw, path + ": No such file or directory: check the name, and that the "
                                   "board is plugged in");
}

void tst_connect_error::port_held_by_another_program_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("lock file and exclusive open, as Qt programs do") << "qt";
    QTest::newRow("exclusive open only, as terminal programs may") << "tiocexcl";
}

void tst_connect_error::port_held_by_another_program() {
    QFETCH(QString, how);
    FakeBoard board;
    Port_Holder holder(board.portPath(), how);
    QVERIFY(holder.holds());
    if (how == QLatin1String("tiocexcl")) {
        const int fd = ::open(board.portPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            // A privileged user passes an exclusive open (CAP_SYS_ADMIN):
            // try as nobody, on a terminal that only the exclusive open keeps shut.
            ::close(fd);
            QVERIFY(QFile::setPermissions(board.portPath(), QFileDevice::Permissions(0x6666)));
            Connect_As_Nobody(board.portPath(), In_Use_Line(board.portPath()));
            return;
        }
    }
    // A Qt program leaves a lock file that names it; an exclusive open names nobody.
    const QString holder_name =
        how == QLatin1String("qt")
            ? QStringLiteral("%1 (PID %2)")
                  .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15))
                  .arg(holder.pid())
            : QString();
    MainWindow_Form mw;
    QVERIFY(Connect_To(mw, board.portPath()));
    Check_Failure_Lines(mw, In_Use_Line(board.portPath(), holder_name));
    QCOMPARE(mw.ui_main->version_label->text(), QString("No Device Connected"));
}

// Terminal programs lock a port with a file that holds their PID as text.
// Qt takes such a file for stale, so the line that names the holder is
// checked here on the explanation itself; a lock whose process has ended
// names nobody.
void tst_connect_error::port_locked_by_a_terminal_program() {
    FakeBoard board;
    const QString port = board.portPath();
    Terminal_Lock lock(port);
    if (!lock.Held()) {
        QSKIP("/var/lock is not writable here");
    }
    const Port_Open_Error refused{QSerialPort::PermissionError, QStringLiteral("refused")};
    const std::optional<Connect_Error::Holder> holder = Connect_Error::Lock_Holder(port);
    QVERIFY(holder);
    QCOMPARE(holder->pid, lock.Pid());
    QCOMPARE(holder->program, QStringLiteral("sleep"));
    const QString named = QStringLiteral("sleep (PID %1)").arg(lock.Pid());
    QCOMPARE(Connect_Error::Explain(port, refused), In_Use_Line(port, named));
    // No advice to connect again where the command is simply run again.
    QCOMPARE(Connect_Error::Explain(port, refused, Connect_Error::Reader::Command_Line),
             named + " is using " + port + ": close it first");

    lock.End_Holder();
    QVERIFY(!Connect_Error::Lock_Holder(port));
}

void tst_connect_error::port_the_user_may_not_open_data() {
    QTest::addColumn<int>("rights");    // QFileDevice::Permissions
    QTest::addColumn<QString>("group"); // empty: the terminal's own
    const int read = QFileDevice::ReadOwner | QFileDevice::ReadOther;
    const int write = QFileDevice::WriteOwner | QFileDevice::WriteOther;
    QTest::newRow("no rights") << 0 << QString();
    QTest::newRow("readable, not writable") << read << QString();
    QTest::newRow("writable, not readable") << write << QString();
    QTest::newRow("no rights, group dialout") << 0 << "dialout";
}

void tst_connect_error::port_the_user_may_not_open() {
    QFETCH(int, rights);
    QFETCH(QString, group);
    FakeBoard board;
    if (!group.isEmpty()) {
        const ::group *entry = ::getgrnam(group.toLocal8Bit().constData());
        if (!entry) {
            QSKIP(qPrintable("this system has no group " + group));
        }
        if (::chown(board.portPath().toLocal8Bit().constData(), uid_t(-1), entry->gr_gid) != 0) {
            QSKIP(qPrintable("the terminal cannot be given to group " + group + " here"));
        }
    }
    // The rights are the owner's and everyone else's: the owner is this user,
    // or root with the check run as nobody.
    QVERIFY(QFile::setPermissions(board.portPath(), QFileDevice::Permissions(rights)));
    if (::geteuid() != 0) {
        MainWindow_Form mw;
        QVERIFY(Connect_To(mw, board.portPath()));
        Check_Failure_Lines(mw, Denied_Line(board.portPath()));
        return;
    }
    // Root opens everything: the check runs in a copy of this program as the
    // unprivileged user nobody, on a terminal that only root may open.
    Connect_As_Nobody(board.portPath(), Denied_Line(board.portPath()));
}

void tst_connect_error::connect_as_user() {
    const QString path = qEnvironmentVariable(USER_PORT_ENV);
    if (path.isEmpty()) {
        QSKIP("run by the tests that need an unprivileged user");
    }
    MainWindow_Form mw;
    QVERIFY(Connect_To(mw, path));
    Check_Failure_Lines(mw, qEnvironmentVariable(USER_CAUSE_ENV));
}

void tst_connect_error::driver_text_for_anything_else() {
    // Not a terminal at all: the driver refuses the line settings.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("not-a-terminal"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QSerialPort probe(path);
    QVERIFY(!probe.open(QIODevice::ReadWrite));
    const QString driver_text = probe.errorString();
    QVERIFY(!driver_text.isEmpty());

    MainWindow_Form mw;
    QVERIFY(Connect_To(mw, path));
    Check_Failure_Lines(mw, path + ": " + driver_text);
    QCOMPARE(Connect_Error::Cause_Of(path, {probe.error(), driver_text}),
             Connect_Error::Cause::Other);
}

void tst_connect_error::remembered_port_is_chosen_first() {
    FakeBoard first;
    FakeBoard second;
    {
        MainWindow_Form mw;
        mw.show();
        Connect(mw, second);
        QTest::mouseClick(mw.ui_main->disconnect_button, Qt::LeftButton);
        QTRY_COMPARE(Log_Lines(mw).last().text, DISCONNECTED);
        mw.close();
    }
    // A later run: the remembered port stands ready without opening the list,
    // although another port comes first in it.
    List_Ports({first.portPath(), second.portPath()});
    MainWindow_Form mw;
    mw.show();
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    ComboBoxClass *list = window->ui_port->port_combobox;
    QTRY_COMPARE(list->currentText(), second.portPath());
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    list->hidePopup();
    QVERIFY(list->findText(first.portPath()) < list->findText(second.portPath()));
    QCOMPARE(list->currentText(), second.portPath());
    second.setAutoAnswer(true);
    QTest::mouseClick(window->ui_port->connect_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(mw.ui_main->version_label->text(), QString("FW version 1.2.3"), 5000);
    QTest::mouseClick(mw.ui_main->disconnect_button, Qt::LeftButton);

    // A failed connect leaves the remembered port alone; a port that is gone
    // is not offered: the ports there are are, at once, the first chosen.
    QTemporaryDir folder;
    QVERIFY(Connect_To(mw, folder.filePath("gone")));
    List_Ports({first.portPath()});
    window = Open_Port_Window(mw);
    QVERIFY(window);
    list = window->ui_port->port_combobox;
    QTRY_VERIFY(list->count() > 0);
    QCOMPARE(list->findText(second.portPath()), -1);
    QVERIFY(list->findText(first.portPath()) >= 0);
    QCOMPARE(list->currentIndex(), 0);
    window->close();
    List_Ports({first.portPath(), second.portPath()});
    window = Open_Port_Window(mw);
    QVERIFY(window);
    QTRY_COMPARE(window->ui_port->port_combobox->currentText(), second.portPath());
    window->close();
    mw.close();
}

void tst_connect_error::tooltip_names_what_the_system_knows() {
    FakeBoard board;
    List_Ports({board.portPath()});
    MainWindow_Form mw;
    PortWindow_Form *window = Open_Port_Window(mw);
    QVERIFY(window);
    ComboBoxClass *list = window->ui_port->port_combobox;
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    list->hidePopup();
    const Port_List ports =
        mw.adp_uart->APP_Get_Serial_Settings({QStringLiteral("GET"), QStringLiteral("PORTS")})
            .value<Port_List>();
    QCOMPARE(list->count(), ports.size());
    for (int i = 0; i < ports.size(); ++i) {
        const Port_Descriptor &port = ports.at(i);
        const QString tip = list->itemData(i, Qt::ToolTipRole).toString();
        QVERIFY2(tip.startsWith(port.description), qPrintable(tip));
        QCOMPARE(tip.contains("Manufacturer: " + port.manufacturer), !port.manufacturer.isEmpty());
        QCOMPARE(tip.contains("Serial number: " + port.serial_number),
                 !port.serial_number.isEmpty());
    }
    // A path named by hand: the system knows only that it is an extra port.
    QCOMPARE(list->itemData(list->findText(board.portPath()), Qt::ToolTipRole).toString(),
             QString("Extra port"));
    window->close();
}

int main(int argc, char **argv) {
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return Hold_Port(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The remembered port lives in the settings store: keep it out of the user's own.
    Temporary_Home home;
    QApplication app(argc, argv);
    tst_connect_error test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_connect_error.moc"
