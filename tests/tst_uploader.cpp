// The firmware uploader window with the real main window, real settings in a
// temporary home and real flashing programs: stand-ins that print their
// arguments, and avrdude against the board simulator.

#include "APP/HexUploaderWindow_Form.h"
#include "Evaluation/Interrupt_Watch.h"
#include "Hex_Records.h"
#include "MainWindow_Form.h"
#include "Rendered_Text.h"
#include "Slow_Listing.h"
#include "Terminal_Lock.h"
#include "tst_main_window_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Exact colour the tests expect on the flashing program's own output in the log; Log_Text_In
// compares colours for equality, so a shade that differs by one step in the window finds no text
// here.
const QColor DARK_YELLOW(128, 128, 0);
// Exact colour the tests expect on the "Loading Hex File..." line and on the command shown before
// the program runs.
const QColor GRAY(160, 160, 164);
// Environment variable holding extra port paths separated by ':'; init() sets it to the two files
// made in initTestCase, and the tests expect those paths in the port list after the machine's own
// ports.
const QString EXTRA_PORTS = QStringLiteral("KOLVANE_EXTRA_PORTS");
// Set to "1" by the tests that need the program from Tool still running when they look: each then
// waits for QProcess::Running and ends the run by stopping it, closing or destroying the window.
const QString HOLD = QStringLiteral("KOLVANE_FAKE_FLASH_HOLD");
// Exit code the program from Tool should return; every_ending_gets_a_verdict sets it to "0" or "2"
// and expects the verdict line to name that code.
const QString EXIT_CODE = QStringLiteral("KOLVANE_FAKE_FLASH_EXIT");

// Indexes into the target combo box; layout_is_built_as_catalogued checks that its items come in
// this order, so setCurrentIndex(MERROW) picks the second target.
enum Target { ATMEGA = 0, MERROW = 1 };

// Answers the uploader's dialogs from a script and records what was asked.
struct Scripted_Dialogs {
    QStringList answers; // file names the chooser returns, in turn
    bool retry = true;   // what the error box answers
    // One entry per chooser call, holding title, folder and filter in that order;
    // chooser_checks_the_file_name expects the folder to be "." every time.
    QList<QStringList> openings;
    // Text of every error box shown, in order; an empty list means no file name was refused.
    QStringList errors;
    QStringList field_during_error; // cli field's text while an error box shows

    // Call right after the window opens and before any chooser button is clicked. The lambdas
    // capture this, and init() assigns a fresh value to the member rather than creating a new
    // object, so the captured address stays valid for the whole run.
    void Attach(HexUploaderWindow_Form *window) {
        window->Set_Dialogs(
            [this](const QString &title, const QString &folder, const QString &filter) {
                openings.append({title, folder, filter});
                // Hands out the answers one by one; when the list runs out the chooser gets an
                // empty string, which the tests treat as a cancelled chooser.
                return answers.isEmpty() ? QString() : answers.takeFirst();
            },
            [this, window](const QString &text) {
                errors.append(text);
                // Reads the field at the moment the box is shown, so a test can tell whether the
                // window changes the field before or after the user answers.
                field_during_error.append(window->ui_hex->cli_line_edit->text());
                // true answers Retry: chooser_checks_the_file_name then expects one more chooser
                // call per error, e.g. one refusal with Retry gives two openings.
                return retry;
            });
    }
};

// Everything one colour shows in the log, in order; the flashing program's
// output arrives in arbitrary chunks, so paragraphs are joined without a break.
QString Log_Text_In(const QTextEdit *log, const QColor &colour) {
    QString text;
    // Walks every paragraph and, inside it, every run of equal formatting; runs of other colours
    // in the same paragraph are skipped, so a line of mixed colours gives only its matching part.
    // An empty log gives an empty string.
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().foreground().color() == colour) {
                text += it.fragment().text();
            }
        }
    }
    return text;
}

// The stand-in prints every argument in brackets.
QStringList Printed_Arguments(const QString &output) {
    QStringList arguments;
    // Takes the text between each '[' and the next ']'; blanks inside are kept, so a path such as
    // "my firmware/relay v2.hex" comes back as one item.
    const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]*)\\]"));
    for (auto it = bracketed.globalMatch(output); it.hasNext();) {
        arguments << it.next().captured(1);
    }
    return arguments;
}

// True only for an existing regular file; a folder or a missing path gives false. The tests use it
// to build their expectations from whether the default tool paths exist on the machine running
// them.
bool Names_File(const QString &path) {
    return QFileInfo(path).isFile();
}

} // namespace

// Test object run by QTest::qExec: initTestCase runs once, init and cleanup run around every slot,
// and each xxx_data slot feeds rows to the slot of the same name without the suffix.
class tst_Uploader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_is_built_as_catalogued();
    void window_opens_centred_data();
    void window_opens_centred();
    void first_opening_with_nothing_stored_data();
    void first_opening_with_nothing_stored();
    void stored_merrowx_restores_its_choices();
    void stored_path_whose_file_is_gone_is_emptied();
    void switching_target_restores_paths_of_last_closing();
    void port_list_is_rebuilt_when_it_opens();
    void load_waits_for_the_port_list_data();
    void load_waits_for_the_port_list();
    void chooser_checks_the_file_name_data();
    void chooser_checks_the_file_name();
    void cancelling_a_chooser_empties_its_field_data();
    void cancelling_a_chooser_empties_its_field();
    void closing_stores_the_choices_data();
    void closing_stores_the_choices();
    void load_starts_the_flashing_program_data();
    void load_starts_the_flashing_program();
    void load_while_the_program_runs_starts_nothing();
    void every_ending_gets_a_verdict_data();
    void every_ending_gets_a_verdict();
    void hex_file_is_checked_at_load_data();
    void hex_file_is_checked_at_load();
    void stored_program_must_have_the_chooser_name_data();
    void stored_program_must_have_the_chooser_name();
    void flashing_disables_connect_and_upload();
    void stalled_program_is_stopped_with_a_red_line();
    void open_port_disables_upload_before_the_version();
    void closing_while_flashing_asks_first_data();
    void closing_while_flashing_asks_first();
    void destroying_the_window_while_flashing_ends_the_program();
    void termination_signal_stops_the_upload_and_closes_data();
    void termination_signal_stops_the_upload_and_closes();
    void simulator_answers_the_bootloader_before_a_delayed_frame();
    void avrdude_flashes_the_board_simulator();
    void escape_closes_data();
    void escape_closes();
    void tool_tips_are_readable();
    void typed_paths_are_checked_at_load_data();
    void typed_paths_are_checked_at_load();
    void file_dropped_anywhere_is_the_hex_file_data();
    void file_dropped_anywhere_is_the_hex_file();
    void preselects_the_port_last_used_data();
    void preselects_the_port_last_used();
    void port_held_by_another_program_is_refused_data();
    void port_held_by_another_program_is_refused();

private:
    // Returns null both on failure and when uploading is refused; several tests rely on that to
    // check that the upload button is off.
    HexUploaderWindow_Form *Open_Window(bool wait_for_ports = true);
    // Opens the uploader with the stand-in as the MerrowX program and the
    // given hex file, and presses Load.
    void Load_With_Stand_In(const QString &hex);
    // Path of the board simulator, in KOLVANE_BUILD_DIR or else in the folder above the test
    // binary.
    QString Simulator() const;
    // Creates a file under files (parent folders included) and returns its absolute path; an empty
    // content gives a small valid image only when the name ends in ".hex".
    QString Make_File(const QString &relative, const QByteArray &content = QByteArray());
    // Installs, once per name, an executable copy of the test script under files and returns its
    // path.
    QString Tool(const QString &name);
    // Flushes pending log lines first, so text logged in this turn of the event loop is in the
    // returned widget.
    QTextEdit *Log() const;
    // Writes keys into the same settings store the application reads; every value is stored as a
    // string, an empty one included.
    void Store(const QMap<QString, QString> &values);

    // Made current in initTestCase, so relative names (the default hex file, the chooser folder
    // ".") resolve here.
    QTemporaryDir work;  // working folder of the run: "Kolvane.hex" lives here
    // Lives for the whole run: files made by one test are still there in later ones, and Tool
    // reuses its copies across tests.
    QTemporaryDir files; // files the tests choose
    // Rebuilt in init() and destroyed in cleanup(); a test may reset it itself, and cleanup then
    // finds it null.
    std::unique_ptr<MainWindow_Form> main_window;
    Scripted_Dialogs dialogs;
    // Plain files under files/dev, not serial devices; the application only learns of them through
    // EXTRA_PORTS, so they are listed on any machine.
    QString port_a;
    QString port_b;
};

void tst_Uploader::initTestCase() {
    // Never touch the settings of the person running the tests.
    const QString store =
        QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).fileName();
    // Stops the run before any settings are cleared unless the store is under HOME and HOME is
    // under the temporary folder, which main() arranges by pointing HOME at a fresh QTemporaryDir
    // before QApplication exists.
    QVERIFY2(store.startsWith(QDir::homePath()) && QDir::homePath().startsWith(QDir::tempPath()),
             qPrintable(store));
    QVERIFY(work.isValid() && files.isValid());
    // Later tests create and remove the default hex file by a relative name, which only works
    // while this folder stays current.
    QVERIFY(QDir::setCurrent(work.path()));
    // Made once for the run; init() only points EXTRA_PORTS at them again.
    port_a = Make_File(QStringLiteral("dev/ttyFAKE0"));
    port_b = Make_File(QStringLiteral("dev/ttyFAKE1"));
}

void tst_Uploader::init() {
    // Every test starts with an empty store; tests that need stored choices write them with Store
    // before opening the window.
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).clear();
    // first_opening_with_nothing_stored may leave the default hex file here, which would otherwise
    // fill the hex field in later tests.
    QFile::remove(QStringLiteral("Kolvane.hex"));
    // Restored in every test because port_list_is_rebuilt_when_it_opens and
    // avrdude_flashes_the_board_simulator change it.
    qputenv(qPrintable(EXTRA_PORTS), (port_a + ':' + port_b).toLocal8Bit());
    qunsetenv(qPrintable(HOLD));
    qunsetenv(qPrintable(EXIT_CODE));
    // Drops answers and records of the previous test and sets retry back to true.
    dialogs = Scripted_Dialogs();
    // Each test gets its own main window; it is shown because the upload button must be clickable
    // for Open_Window.
    main_window = std::make_unique<MainWindow_Form>();
    main_window->show();
}

void tst_Uploader::cleanup() {
    if (main_window) {
        // Ends any program a test left running (the HOLD tests), so no process outlives the window
        // it reports to.
        main_window->flash_job->Stop_And_Wait();
    }
    main_window.reset();
}

// Opens the uploader as the user does, through the main window's upload button,
// and waits until its ports are listed (the extra ones at least) unless told
// not to; none when the main window offers no such button, it opens nothing
// or its ports never come.
HexUploaderWindow_Form *tst_Uploader::Open_Window(bool wait_for_ports) {
    // A missing or disabled upload button gives null without clicking; tests use that null to
    // check that uploading is refused while flashing or while a port is open.
    auto *upload = main_window->findChild<QPushButton *>(QStringLiteral("Hex_Uploader_Button"));
    if (upload == nullptr || !upload->isEnabled()) {
        return nullptr;
    }
    // The click is expected to show the window before it returns; the scan below only looks once
    // and does not wait.
    upload->click();
    HexUploaderWindow_Form *opened = nullptr;
    // Takes the last visible uploader window among the top-level widgets; a hidden one left from a
    // refused Load is not picked.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *w = qobject_cast<HexUploaderWindow_Form *>(top); w != nullptr && w->isVisible()) {
            opened = w;
        }
    }
    if (opened == nullptr) {
        return nullptr;
    }
    // Attached before the ports are awaited, so no chooser of the window can open a real dialog.
    dialogs.Attach(opened);
    const ComboBoxClass *ports = opened->ui_hex->port_combobox;
    // Waits up to 5 s for at least one entry; a count of one is enough, so the list may still be
    // growing when this returns. load_waits_for_the_port_list passes false to see the window
    // before its list arrives.
    if (wait_for_ports && !QTest::qWaitFor([ports] { return ports->count() > 0; }, 5000)) {
        return nullptr;
    }
    return opened;
}

// A hex file without given content holds a small valid image.
QString tst_Uploader::Make_File(const QString &relative, const QByteArray &given) {
    // relative is taken under files, so "dev/ttyFAKE0" becomes a file in files/dev.
    const QString path = files.filePath(relative);
    // Only an empty content with a ".hex" name is replaced by the image of 40 equal bytes;
    // Make_File("a/avrdude") gives an empty file, Make_File("v.hex") a loadable one, and an
    // explicit content is written as given.
    const QByteArray content = given.isEmpty() && relative.endsWith(QLatin1String(".hex"))
                                   ? hex_records::Image(QByteArray(40, '\x33'))
                                   : given;
    // Creates nested folders such as "fw dir" or "release 1" before the file is opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure too, and qFatal ends the whole run rather than one test.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A copy of the stand-in flashing program under the given name.
QString tst_Uploader::Tool(const QString &name) {
    // The compiler may have been handed a relative source path, which no
    // longer leads anywhere once the test has changed its working folder.
    const QString from_source =
        QDir(qEnvironmentVariable("KOLVANE_SOURCE_DIR")).filePath("tests/support/fake_wfsfp.sh");
    // Falls back to QFINDTESTDATA when the source folder from the environment holds no script.
    const QString source =
        QFileInfo::exists(from_source) ? from_source : QFINDTESTDATA("support/fake_wfsfp.sh");
    // Every copy goes into a folder whose name holds a blank, so every program path handed to the
    // window from here contains one.
    const QString path = files.filePath(QStringLiteral("flash tools/") + name);
    QDir().mkpath(QFileInfo(path).path());
    // An existing copy is kept and its path returned, so repeated calls with one name give the
    // same file; typed_paths_are_checked_at_load compares a typed path against that path.
    if (!QFileInfo::exists(path) &&
        (!QFile::copy(source, path) ||
         !QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner))) {
        qFatal("cannot install %s", qPrintable(path));
    }
    return path;
}

QTextEdit *tst_Uploader::Log() const {
    main_window->Log().Flush(); // lines of this turn are inserted on the next one
    // Looked up by object name on every call, so it finds the log widget of the current main
    // window.
    return main_window->findChild<QTextEdit *>(QStringLiteral("LogBox_TextEdit"));
}

void tst_Uploader::Store(const QMap<QString, QString> &values) {
    // QSettings writes when this object goes out of scope, so the values are in the store before
    // the window is opened on the next line of the caller.
    QSettings settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
    for (auto it = values.begin(); it != values.end(); ++it) {
        settings.setValue(it.key(), it.value());
    }
}

void tst_Uploader::layout_is_built_as_catalogued() {
    // Builds only the generated layout on a bare widget, without the form's logic, so nothing is
    // filled from settings or port lists.
    WidgetClass host;
    UI_HexUploaderWindow ui;
    ui.setup_ui(&host);

    QCOMPARE(host.objectName(), QStringLiteral("HexUploaderWindow"));
    QCOMPARE(host.windowTitle(), QStringLiteral("Load Hex File"));
    QCOMPARE(host.minimumSize(), QSize(620, 380));
    QCOMPARE(host.maximumSize(), QSize(620, 380));
    QCOMPARE(host.windowModality(), Qt::ApplicationModal);
    const Qt::WindowFlags flags = host.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    // Neither minimise nor maximise may be offered; the fixed size above leaves only the close
    // button.
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(ui.hex_frame->geometry(), QRect(0, 0, 620, 380));

    struct Expected {
        QString name;
        QString kind;
        QRect geometry;
    };
    // Compared index by index with the frame's direct children, so this list must follow the order
    // in which setup_ui creates the widgets.
    const QList<Expected> expected = {
        {"Target_Label", "LabelClass", {20, 20, 170, 25}},
        {"Port_Label", "LabelClass", {225, 20, 170, 25}},
        {"Baud_Rate_Label", "LabelClass", {430, 20, 170, 25}},
        {"CLI_Label", "LabelClass", {20, 100, 200, 25}},
        {"Conf_Label", "LabelClass", {20, 180, 170, 25}},
        {"Hex_Label", "LabelClass", {20, 260, 170, 25}},
        {"Target_Combobox", "ComboBoxClass", {20, 50, 170, 25}},
        {"Port_Combobox", "ComboBoxClass", {225, 50, 170, 25}},
        {"Baud_Rate_Combobox", "ComboBoxClass", {430, 50, 170, 25}},
        {"CLI_LineEdit", "LineEditClass", {20, 130, 540, 25}},
        {"CLI_Button", "ButtonClass", {570, 130, 30, 25}},
        {"Conf_LineEdit", "LineEditClass", {20, 210, 540, 25}},
        {"Conf_Button", "ButtonClass", {570, 210, 30, 25}},
        {"Hex_LineEdit", "LineEditClass", {20, 290, 540, 25}},
        {"HEX_H_Button", "ButtonClass", {570, 290, 30, 25}},
        {"Load_Button", "ButtonClass", {235, 330, 150, 35}},
    };
    // Direct children only: widgets made inside the combo boxes or line edits are not counted.
    const QList<QWidget *> created =
        ui.hex_frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(created.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(created[i]->objectName(), expected[i].name);
        QCOMPARE(QString(created[i]->metaObject()->className()), expected[i].kind);
        QCOMPARE(created[i]->geometry(), expected[i].geometry);
    }

    const QList<QLabel *> labels = {ui.target_label, ui.port_label, ui.baud_label,
                                    ui.cli_label,    ui.conf_label, ui.hex_label};
    QStringList texts;
    for (QLabel *label : labels) {
        texts << label->text();
        QCOMPARE(label->font().pixelSize(), 14);
        // Qt 5 font weights: 75 is bold, 50 (checked below) is normal.
        QCOMPARE(label->font().weight(), 75);
        QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignLeft));
    }
    QCOMPARE(texts, QStringList({"Target :", "Port :", "Baud Rate :", "Downloader/Uploader Path :",
                                 "Config File Path :", "Hex File to Load :"}));

    // Lists a combo box's item texts in order.
    auto items = [](const QComboBox *box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i) {
            list << box->itemText(i);
        }
        return list;
    };
    QCOMPARE(items(ui.target_combobox), QStringList({"ATmega328P", "MerrowX"}));
    QCOMPARE(ui.target_combobox->currentText(), QStringLiteral("ATmega328P"));
    QCOMPARE(items(ui.baud_rate_combobox),
             QStringList({"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    QCOMPARE(ui.baud_rate_combobox->currentText(), QStringLiteral("115200"));
    // The port list starts empty; the opened form is what fills it.
    QCOMPARE(ui.port_combobox->count(), 0);
    for (const QComboBox *box : {ui.target_combobox, ui.port_combobox, ui.baud_rate_combobox}) {
        QVERIFY(!box->isEditable());
        QCOMPARE(box->font().pixelSize(), 14);
        QCOMPARE(box->font().weight(), 50);
    }

    // The placeholders show the default paths: those of avrdude and its configuration, and the
    // default hex file name.
    const QStringList placeholders = {Flash_Tools::AVRDUDE_PATH, Flash_Tools::AVRDUDE_CONF_PATH,
                                      QStringLiteral("Kolvane.hex")};
    const QList<QLineEdit *> fields = {ui.cli_line_edit, ui.conf_line_edit, ui.hex_line_edit};
    for (int i = 0; i < fields.size(); ++i) {
        // Read-only as laid out; typed_paths_are_checked_at_load expects the opened form's cli and
        // hex fields to be editable, so the form changes this after setup_ui.
        QVERIFY(fields[i]->isReadOnly());
        QVERIFY(fields[i]->text().isEmpty());
        QCOMPARE(fields[i]->placeholderText(), placeholders[i]);
        QCOMPARE(fields[i]->font().weight(), 50);
    }
    for (const QPushButton *browse : {ui.cli_button, ui.conf_button, ui.hex_button}) {
        QCOMPARE(browse->text(), QStringLiteral("..."));
        QVERIFY(browse->isEnabled());
    }
    QCOMPARE(ui.cli_button->toolTip(), QStringLiteral("Browse hex loader app"));
    QCOMPARE(ui.conf_button->toolTip(), QStringLiteral("Browse config file"));
    QCOMPARE(ui.hex_button->toolTip(), QStringLiteral("Browse hex file"));
    QCOMPARE(ui.load_button->text(), QStringLiteral("Load"));
    QCOMPARE(ui.load_button->toolTip(), QStringLiteral("Load Hex File"));
    QCOMPARE(ui.load_button->font().pixelSize(), 15);
    QCOMPARE(ui.load_button->font().weight(), 75);
    // Load starts disabled; the form enables it only once the fields it needs hold text.
    QVERIFY(!ui.load_button->isEnabled());
}

void tst_Uploader::window_opens_centred_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QPoint>("corner");
    // x is (width − 620) / 2 and y is (height − 380) / 2 − 10: here 1300 / 2 = 650 and 660 / 2 −
    // 10 = 320.
    QTest::newRow("1920 by 1040") << QSize(1920, 1040) << QPoint(650, 320);
    // Halves are truncated: 745 / 2 gives 372, and 387 / 2 gives 193, minus 10 is 183.
    QTest::newRow("odd sizes truncate") << QSize(1365, 767) << QPoint(372, 183);
    // Truncation goes toward zero below zero too: −19 / 2 gives −9, and −79 / 2 gives −39, minus
    // 10 is −49.
    QTest::newRow("negative halves truncate toward zero") << QSize(601, 301) << QPoint(-9, -49);
}

void tst_Uploader::window_opens_centred() {
    QFETCH(QSize, available);
    QFETCH(QPoint, corner);
    QCOMPARE(UI_HexUploaderWindow::Window_Position(available), corner);
}

void tst_Uploader::first_opening_with_nothing_stored_data() {
    QTest::addColumn<bool>("hex_present");
    QTest::newRow("Kolvane.hex in the working folder") << true;
    QTest::newRow("no Kolvane.hex") << false;
}

void tst_Uploader::first_opening_with_nothing_stored() {
    QFETCH(bool, hex_present);
    if (hex_present) {
        // An empty file in the working folder is enough: the field is expected to show the bare
        // relative name, not a full path.
        QFile hex(QStringLiteral("Kolvane.hex"));
        QVERIFY(hex.open(QIODevice::WriteOnly));
    }
    const HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;

    QCOMPARE(ui.target_combobox->currentText(), QStringLiteral("ATmega328P"));
    QCOMPARE(ui.baud_rate_combobox->currentText(), QStringLiteral("115200"));
    // The machine's own ports come first; the extra ones follow, described.
    QCOMPARE(ui.port_combobox->currentIndex(), 0);
    const int a = ui.port_combobox->findText(port_a);
    QVERIFY(a >= 0);
    // The extra ports keep the order of EXTRA_PORTS, port_b directly after port_a.
    QCOMPARE(ui.port_combobox->itemText(a + 1), port_b);
    QCOMPARE(ui.port_combobox->itemData(a, Qt::ToolTipRole).toString(),
             QStringLiteral("Extra port"));

    // The expected text depends on the machine: the default path is shown only if a file exists
    // there.
    const QString cli = Names_File(Flash_Tools::AVRDUDE_PATH) ? Flash_Tools::AVRDUDE_PATH : "";
    const QString conf =
        Names_File(Flash_Tools::AVRDUDE_CONF_PATH) ? Flash_Tools::AVRDUDE_CONF_PATH : "";
    QCOMPARE(ui.cli_line_edit->text(), cli);
    QCOMPARE(ui.conf_line_edit->text(), conf);
    QCOMPARE(ui.hex_line_edit->text(), hex_present ? QStringLiteral("Kolvane.hex") : QString());
    QVERIFY(ui.conf_line_edit->isEnabled());
    // Load is on only when the program, configuration and hex fields all hold text.
    QCOMPARE(ui.load_button->isEnabled(), !cli.isEmpty() && !conf.isEmpty() && hex_present);
    // Nothing is written before the window closes.
    QVERIFY(QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).allKeys().isEmpty());
}

void tst_Uploader::stored_merrowx_restores_its_choices() {
    const QString wfsfp = Tool(QStringLiteral("wfsfp"));
    const QString hex = Make_File(QStringLiteral("fw/relay.hex"));
    // Paths for both targets are stored; the window must pick merrow_cli for the stored target and
    // ignore the avrdude keys.
    Store({{"target", "MerrowX"},
           {"port", port_b},
           {"baud_rate", "9600"},
           {"arduino_cli", Tool(QStringLiteral("avrdude"))},
           {"arduino_conf", Make_File(QStringLiteral("avrdude.conf"))},
           {"merrow_cli", wfsfp},
           {"hex_file", hex}});
    const HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;

    QCOMPARE(ui.target_combobox->currentText(), QStringLiteral("MerrowX"));
    QCOMPARE(ui.baud_rate_combobox->currentText(), QStringLiteral("9600"));
    QCOMPARE(ui.port_combobox->currentText(), port_b);
    QCOMPARE(ui.cli_line_edit->text(), wfsfp);
    // The placeholder follows the target: the MERROW default path replaces the avrdude one.
    QCOMPARE(ui.cli_line_edit->placeholderText(), Flash_Tools::MERROW_PATH);
    QVERIFY(!ui.conf_line_edit->isEnabled());
    QVERIFY(!ui.conf_button->isEnabled());
    // The configuration field is emptied and its placeholder cleared while the MERROW target is
    // chosen; avrdude alone takes a configuration file.
    QVERIFY(ui.conf_line_edit->text().isEmpty());
    QVERIFY(ui.conf_line_edit->placeholderText().isEmpty());
    QCOMPARE(ui.hex_line_edit->text(), hex);
    // Load is on without a configuration file for this target.
    QVERIFY(ui.load_button->isEnabled());
}

void tst_Uploader::stored_path_whose_file_is_gone_is_emptied() {
    const QString conf = Make_File(QStringLiteral("kept/avrdude.conf"));
    const QString gone_cli = Tool(QStringLiteral("wfsfp"));
    const QString gone_hex = Make_File(QStringLiteral("gone.hex"));
    // arduino_cli names a path never created; merrow_cli and hex_file name files that are removed
    // below, after storing and before opening.
    Store({{"target", "MerrowX"},
           {"arduino_cli", files.filePath(QStringLiteral("never/avrdude"))},
           {"arduino_conf", conf},
           {"merrow_cli", gone_cli},
           {"hex_file", gone_hex}});
    QVERIFY(QFile::remove(gone_cli) && QFile::remove(gone_hex));

    const HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    // With the stored program gone the field falls back to the default MERROW path, or to empty
    // when no file exists there.
    const QString merrow_default =
        Names_File(Flash_Tools::MERROW_PATH) ? Flash_Tools::MERROW_PATH : QString();
    QCOMPARE(w->ui_hex->cli_line_edit->text(), merrow_default);
    QCOMPARE(w->ui_hex->hex_line_edit->text(), QString());
    QVERIFY(!w->ui_hex->load_button->isEnabled());

    const QSettings settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
    // Opening already rewrites the store: every key whose file is gone becomes an empty string,
    // while the configuration file that exists keeps its key.
    QCOMPARE(settings.value("arduino_cli"), QVariant(QString()));
    QCOMPARE(settings.value("arduino_conf"), QVariant(conf));
    QCOMPARE(settings.value("merrow_cli"), QVariant(QString()));
    QCOMPARE(settings.value("hex_file"), QVariant(QString()));
}

void tst_Uploader::switching_target_restores_paths_of_last_closing() {
    const QString avrdude = Tool(QStringLiteral("avrdude"));
    const QString conf = Make_File(QStringLiteral("stored/avrdude.conf"));
    const QString wfsfp = Tool(QStringLiteral("wfsfp"));
    // The stored paths, not the ones chosen after opening, are what a target switch brings back.
    Store({{"target", "ATmega328P"},
           {"arduino_cli", avrdude},
           {"arduino_conf", conf},
           {"merrow_cli", wfsfp},
           {"hex_file", ""}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;

    // Choices made since opening are not what a switch brings back.
    dialogs.answers = QStringList{Make_File(QStringLiteral("other/avrdude")),
                                  Make_File(QStringLiteral("other/avrdude.conf"))};
    // Consumes the two answers in order: the program chooser takes the first, the configuration
    // chooser the second.
    ui.cli_button->click();
    ui.conf_button->click();
    QCOMPARE(ui.cli_line_edit->text(), files.filePath(QStringLiteral("other/avrdude")));

    ui.target_combobox->setCurrentIndex(MERROW);
    // The MERROW target shows its stored program and empties the configuration field.
    QCOMPARE(ui.cli_line_edit->text(), wfsfp);
    QVERIFY(ui.conf_line_edit->text().isEmpty());
    QVERIFY(!ui.conf_button->isEnabled());

    ui.target_combobox->setCurrentIndex(ATMEGA);
    // Back on the first target, the stored avrdude path returns although other/avrdude was chosen
    // since opening.
    QCOMPARE(ui.cli_line_edit->text(), avrdude);
    QCOMPARE(ui.conf_line_edit->text(), conf);
    QCOMPARE(ui.cli_line_edit->placeholderText(), Flash_Tools::AVRDUDE_PATH);
    QCOMPARE(ui.conf_line_edit->placeholderText(), Flash_Tools::AVRDUDE_CONF_PATH);
    QVERIFY(ui.conf_line_edit->isEnabled());
    QVERIFY(ui.conf_button->isEnabled());
}

void tst_Uploader::port_list_is_rebuilt_when_it_opens() {
    Store({{"target", "ATmega328P"}, {"port", port_b}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    ComboBoxClass *ports = w->ui_hex->port_combobox;
    // The stored port is chosen when the list first comes.
    QCOMPARE(ports->currentText(), port_b);

    const QString port_c = Make_File(QStringLiteral("dev/ttyFAKE2"));
    // A third port appears only in the environment; the list already shown does not change until
    // its popup opens.
    qputenv(qPrintable(EXTRA_PORTS), (port_a + ':' + port_b + ':' + port_c).toLocal8Bit());
    // Picks port_a just before the rebuild; after it the stored port_b is expected again, not the
    // user's pick.
    ports->setCurrentIndex(ports->findText(port_a));
    ports->showPopup();
    // Waits for the popup view, which is when the list is rebuilt.
    QTRY_VERIFY(ports->view()->isVisible());
    ports->hidePopup();
    QVERIFY(ports->findText(port_c) >= 0);
    // The new port follows port_b, as in EXTRA_PORTS.
    QCOMPARE(ports->findText(port_c), ports->findText(port_b) + 1);
    QCOMPARE(ports->currentText(), port_b);
}

void tst_Uploader::load_waits_for_the_port_list_data() {
    QTest::addColumn<bool>("closed_first");
    QTest::newRow("the list comes: the stored port, Load on") << false;
    QTest::newRow("closed before: the stored port stays") << true;
}

// While the ports are being listed no port is chosen: Load is off until the
// list is in, and the list opens then if it was asked for. A window closed
// meanwhile keeps its list shut and stores no empty port over the one of the
// last upload.
void tst_Uploader::load_waits_for_the_port_list() {
    QFETCH(bool, closed_first);
    // Begun() counts the listings started while this object lives; the test expects one, so
    // opening the popup and clicking Load during the wait start no second listing.
    const Slow_Listing listing(300);
    Store({{"target", "MerrowX"},
           {"merrow_cli", Tool(Flash_Tools::MERROW_NAME)},
           {"hex_file", Make_File(QStringLiteral("listed.hex"))},
           {"port", port_b}});
    // Does not wait for the ports, so the window is seen before its list arrives.
    HexUploaderWindow_Form *w = Open_Window(false);
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    QCOMPARE(ui.port_combobox->count(), 0);
    QVERIFY(!ui.load_button->isEnabled());
    // Asks for the popup and clicks Load while the list is still empty; neither may start
    // anything.
    ui.port_combobox->showPopup();
    QTest::mouseClick(ui.load_button, Qt::LeftButton);
    if (closed_first) {
        // The close is accepted although the listing is still under way.
        QVERIFY(w->close());
    }
    QTRY_VERIFY_WITH_TIMEOUT(ui.port_combobox->count() > 0, 5000);
    QCOMPARE(ui.port_combobox->currentText(), port_b);
    QVERIFY(ui.load_button->isEnabled());
    // The popup asked for earlier opens once the list arrives, but not for a window already
    // closed.
    QCOMPARE(ui.port_combobox->view()->isVisible(), !closed_first);
    QCOMPARE(w->isVisible(), !closed_first);
    QCOMPARE(QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).value("port"),
             QVariant(port_b));
    // The early Load click started no program.
    QVERIFY(main_window->flash_job->Process().program().isEmpty());
    QCOMPARE(listing.Begun(), 1);
    // Closes the popup that opened when the list arrived.
    ui.port_combobox->hidePopup();
}

void tst_Uploader::chooser_checks_the_file_name_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QStringList>("asked"); // title and filter of the chooser
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("field");

    const QString exe_title = QStringLiteral("Select downloader/uploader");
    const QString no_avrdude = QStringLiteral("Invalid Uploader! Download Arduino or AVRDUDE.");
    const QString avrdude_filter = Flash_Tools::Executable_Filter(Flash_Tools::AVRDUDE_NAME);
    // Same letters as the avrdude name in capitals: the name check tells case apart, so this
    // answer is refused.
    const QString capitals = files.filePath(QStringLiteral("AVRDUDE"));
    const QString avrdude = files.filePath(Flash_Tools::AVRDUDE_NAME);

    // First answer refused, Retry reopens the chooser, second answer accepted; two openings, one
    // error.
    QTest::newRow("avrdude in capitals refused, retry, then accepted")
        << int(ATMEGA) << "cli" << QStringList{capitals, avrdude} << true
        << QStringList{exe_title, avrdude_filter} << QStringList{no_avrdude} << avrdude;
    // After a refusal and Retry, a cancelled chooser empties the field, as a first cancellation
    // does.
    QTest::newRow("refused, retry, then cancelled")
        << int(ATMEGA) << "cli" << QStringList{capitals, QString()} << true
        << QStringList{exe_title, avrdude_filter} << QStringList{no_avrdude} << QString();
    // Answering the error box without Retry leaves the field as it was before the click.
    QTest::newRow("refused, box closed without retry")
        << int(ATMEGA) << "cli" << QStringList{capitals} << false
        << QStringList{exe_title, avrdude_filter} << QStringList{no_avrdude} << "before";
    // An avrdude name is refused for the MERROW target, with that target's own error text and
    // filter.
    QTest::newRow("avrdude refused for MerrowX")
        << int(MERROW) << "cli" << QStringList{avrdude, files.filePath(Flash_Tools::MERROW_NAME)}
        << true << QStringList{exe_title, Flash_Tools::Executable_Filter(Flash_Tools::MERROW_NAME)}
        << QStringList{"Invalid Uploader! Download Wrenfield Serial Flash Programmer."}
        << files.filePath(Flash_Tools::MERROW_NAME);
    // The configuration chooser wants exactly the name "avrdude.conf", so a backup copy is
    // refused.
    QTest::newRow("config file of another name refused")
        << int(ATMEGA) << "conf"
        << QStringList{files.filePath("avrdude.conf.bak"), files.filePath("avrdude.conf")} << true
        << QStringList{"Select config file", "Config (*.conf)"}
        << QStringList{"Invalid Config File! Download Arduino or AVRDUDE."}
        << files.filePath("avrdude.conf");
    // The hex chooser takes any name: blanks, capitals and an upper-case extension raise no error.
    QTest::newRow("hex file of any name")
        << int(ATMEGA) << "hex" << QStringList{files.filePath("fw dir/Relay V2.HEX")} << true
        << QStringList{"Select hex file", "Hex (*.hex)"} << QStringList{}
        << files.filePath("fw dir/Relay V2.HEX");
}

void tst_Uploader::chooser_checks_the_file_name() {
    QFETCH(int, target);
    QFETCH(QString, button);
    QFETCH(QStringList, answers);
    QFETCH(bool, retry);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, errors);
    QFETCH(QString, field);

    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    // Set before the click, since the target decides which name and filter the program chooser
    // uses.
    ui.target_combobox->setCurrentIndex(target);
    const QMap<QString, QPair<QPushButton *, QLineEdit *>> choosers = {
        {"cli", {ui.cli_button, ui.cli_line_edit}},
        {"conf", {ui.conf_button, ui.conf_line_edit}},
        {"hex", {ui.hex_button, ui.hex_line_edit}}};
    QLineEdit *edit = choosers[button].second;
    // A known text, so the rows can tell a kept field ("before") from an emptied or refilled one.
    edit->setText(QStringLiteral("before"));
    dialogs.answers = answers;
    dialogs.retry = retry;

    choosers[button].first->click();

    QCOMPARE(edit->text(), field);
    QCOMPARE(dialogs.errors, errors);
    // Every Retry opens the same chooser once more, in the working folder.
    QCOMPARE(dialogs.openings.size(), retry ? errors.size() + 1 : 1);
    for (const QStringList &opening : dialogs.openings) {
        // Every opening starts in ".", the working folder set in initTestCase.
        QCOMPARE(opening, QStringList({asked[0], QStringLiteral("."), asked[1]}));
    }
    if (button == QLatin1String("cli")) {
        // The field keeps its text while the error shows.
        QCOMPARE(dialogs.field_during_error.size(), errors.size());
        // Every error box saw "before" in the cli field, so the field changes only after the box
        // is answered.
        QCOMPARE(dialogs.field_during_error.count(QStringLiteral("before")), errors.size());
    }
}

void tst_Uploader::cancelling_a_chooser_empties_its_field_data() {
    QTest::addColumn<int>("chooser");
    QTest::newRow("flashing program") << 0;
    QTest::newRow("configuration file") << 1;
    QTest::newRow("hex file") << 2;
}

void tst_Uploader::cancelling_a_chooser_empties_its_field() {
    QFETCH(int, chooser);
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    // Consumed in click order below: program, configuration, hex; empty files suffice because only
    // the names are checked when chosen.
    dialogs.answers =
        QStringList{Make_File("a/avrdude"), Make_File("a/avrdude.conf"), Make_File("a/x.hex")};
    const QList<QPushButton *> buttons = {ui.cli_button, ui.conf_button, ui.hex_button};
    const QList<QLineEdit *> fields = {ui.cli_line_edit, ui.conf_line_edit, ui.hex_line_edit};
    for (QPushButton *b : buttons) {
        b->click();
    }
    // All three fields are full, so Load is on before one chooser is cancelled.
    QVERIFY(ui.load_button->isEnabled());

    buttons[chooser]->click(); // no answers left: cancelled
    QVERIFY(fields[chooser]->text().isEmpty());
    // Emptying any one of the three fields turns Load off.
    QVERIFY(!ui.load_button->isEnabled());
    // A cancelled chooser shows no error box.
    QVERIFY(dialogs.errors.isEmpty());
}

void tst_Uploader::closing_stores_the_choices_data() {
    QTest::addColumn<int>("target");
    QTest::newRow("ATmega328P") << int(ATMEGA);
    QTest::newRow("MerrowX leaves the avrdude keys alone") << int(MERROW);
}

void tst_Uploader::closing_stores_the_choices() {
    QFETCH(int, target);
    const QString old_cli = Tool(QStringLiteral("avrdude"));
    const QString old_conf = Make_File(QStringLiteral("old/avrdude.conf"));
    // Old avrdude paths are stored first, so the MERROW row can check that closing leaves them as
    // they were.
    Store({{"target", "ATmega328P"}, {"arduino_cli", old_cli}, {"arduino_conf", old_conf}});

    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    ui.target_combobox->setCurrentIndex(target);
    // Index 2 of the baud list is "9600", as layout_is_built_as_catalogued checks.
    ui.baud_rate_combobox->setCurrentIndex(2);
    ui.port_combobox->setCurrentIndex(ui.port_combobox->findText(port_b));
    // The program file must bear the name the target's chooser accepts, or the chooser would
    // refuse it.
    const QString cli = Make_File(target == ATMEGA ? "new/avrdude" : "new/wfsfp");
    const QString conf = Make_File(QStringLiteral("new/avrdude.conf"));
    const QString hex = Make_File(QStringLiteral("new/fw.hex"));
    dialogs.answers = QStringList{cli};
    ui.cli_button->click();
    if (target == ATMEGA) {
        dialogs.answers = QStringList{conf};
        ui.conf_button->click();
    }
    dialogs.answers = QStringList{hex};
    ui.hex_button->click();

    // Closing is what stores the choices; nothing is expected in the store before this point.
    QVERIFY(w->close());

    const QSettings settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
    // The target is stored as its item text, not as its index.
    QCOMPARE(settings.value("target").toString(), ui.target_combobox->itemText(target));
    QCOMPARE(settings.value("port").toString(), port_b);
    QCOMPARE(settings.value("baud_rate").toString(), QStringLiteral("9600"));
    QCOMPARE(settings.value("hex_file").toString(), hex);
    if (target == ATMEGA) {
        QCOMPARE(settings.value("arduino_cli").toString(), cli);
        QCOMPARE(settings.value("arduino_conf").toString(), conf);
        // merrow_cli was never stored or chosen here, so it is read back as an empty string.
        QCOMPARE(settings.value("merrow_cli").toString(), QString());
    } else {
        // With the MERROW target chosen, closing writes only merrow_cli and leaves the avrdude
        // keys from before.
        QCOMPARE(settings.value("arduino_cli").toString(), old_cli);
        QCOMPARE(settings.value("arduino_conf").toString(), old_conf);
        QCOMPARE(settings.value("merrow_cli").toString(), cli);
    }
}

void tst_Uploader::load_starts_the_flashing_program_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("port_listed");
    QTest::addColumn<QStringList>("arguments"); // "PORT" stands for the chosen port

    const QString hex = files.filePath(QStringLiteral("my firmware/relay v2.hex"));
    const QString conf = files.filePath(QStringLiteral("flash tools/avrdude.conf"));
    // Index 7 holds "PORT" and the last item carries the hex path inside one argument, blanks
    // included.
    const QStringList avrdude = {"-C", conf,   "-p", "atmega328p", "-c", "arduino",
                                 "-P", "PORT", "-b", "57600",      "-D", "-Uflash:w:" + hex + ":i"};
    // Index 4 holds "PORT"; the hex path comes last as its own argument.
    const QStringList wfsfp = {"-a", "-b",      "57600", "-p",      "PORT",
                               "-t", "MerrowX", "-x",    "program", hex};
    QStringList avrdude_no_port = avrdude;
    // With no port listed the argument is kept as an empty string, not dropped, so the list keeps
    // its length.
    avrdude_no_port[7] = QString();
    QStringList wfsfp_no_port = wfsfp;
    wfsfp_no_port[4] = QString();

    QTest::newRow("avrdude, hex path with blanks") << int(ATMEGA) << true << avrdude;
    QTest::newRow("avrdude, no port listed") << int(ATMEGA) << false << avrdude_no_port;
    QTest::newRow("wfsfp") << int(MERROW) << true << wfsfp;
    QTest::newRow("wfsfp, no port listed") << int(MERROW) << false << wfsfp_no_port;
}

void tst_Uploader::load_starts_the_flashing_program() {
    QFETCH(int, target);
    QFETCH(bool, port_listed);
    QFETCH(QStringList, arguments);

    // port_b is stored so the list opens on it; the rows with no port clear the list below.
    Store({{"target", "ATmega328P"}, {"port", port_b}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    ui.target_combobox->setCurrentIndex(target);
    ui.baud_rate_combobox->setCurrentIndex(ui.baud_rate_combobox->findText("57600"));
    const QString program =
        Tool(target == ATMEGA ? Flash_Tools::AVRDUDE_NAME : Flash_Tools::MERROW_NAME);
    dialogs.answers = QStringList{program};
    ui.cli_button->click();
    if (target == ATMEGA) {
        dialogs.answers = QStringList{Make_File(QStringLiteral("flash tools/avrdude.conf"))};
        ui.conf_button->click();
    }
    dialogs.answers = QStringList{Make_File(QStringLiteral("my firmware/relay v2.hex"))};
    ui.hex_button->click();
    if (!port_listed) {
        // Empties the port list after the choices are made, leaving no current port.
        ui.port_combobox->clear();
    }
    // Replaces only an item that is exactly "PORT", so no path containing those letters is
    // touched.
    arguments.replaceInStrings(QRegularExpression("^PORT$"), port_b);
    QVERIFY(ui.load_button->isEnabled());

    QTest::mouseClick(ui.load_button, Qt::LeftButton);

    // The window hides as soon as Load starts a program.
    QVERIFY(!w->isVisible());
    const QProcess &process = main_window->flash_job->Process();
    QCOMPARE(process.program(), program);
    QCOMPARE(process.arguments(), arguments);
    // Waits up to 20 s for the program to end; it must also have exited with code 0.
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 20000);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(Log_Text_In(Log(), GRAY).contains(QStringLiteral("Loading Hex File...")));
    // The script prints its arguments, and they arrive in the log later than the command line,
    // hence the retrying compare.
    QTRY_COMPARE(Printed_Arguments(Log_Text_In(Log(), DARK_YELLOW)), arguments);
}

void tst_Uploader::load_while_the_program_runs_starts_nothing() {
    // Keeps the first run going, so the second window's Load finds a program running.
    qputenv(qPrintable(HOLD), "1");
    const QString wfsfp = Tool(Flash_Tools::MERROW_NAME);
    const QString first_hex = Make_File(QStringLiteral("first.hex"));
    Store({{"target", "MerrowX"}, {"merrow_cli", wfsfp}, {"hex_file", first_hex}});
    const QProcess &process = main_window->flash_job->Process();

    HexUploaderWindow_Form *first = Open_Window();
    QVERIFY(first != nullptr);
    first->ui_hex->load_button->click();
    QTRY_COMPARE(process.state(), QProcess::Running);

    // The upload button is disabled now; a window made directly still loads.
    QVERIFY(Open_Window() == nullptr);
    // Made directly, outside the main window's button; deleted on close, at the end of the test.
    auto *second = new HexUploaderWindow_Form(qApp, main_window.get());
    second->setAttribute(Qt::WA_DeleteOnClose);
    dialogs.Attach(second);
    second->show();
    QTRY_VERIFY(second->ui_hex->port_combobox->count() > 0);
    dialogs.answers = QStringList{Make_File(QStringLiteral("second.hex"))};
    second->ui_hex->hex_button->click();
    // Tells a deleted window apart from a hidden one after the Load click.
    QPointer<HexUploaderWindow_Form> watched(second);
    second->ui_hex->load_button->click();

    // Refused: the window stays, with the choices as they were.
    QVERIFY(!watched.isNull() && watched->isVisible());
    QCOMPARE(second->ui_hex->hex_line_edit->text(), files.filePath(QStringLiteral("second.hex")));
    // The refused attempt logs "Loading Hex File..." as well, hence two such lines for one program
    // started.
    QCOMPARE(Log_Text_In(Log(), GRAY).count(QStringLiteral("Loading Hex File...")), 2);
    QVERIFY(Log_Text_In(Log(), Qt::red)
                .contains(QStringLiteral("Firmware upload already in progress: nothing started.")));
    // The running process still carries the first hex as its last argument: nothing was restarted.
    QCOMPARE(process.arguments().constLast(), first_hex);
    // The program's own output comes as it runs.
    const auto last_printed = [this] {
        const QStringList printed = Printed_Arguments(Log_Text_In(Log(), DARK_YELLOW));
        return printed.isEmpty() ? QString() : printed.constLast();
    };
    QTRY_COMPARE(last_printed(), first_hex);
    second->close();
}

// A QVERIFY failing here returns only from this helper; the calling test is marked failed but goes
// on, and its next check then fails too.
void tst_Uploader::Load_With_Stand_In(const QString &hex) {
    // Stores everything the MERROW target needs, so the window opens with Load already on.
    Store(
        {{"target", "MerrowX"}, {"merrow_cli", Tool(Flash_Tools::MERROW_NAME)}, {"hex_file", hex}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    // Makes sure the stored hex file was taken before Load is clicked.
    QCOMPARE(w->ui_hex->hex_line_edit->text(), hex);
    w->ui_hex->load_button->click();
}

QString tst_Uploader::Simulator() const {
    // Falls back to the folder above the test binary when KOLVANE_BUILD_DIR is unset.
    return QDir(qEnvironmentVariable("KOLVANE_BUILD_DIR",
                                     QCoreApplication::applicationDirPath() + "/.."))
        .filePath(QStringLiteral("kolvane-board-sim"));
}

// Every way a run can end leaves one verdict line in the log.
void tst_Uploader::every_ending_gets_a_verdict_data() {
    QTest::addColumn<QString>("program"); // empty: the stand-in
    QTest::addColumn<QByteArray>("exit_code");
    QTest::addColumn<QString>("verdict"); // %1: the program; a prefix when it ends in ':' or '('
    QTest::addColumn<QColor>("colour");
    // Ends in '(', so only the start is compared; the elapsed time follows in the log.
    QTest::newRow("exit code 0") << QString() << QByteArray("0")
                                 << QStringLiteral("Firmware upload finished (")
                                 << QColor(Qt::darkGreen);
    // Ends in '.', so the whole line must match, with %1 replaced by the program's path.
    QTest::newRow("exit code 2") << QString() << QByteArray("2")
                                 << QStringLiteral("Firmware upload failed: %1 exited with code 2."
                                                   " No progress was shown: check that this is "
                                                   "the board's port and that the board is in "
                                                   "its bootloader.")
                                 << QColor(Qt::red);
    // A file under a "gone" folder bearing the chooser's name: accepted when the window opens,
    // removed before Load.
    QTest::newRow("program gone") << QStringLiteral("gone/wfsfp") << QByteArray("0")
                                  << QStringLiteral("Firmware upload not started: %1: no such "
                                                    "file.")
                                  << QColor(Qt::red);
}

void tst_Uploader::every_ending_gets_a_verdict() {
    QFETCH(QString, program);
    QFETCH(QByteArray, exit_code);
    QFETCH(QString, verdict);
    QFETCH(QColor, colour);
    // Read by the script when it runs.
    qputenv(qPrintable(EXIT_CODE), exit_code);
    QString tool = Tool(Flash_Tools::MERROW_NAME);
    if (!program.isEmpty()) {
        // Chosen while it existed, gone by the time Load runs.
        tool = Make_File(program);
    }
    Store({{"target", "MerrowX"}, {"merrow_cli", tool}, {"hex_file", Make_File("v.hex")}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    QCOMPARE(w->ui_hex->cli_line_edit->text(), tool);
    if (!program.isEmpty()) {
        // Removed after the field was filled, so the check at Load time is what finds it gone.
        QVERIFY(QFile::remove(tool));
    }
    w->ui_hex->load_button->click();
    // Waits up to 20 s for the job to end, including a start that failed.
    QTRY_VERIFY_WITH_TIMEOUT(!main_window->flash_job->Running(), 20000);

    const QList<fixture::Log_Line> lines = fixture::Log_Lines(*main_window);
    const fixture::Log_Line last = lines.constLast();
    // Only the verdicts that contain %1 get the program's path.
    const QString expected = verdict.contains("%1") ? verdict.arg(tool) : verdict;
    // A verdict ending in '.' must equal the last line; a shorter one must start it, and the line
    // must still end in '.'; e.g. "Firmware upload finished (" matches "Firmware upload finished
    // (1.2 s).".
    QVERIFY2(expected.endsWith('.') ? last.text == expected
                                    : last.text.startsWith(expected) && last.text.endsWith('.'),
             qPrintable(last.text));
    QCOMPARE(last.colour, colour);
    // No empty paragraph stands for output that never came.
    for (const fixture::Log_Line &line : lines) {
        // Every log line must hold some visible text.
        QVERIFY(!line.text.trimmed().isEmpty());
    }
}

void tst_Uploader::hex_file_is_checked_at_load_data() {
    QTest::addColumn<QByteArray>("content"); // empty: removed after it was chosen
    QTest::addColumn<QString>("fault");
    const QByteArray data(16, '\x21');
    // Second line has record type 6; the load check is expected to name that line and type.
    const QByteArray corrupt = hex_records::Record(0, 0, data) + hex_records::Record(6, 16, data) +
                               hex_records::End_Record();
    QTest::newRow("corrupt") << corrupt << QStringLiteral("line 2: unknown record type 0x06.");
    // Empty content makes Make_File write a valid image; the test removes the file after opening,
    // so the read itself fails at Load.
    QTest::newRow("vanished") << QByteArray() << QStringLiteral("cannot be read: ");
}

void tst_Uploader::hex_file_is_checked_at_load() {
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);
    const QString hex =
        Make_File(QStringLiteral("checked/fw.hex"), content.isEmpty() ? QByteArray() : content);
    Store(
        {{"target", "MerrowX"}, {"merrow_cli", Tool(Flash_Tools::MERROW_NAME)}, {"hex_file", hex}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    QCOMPARE(w->ui_hex->hex_line_edit->text(), hex);
    if (content.isEmpty()) {
        QVERIFY(QFile::remove(hex));
    }
    w->ui_hex->load_button->click();

    const fixture::Log_Line last = fixture::Log_Lines(*main_window).constLast();
    // The refusal names the hex path, then the fault; only the start is compared since the read
    // error may carry the system's message.
    QVERIFY2(
        last.text.startsWith(QStringLiteral("Firmware upload not started: %1 %2").arg(hex, fault)),
        qPrintable(last.text));
    QCOMPARE(last.colour, QColor(Qt::red));
    // No program was set on the process, so nothing was started.
    QVERIFY(main_window->flash_job->Process().program().isEmpty());
    QVERIFY(!main_window->flash_job->Running());
    // The main window's upload button is back on after the refusal.
    QVERIFY(main_window->ui_main->hex_button->isEnabled());
}

// A settings file edited by hand cannot make Load run some other program.
void tst_Uploader::stored_program_must_have_the_chooser_name_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("target");
    // Each row stores, in one key, a file whose name the chooser for that key would refuse.
    QTest::newRow("avrdude slot") << "arduino_cli"
                                  << "evil/run-anything"
                                  << "ATmega328P";
    QTest::newRow("avrdude in capitals") << "arduino_cli"
                                         << "evil/AVRDUDE"
                                         << "ATmega328P";
    QTest::newRow("configuration") << "arduino_conf"
                                   << "evil/other.conf"
                                   << "ATmega328P";
    QTest::newRow("MerrowX slot") << "merrow_cli"
                                  << "evil/sh"
                                  << "MerrowX";
}

void tst_Uploader::stored_program_must_have_the_chooser_name() {
    QFETCH(QString, key);
    QFETCH(QString, file);
    QFETCH(QString, target);
    const QString path = Make_File(file);
    Store({{"target", target}, {key, path}, {"hex_file", Make_File("n.hex")}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    // Neither field may show the stored path after opening.
    QVERIFY(ui.cli_line_edit->text() != path);
    QVERIFY(ui.conf_line_edit->text() != path);
    // Opening empties the key that held the refused name.
    QCOMPARE(QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).value(key).toString(),
             QString());
}

void tst_Uploader::flashing_disables_connect_and_upload() {
    qputenv(qPrintable(HOLD), "1");
    const UI_MainWindow &ui = *main_window->ui_main;
    // Both buttons must be on before the upload, so the checks below see them turned off.
    QVERIFY(ui.connect_button->isEnabled() && ui.hex_button->isEnabled());
    Load_With_Stand_In(Make_File(QStringLiteral("held.hex")));
    QTRY_COMPARE(main_window->flash_job->Process().state(), QProcess::Running);

    QVERIFY(!ui.connect_button->isEnabled());
    QVERIFY(!ui.hex_button->isEnabled());
    QVERIFY(ui.hex_stop_button->isVisible() && ui.hex_stop_button->isEnabled());
    // The plug opens no port window while the program has the port.
    QTest::mouseClick(ui.connect_button, Qt::LeftButton);
    QVERIFY(fixture::Find_Port_Window() == nullptr);

    // Stops the held program through the main window's stop button.
    QTest::mouseClick(ui.hex_stop_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!main_window->flash_job->Running(), 20000);
    const fixture::Log_Line last = fixture::Log_Lines(*main_window).constLast();
    // Stopping gives one red verdict naming the program's path.
    QCOMPARE(last.text, QStringLiteral("Firmware upload stopped: %1 was stopped by the user.")
                            .arg(Tool(Flash_Tools::MERROW_NAME)));
    QCOMPARE(last.colour, QColor(Qt::red));
    QVERIFY(ui.connect_button->isEnabled());
    QVERIFY(ui.hex_button->isEnabled() && ui.hex_button->isVisible());
    // The stop button hides again and the upload button returns.
    QVERIFY(!ui.hex_stop_button->isVisible());
}

void tst_Uploader::stalled_program_is_stopped_with_a_red_line() {
    qputenv(qPrintable(HOLD), "1");
    // The first limit, 1000, shows in the verdict below as "1 s"; the held program prints nothing
    // more, so that limit ends it.
    main_window->flash_job->Set_Time_Limits(1000, 600000);
    Load_With_Stand_In(Make_File(QStringLiteral("held.hex")));
    // Allows 30 s although the limit is one second, leaving time for the program to be stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!main_window->flash_job->Running(), 30000);
    const fixture::Log_Line last = fixture::Log_Lines(*main_window).constLast();
    QCOMPARE(last.text, QStringLiteral("Firmware upload stopped: %1 printed nothing for 1 s. No "
                                       "progress was shown: check that this is the board's port "
                                       "and that the board is in its bootloader.")
                            .arg(Tool(Flash_Tools::MERROW_NAME)));
    QCOMPARE(last.colour, QColor(Qt::red));
    QVERIFY(main_window->ui_main->hex_button->isEnabled());
}

// A board that never answers the version handshake still has its port open.
void tst_Uploader::open_port_disables_upload_before_the_version() {
    // Fixture setting used before connecting to a FakeBoard.
    fixture::No_Settle_Time();
    FakeBoard board;
    QVERIFY(board.isValid());
    // The board receives frames but answers none, so the version never comes.
    board.setAutoAnswer(false);
    PortWindow_Form *ports = fixture::Port_Window_With(*main_window, board.portPath());
    QVERIFY(ports != nullptr);
    QTest::mouseClick(ports->ui_port->connect_button, Qt::LeftButton);
    // One frame received means the version request was sent and the port is open.
    QTRY_COMPARE_WITH_TIMEOUT(board.receivedFrames().size(), 1, 10000);

    // Uploading is already refused while the port is open, before any version arrives.
    QVERIFY(!main_window->ui_main->hex_button->isEnabled());
    QVERIFY(Open_Window() == nullptr);
    // Closing disconnects the port before the board goes.
    QVERIFY(main_window->close());
}

void tst_Uploader::closing_while_flashing_asks_first_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("no: nothing changes") << false;
    QTest::newRow("yes: stopped, then closed") << true;
}

void tst_Uploader::closing_while_flashing_asks_first() {
    QFETCH(bool, stop);
    qputenv(qPrintable(HOLD), "1");
    QStringList asked;
    // Counts each question; the row's value is the answer.
    main_window->confirm_stop_upload = [&asked, stop] {
        asked << QStringLiteral("asked");
        return stop;
    };
    Load_With_Stand_In(Make_File(QStringLiteral("held.hex")));
    QTRY_COMPARE(main_window->flash_job->Process().state(), QProcess::Running);
    // Line count before closing, so the "no" row can check that nothing was logged.
    const int lines_before = fixture::Log_Lines(*main_window).size();

    // close() returns the answer: false keeps the window and the program.
    QVERIFY(main_window->close() == stop);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(main_window->isVisible(), !stop);
    QCOMPARE(main_window->flash_job->Running(), !stop);
    const QList<fixture::Log_Line> lines = fixture::Log_Lines(*main_window);
    if (stop) {
        QCOMPARE(main_window->flash_job->Process().state(), QProcess::NotRunning);
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const fixture::Log_Line &line) {
            return line.text.endsWith(QStringLiteral("was stopped by the user.")) &&
                   line.colour == QColor(Qt::red);
        }));
    } else {
        // Declining adds no line to the log.
        QCOMPARE(lines.size(), lines_before);
        QCOMPARE(main_window->flash_job->Process().state(), QProcess::Running);
    }
    if (!stop) {
        // With nothing running, closing asks nothing.
        main_window->flash_job->Stop_And_Wait();
        QVERIFY(main_window->close());
        // Still one question: closing with nothing running asks nothing.
        QCOMPARE(asked.size(), 1);
    }
}

void tst_Uploader::termination_signal_stops_the_upload_and_closes_data() {
    QTest::addColumn<int>("signal_number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A termination signal takes the way of closing the window, without asking:
// the upload is stopped with its verdict, and the window closes.
void tst_Uploader::termination_signal_stops_the_upload_and_closes() {
    QFETCH(int, signal_number);
    qputenv(qPrintable(HOLD), "1");
    int asked = 0;
    // Would refuse if asked; the test expects it never to be called.
    main_window->confirm_stop_upload = [&asked] {
        ++asked;
        return false;
    };
    Interrupt_Watch interrupts;
    // Routes the signal to Quit_On_Signal on the main window.
    connect(&interrupts, &Interrupt_Watch::interrupted, main_window.get(),
            &MainWindow_Form::Quit_On_Signal);
    Load_With_Stand_In(Make_File(QStringLiteral("held.hex")));
    QTRY_COMPARE(main_window->flash_job->Process().state(), QProcess::Running);

    ::kill(::getpid(), signal_number);
    QTRY_VERIFY(!main_window->isVisible());
    // The confirmation hook was never called.
    QCOMPARE(asked, 0);
    QCOMPARE(main_window->flash_job->Process().state(), QProcess::NotRunning);
    const QList<fixture::Log_Line> lines = fixture::Log_Lines(*main_window);
    // Exactly one stop verdict, so the signal path does not log the stop twice.
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const fixture::Log_Line &line) {
                               return line.text.contains(
                                          QStringLiteral("was stopped by the user.")) &&
                                      line.colour == QColor(Qt::red);
                           }),
             1);
}

// The window goes while its flashing program still runs and prints: the
// program is ended and nothing it says reaches the destroyed window.
void tst_Uploader::destroying_the_window_while_flashing_ends_the_program() {
    qputenv(qPrintable(HOLD), "1");
    Load_With_Stand_In(Make_File(QStringLiteral("held.hex")));
    QTRY_COMPARE(main_window->flash_job->Process().state(), QProcess::Running);
    // Waits for the program's output so it is running and printing when the window goes.
    QTRY_VERIFY(!Printed_Arguments(Log_Text_In(Log(), DARK_YELLOW)).isEmpty());
    // Read before the window, and the process with it, are destroyed.
    const qint64 pid = main_window->flash_job->Process().processId();
    QVERIFY(pid > 0);

    // Destroys the main window and its flashing job while the program still runs; cleanup() then
    // finds main_window null.
    main_window.reset();
    // Runs pending events, including deferred deletions, before the check.
    QCoreApplication::processEvents();
    // kill() with signal 0 only checks whether the process exists; -1 means it is gone.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
}

// The simulator's bootloader does not wait behind a delayed frame answer.
void tst_Uploader::simulator_answers_the_bootloader_before_a_delayed_frame() {
    QProcess board;
    // The simulator delays its frame answers by 3000 ms.
    board.start(Simulator(), {"--delay-ms", "3000"});
    // The first line the simulator prints is the path of its pseudo-terminal.
    QTRY_VERIFY_WITH_TIMEOUT(board.canReadLine(), 10000);
    const QByteArray pty = board.readLine().trimmed();
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test.
    const int fd = ::open(pty.constData(), O_RDWR | O_NOCTTY);
    QVERIFY2(fd >= 0, pty.constData());
    termios raw{};
    QVERIFY(tcgetattr(fd, &raw) == 0);
    // Raw mode passes every byte unchanged, with no line editing or echo.
    cfmakeraw(&raw);
    QVERIFY(tcsetattr(fd, TCSANOW, &raw) == 0);

    // Version request (80), then STK_GET_SYNC at once.
    const QByteArray request = FakeBoard::frame(80, 0, 0) + QByteArray::fromHex("3020");
    QCOMPARE(::write(fd, request.constData(), size_t(request.size())), ssize_t(request.size()));
    QByteArray answer;
    // Reads until 12 bytes have come, allowing up to 30 s for each read.
    while (answer.size() < 12) {
        pollfd readable{fd, POLLIN, 0};
        QVERIFY2(::poll(&readable, 1, 30000) == 1, answer.toHex().constData());
        char bytes[32];
        const ssize_t count = ::read(fd, bytes, sizeof bytes);
        QVERIFY(count > 0);
        answer.append(bytes, int(count));
    }
    ::close(fd);
    board.terminate();
    QVERIFY(board.waitForFinished(10000));
    // The bootloader's two-byte reply must come first, before the delayed frame answer.
    QCOMPARE(answer.left(2).toHex(), QByteArray("1410"));
    // The frame answer starts after those two bytes, and its third byte, index 2 + 2, must be 81.
    QCOMPARE(quint8(answer[2 + 2]), quint8(81));
}

// avrdude speaks STK500v1 to the board simulator on a pseudo-terminal; the
// image the simulator was programmed with must be the hex file's bytes.
void tst_Uploader::avrdude_flashes_the_board_simulator() {
    // Fixed system paths; the test is skipped when either is missing.
    const QString avrdude = QStringLiteral("/usr/bin/avrdude");
    const QString avrdude_conf = QStringLiteral("/etc/avrdude.conf");
    if (!QFileInfo(avrdude).isExecutable() || !Names_File(avrdude_conf)) {
        QSKIP("avrdude is not installed");
    }
    const QString simulator =
        QDir(qEnvironmentVariable("KOLVANE_BUILD_DIR",
                                  QCoreApplication::applicationDirPath() + "/.."))
            .filePath(QStringLiteral("kolvane-board-sim"));
    QProcess help;
    help.start(simulator, {"--help"});
    // An older simulator without --flash-out cannot report what it was programmed with, so the
    // test is skipped.
    if (!help.waitForFinished(10000) || !help.readAll().contains("--flash-out")) {
        QSKIP("the board simulator with an STK500 bootloader is not built");
    }

    const QString image = files.filePath(QStringLiteral("flash.bin"));
    QProcess board;
    // The simulator writes the flash it was programmed with to image, which is read after it ends.
    board.start(simulator, {"--flash-out", image});
    QTRY_VERIFY_WITH_TIMEOUT(board.canReadLine(), 10000);
    const QString pty = QString::fromLocal8Bit(board.readLine()).trimmed();
    QVERIFY2(pty.startsWith('/'), qPrintable(pty));
    // Only the pseudo-terminal is listed as an extra port in this test.
    qputenv(qPrintable(EXTRA_PORTS), pty.toLocal8Bit());
    Store({{"port", pty}, {"target", "ATmega328P"}});

    // 700 bytes from a fixed seed, so every run flashes the same firmware.
    QByteArray firmware(700, Qt::Uninitialized);
    QRandomGenerator random(328);
    for (char &byte : firmware) {
        byte = char(random.bounded(256));
    }
    // The hex path holds blanks in both the folder and the file name.
    const QString hex =
        Make_File(QStringLiteral("release 1/relay fw.hex"), hex_records::Image(firmware));

    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    QCOMPARE(ui.port_combobox->currentText(), pty);
    // Answers in click order: program, configuration, hex.
    dialogs.answers = QStringList{avrdude, avrdude_conf, hex};
    ui.cli_button->click();
    ui.conf_button->click();
    ui.hex_button->click();
    QVERIFY(ui.load_button->isEnabled());

    QTest::mouseClick(ui.load_button, Qt::LeftButton);
    // The window hides once avrdude is started.
    QVERIFY(!w->isVisible());
    // A program that fails to start never finishes: wait for it not to run.
    QTRY_COMPARE_WITH_TIMEOUT(main_window->flash_job->Process().state(), QProcess::NotRunning,
                              120000);
    // avrdude's output as logged, shown in full when a check fails.
    const QString output = Log_Text_In(Log(), DARK_YELLOW);
    QVERIFY2(main_window->flash_job->Process().exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("%1 bytes of flash verified").arg(firmware.size())),
             qPrintable(output));

    // One line per stage, drawn in place; avrdude's summary stays in the log.
    const QList<fixture::Log_Line> lines = fixture::Log_Lines(*main_window);
    QStringList bars;
    for (const fixture::Log_Line &line : lines) {
        // No line may be only '#' characters.
        QVERIFY2(!QRegularExpression("^#+$").match(line.text).hasMatch(), qPrintable(line.text));
        // A progress line is a word, " | ", then its bar; every such line must be in DARK_YELLOW.
        if (QRegularExpression("^\\w+ \\| ").match(line.text).hasMatch()) {
            QCOMPARE(line.colour, DARK_YELLOW);
            bars << line.text;
        }
    }
    QVERIFY2(bars.size() >= 2, qPrintable(bars.join('\n')));
    // The writing stage must end complete at 100%.
    QCOMPARE(bars.filter(QRegularExpression("^Writing \\| #+ \\| 100%$")).size(), 1);
    // Exactly one "Writing" line: each stage's bar is redrawn in place, not added as new lines.
    QCOMPARE(bars.filter(QRegularExpression("^Writing")).size(), 1);
    QVERIFY(!bars.filter(QRegularExpression("^Reading \\| #+ \\| 100%$")).isEmpty());
    // The upload's last line; the connection to the new firmware may follow
    // it at once, on a busy machine before this test looks.
    int end = lines.size() - 1;
    while (end > 0 &&
           lines.at(end).text == QStringLiteral("-- Successfully Connected to Device --")) {
        --end;
    }
    const fixture::Log_Line last = lines.at(end);
    // The verdict gives the time with one decimal, e.g. "Firmware upload finished (3.4 s).".
    QVERIFY2(QRegularExpression("^Firmware upload finished \\(\\d+\\.\\d s\\)\\.$")
                 .match(last.text)
                 .hasMatch(),
             qPrintable(last.text));
    QCOMPARE(last.colour, QColor(Qt::darkGreen));
    // The command was shown in gray before the program ran.
    QVERIFY(Log_Text_In(Log(), GRAY).contains(avrdude + " -C " + avrdude_conf));

    // The window connects to the board just flashed and shows the version
    // its new firmware reports.
    QTRY_COMPARE_WITH_TIMEOUT(main_window->ui_main->version_label->text(),
                              QStringLiteral("FW version 1.2.3"), 10000);
    // Connected once, not once per attempt.
    QCOMPARE(fixture::Count_Messages(*main_window, fixture::CONNECTED), 1);
    QTest::mouseClick(main_window->ui_main->disconnect_button, Qt::LeftButton);

    // Later, the board just flashed is still offered first.
    PortWindow_Form *ports = fixture::Open_Port_Window(*main_window);
    QVERIFY(ports != nullptr);
    QTRY_COMPARE(ports->ui_port->port_combobox->currentText(), pty);
    // The port just flashed comes first in the port window's list.
    QCOMPARE(ports->ui_port->port_combobox->currentIndex(), 0);
    ports->close();

    board.terminate();
    // The simulator writes its flash image as it ends, so the file is read only after it has
    // finished.
    QVERIFY(board.waitForFinished(10000));
    QFile flashed(image);
    QVERIFY(flashed.open(QIODevice::ReadOnly));
    const QByteArray flash = flashed.readAll();
    // The image is the whole flash, 32 × 1024 = 32768 bytes.
    QCOMPARE(flash.size(), 32 * 1024);
    QCOMPARE(flash.left(firmware.size()), firmware);
    // Every byte after the firmware must be 0xFF.
    QCOMPARE(flash.mid(firmware.size()), QByteArray(flash.size() - firmware.size(), char(0xFF)));
}

void tst_Uploader::escape_closes_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("window") << QString();
    // Object names from UI_Header, so the rows follow renamed widgets.
    QTest::newRow("port list focused") << QString::fromUtf8(UI_Header::PORT_COMBO_NAME);
    QTest::newRow("path field focused") << QString::fromUtf8(UI_Header::HEX_H_LINEEDIT_NAME);
}

void tst_Uploader::escape_closes() {
    QFETCH(QString, focus);
    // A stored port, so closing by Escape can be checked by what it stores.
    Store({{"port", port_b}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    // Key events only reach an active window.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget *target = w;
    if (!focus.isEmpty()) {
        target = w->findChild<QWidget *>(focus);
        QVERIFY(target);
        // The reason chosen is a Tab move; hasFocus is checked at once.
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(target->hasFocus());
    }
    QTest::keyClick(target, Qt::Key_Escape);
    // Escape hides the window from either focus.
    QVERIFY(!w->isVisible());
    // Closed as by its close button: the choices are stored.
    QCOMPARE(QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).value("port"),
             QVariant(port_b));
}

// Tool tips show dark text on a light background: a port's description in the port list and
// a button's hint.
void tst_Uploader::tool_tips_are_readable() {
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    ComboBoxClass *ports = w->ui_hex->port_combobox;
    // Opens the list so its item view and first item are on screen.
    ports->showPopup();
    QAbstractItemView *view = ports->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex first = view->model()->index(0, 0);
    const QList<QPair<QWidget *, QPoint>> places = {
        {view->viewport(), view->visualRect(first).center()},
        {w->ui_hex->hex_button, w->ui_hex->hex_button->rect().center()},
    };
    // The texts expected: the first port's description and the hex button's hint.
    const QStringList texts = {ports->itemData(0, Qt::ToolTipRole).toString(),
                               QString::fromUtf8(UI_Header::HEX_H_BUTTON_TOOLTIP)};
    for (int i = 0; i < places.size(); ++i) {
        // Returns the tool tip shown over the given point, or null when none shows.
        QWidget *tip = rendered::Show_Tool_Tip(places.at(i).first, places.at(i).second);
        QVERIFY2(tip, qPrintable(texts.at(i)));
        QCOMPARE(qobject_cast<QLabel *>(tip)->text(), texts.at(i));
        const rendered::Ink ink = rendered::Read_Ink(tip->grab().toImage());
        // The tip's background must be light, with a gray level above 200.
        QVERIFY2(qGray(ink.background.rgb()) > 200, qPrintable(ink.background.name()));
        // More than 20 ink pixels, so some text is drawn.
        QVERIFY2(ink.pixels > 20, qPrintable(texts.at(i)));
        // Hides the tip before the next place is tried.
        QToolTip::hideText();
        if (i == 0)
            ports->hidePopup();
    }
}

void tst_Uploader::typed_paths_are_checked_at_load_data() {
    QTest::addColumn<QString>("program"); // relative to the test's files
    QTest::addColumn<QString>("refusal"); // %1: the program; empty: the upload starts
    QTest::newRow("the stand-in") << "flash tools/wfsfp" << QString();
    QTest::newRow("no such file") << "flash tools/missing/wfsfp"
                                  << "%1: no such file.";
    QTest::newRow("another program") << "flash tools/run-anything"
                                     << "%1 is not a file called wfsfp.";
}

// Paths typed (or pasted) into the fields are taken as they are and checked
// when Load is pressed; a refused Load keeps the window and every choice.
void tst_Uploader::typed_paths_are_checked_at_load() {
    QFETCH(QString, program);
    QFETCH(QString, refusal);
    const QString stand_in = Tool(Flash_Tools::MERROW_NAME);
    const QString typed = files.filePath(program);
    // A copy under another name: the file exists and runs, but the name check must refuse it.
    if (program.endsWith(QLatin1String("run-anything"))) {
        QVERIFY(QFile::copy(stand_in, typed));
    } else if (!program.contains(QLatin1String("missing"))) {
        // The plain row names Tool's copy itself.
        QCOMPARE(typed, stand_in);
    }
    const QString hex = Make_File(QStringLiteral("typed.hex"));
    // Only the target is stored, so the fields start from defaults before typing.
    Store({{"target", "MerrowX"}});
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    QPointer<HexUploaderWindow_Form> watched(w);
    for (const auto &[field, text] :
         {qMakePair(w->ui_hex->cli_line_edit, typed), qMakePair(w->ui_hex->hex_line_edit, hex)}) {
        // Typing needs fields that are not read-only.
        QVERIFY(!field->isReadOnly());
        field->clear();
        // Types one character at a time, as a user would.
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), text);
    }
    // Load is on once the fields hold text; the paths themselves are checked only when it is
    // clicked.
    QVERIFY(w->ui_hex->load_button->isEnabled());
    const QString port = w->ui_hex->port_combobox->currentText();
    w->ui_hex->load_button->click();
    if (refusal.isEmpty()) {
        // An accepted path starts the program, and the window then closes or hides.
        QTRY_COMPARE(main_window->flash_job->Process().program(), typed);
        QTRY_VERIFY(watched.isNull() || !watched->isVisible());
        return;
    }
    const fixture::Log_Line last = fixture::Log_Lines(*main_window).constLast();
    // The refusal reads "Firmware upload not started: " followed by the row's text with the typed
    // path.
    QCOMPARE(last.text, QStringLiteral("Firmware upload not started: ") + refusal.arg(typed));
    QCOMPARE(last.colour, QColor(Qt::red));
    QVERIFY(main_window->flash_job->Process().program().isEmpty());
    QVERIFY(!watched.isNull() && watched->isVisible());
    QCOMPARE(w->ui_hex->cli_line_edit->text(), typed);
    QCOMPARE(w->ui_hex->hex_line_edit->text(), hex);
    QCOMPARE(w->ui_hex->target_combobox->currentText(), QStringLiteral("MerrowX"));
    // The port chosen before the refused Load is still chosen.
    QCOMPARE(w->ui_hex->port_combobox->currentText(), port);
}

void tst_Uploader::file_dropped_anywhere_is_the_hex_file_data() {
    QTest::addColumn<QString>("onto");
    QTest::newRow("window") << "window";
    QTest::newRow("hex file field") << "hex";
    QTest::newRow("configuration field") << "conf";
    QTest::newRow("program field") << "cli";
}

// A file dragged from a file manager onto the window, its path fields
// included, is the hex file, by its local path; a drag of anything else
// (text, a remote file, several files) is not taken and changes no field.
void tst_Uploader::file_dropped_anywhere_is_the_hex_file() {
    QFETCH(QString, onto);
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    UI_HexUploaderWindow &ui = *w->ui_hex;
    // Starts on the first target, so the configuration field is enabled and part of the drop
    // targets.
    QCOMPARE(ui.target_combobox->currentIndex(), int(ATMEGA));
    const QString bad = Make_File(QStringLiteral("bad.hex"));
    const QString conf = Make_File(QStringLiteral("etc/avrdude.conf"));
    const QString cli = Tool(Flash_Tools::AVRDUDE_NAME);
    ui.hex_line_edit->setText(bad);
    ui.conf_line_edit->setText(conf);
    ui.cli_line_edit->setText(cli);
    // The widget the drop goes to; "window" means the form itself.
    QWidget *target = onto == QLatin1String("hex")    ? ui.hex_line_edit
                      : onto == QLatin1String("conf") ? ui.conf_line_edit
                      : onto == QLatin1String("cli")  ? ui.cli_line_edit
                                                      : static_cast<QWidget *>(w);
    const QPoint middle = target->rect().center();
    // Sends enter, move and drop directly to the target, without a real drag, and reports whether
    // the enter and the drop events were accepted.
    const auto drop = [&](QMimeData &data) {
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent dropped(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return QVector<bool>{enter.isAccepted(), dropped.isAccepted()};
    };
    const QString hex = Make_File(QStringLiteral("dropped here/fw.hex"));
    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QMimeData remote;
    // A remote URL is refused, though its name ends in ".hex".
    remote.setUrls({QUrl(QStringLiteral("https://example.org/fw.hex"))});
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(hex), QUrl::fromLocalFile(bad)});
    QMimeData remote_as_text;
    // A local file URL given as text is refused: only a URL list is taken.
    remote_as_text.setText(QUrl::fromLocalFile(hex).toString());
    for (QMimeData *refused : {&text, &remote, &two, &remote_as_text}) {
        // Each refused drag is turned down at enter and at drop, and all three fields keep their
        // text.
        QCOMPARE(drop(*refused), QVector<bool>({false, false}));
        QCOMPARE(ui.hex_line_edit->text(), bad);
        QCOMPARE(ui.conf_line_edit->text(), conf);
        QCOMPARE(ui.cli_line_edit->text(), cli);
    }
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(hex)});
    // One local file is taken whichever field or the window it is dropped onto.
    QCOMPARE(drop(one), QVector<bool>({true, true}));
    // The field gets the native form of the path.
    QCOMPARE(ui.hex_line_edit->text(), QDir::toNativeSeparators(hex));
    QCOMPARE(ui.conf_line_edit->text(), conf);
    QCOMPARE(ui.cli_line_edit->text(), cli);
}

void tst_Uploader::preselects_the_port_last_used_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("still_open");
    QTest::newRow("nothing used in this run: the stored port") << false << false;
    QTest::newRow("the board's port, open") << true << true;
    QTest::newRow("the board's port, closed again") << true << false;
}

// The uploader offers the port the board is on, or was last used on, before
// the one stored from an earlier upload.
void tst_Uploader::preselects_the_port_last_used() {
    QFETCH(bool, connected);
    QFETCH(bool, still_open);
    // Fixture setting used before connecting to a FakeBoard.
    fixture::No_Settle_Time();
    FakeBoard board;
    QVERIFY(board.isValid());
    // port_a is the port of an earlier upload; the rows that connect expect the board's port
    // instead.
    Store({{"target", "MerrowX"}, {"port", port_a}});
    QString expected = port_a;
    if (connected) {
        fixture::Connect(*main_window, board);
        expected = board.portPath();
        if (!still_open) {
            // Disconnects again; the board's port must still be preferred after the session has
            // closed.
            main_window->ui_main->disconnect_button->click();
            QTRY_VERIFY(!main_window->Session().Is_Open());
        }
    }
    // Fixture call giving the ports to list, the board's last.
    fixture::List_Ports({port_a, port_b, board.portPath()});
    // The upload button is off while the port is open: the window is made directly.
    HexUploaderWindow_Form w(qApp, main_window.get());
    // Waits for the list and compares the chosen port.
    QTRY_COMPARE(w.ui_hex->port_combobox->currentText(), expected);
}

void tst_Uploader::port_held_by_another_program_is_refused_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("open in a Qt program") << "qt";
    QTest::newRow("locked by a terminal program") << "lock file";
}

// As kolvane-ppc flash does: the flashing program heeds no lock and would
// write over what the other program is doing, so it never starts.
void tst_Uploader::port_held_by_another_program_is_refused() {
    QFETCH(QString, how);
    FakeBoard board;
    QVERIFY(board.isValid());
    // A real pseudo-terminal, which QSerialPort can open and which can be locked.
    const QString port = board.portPath();
    fixture::List_Ports({port_a, port, port_b});
    Store({{"target", "MerrowX"},
           {"merrow_cli", Tool(Flash_Tools::MERROW_NAME)},
           {"hex_file", Make_File(QStringLiteral("held-port.hex"))},
           {"port", port}});
    // Opened only in the "qt" row; otherwise this port object stays closed.
    QSerialPort holder(port);
    std::optional<Terminal_Lock> lock;
    if (how == QLatin1String("qt")) {
        QVERIFY(holder.open(QIODevice::ReadWrite));
    } else {
        lock.emplace(port);
        // The lock may fail where /var/lock cannot be written; the row is then skipped, not
        // failed.
        if (!lock->Held()) {
            QSKIP("/var/lock is not writable here");
        }
    }
    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    QPointer<HexUploaderWindow_Form> watched(w);
    QCOMPARE(w->ui_hex->port_combobox->currentText(), port);
    // The check at Load must find the port in use, by an open handle or by a lock file.
    w->ui_hex->load_button->click();
    const fixture::Log_Line last = fixture::Log_Lines(*main_window).constLast();
    // The refusal must name the port.
    QVERIFY2(last.text.startsWith(QStringLiteral("Firmware upload not started: ")) &&
                 last.text.contains(port),
             qPrintable(last.text));
    QCOMPARE(last.colour, QColor(Qt::red));
    QVERIFY(main_window->flash_job->Process().program().isEmpty());
    // A refused Load keeps the window open.
    QVERIFY(!watched.isNull() && watched->isVisible());
}

int main(int argc, char **argv) {
    // Uses the offscreen platform unless the caller chose one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The settings store follows HOME and XDG_CONFIG_HOME, read once: set them first.
    QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME both point into the temporary folder, so the store lands where
    // initTestCase checks for it.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toLocal8Bit());
    // Created after the environment is set, as the comment above requires.
    QApplication app(argc, argv);
    tst_Uploader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploader.moc"
