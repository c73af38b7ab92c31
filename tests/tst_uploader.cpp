// The firmware uploader window with the real main window, real settings in a
// temporary home and real flashing programs: stand-ins that print their
// arguments, and avrdude against the board simulator.

#include "APP/HexUploaderWindow_Form.h"
#include "MainWindow_Form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

namespace {

const QColor DARK_YELLOW(128, 128, 0);
const QColor GRAY(160, 160, 164);
const QString EXTRA_PORTS = QStringLiteral("KOLVANE_EXTRA_PORTS");
const QString HOLD = QStringLiteral("KOLVANE_FAKE_FLASH_HOLD");

enum Target { ATMEGA = 0, MERROW = 1 };

// Answers the uploader's dialogs from a script and records what was asked.
struct Scripted_Dialogs {
    QStringList answers; // file names the chooser returns, in turn
    bool retry = true;   // what the error box answers
    QList<QStringList> openings;
    QStringList errors;
    QStringList field_during_error; // cli field's text while an error box shows

    void Attach(HexUploaderWindow_Form *window) {
        window->Set_Dialogs(
            [this](const QString &title, const QString &folder, const QString &filter) {
                openings.append({title, folder, filter});
                return answers.isEmpty() ? QString() : answers.takeFirst();
            },
            [this, window](const QString &text) {
                errors.append(text);
                field_during_error.append(window->ui_hex->cli_line_edit->text());
                return retry;
            });
    }
};

// Everything one colour shows in the log, in order; the flashing program's
// output arrives in arbitrary chunks, so paragraphs are joined without a break.
QString Log_Text_In(const QTextEdit *log, const QColor &colour) {
    QString text;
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
    const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]*)\\]"));
    for (auto it = bracketed.globalMatch(output); it.hasNext();) {
        arguments << it.next().captured(1);
    }
    return arguments;
}

// Intel HEX records of 16 data bytes from address 0, then the end record.
QByteArray Intel_Hex(const QByteArray &data) {
    QByteArray hex;
    for (int address = 0; address < data.size(); address += 16) {
        const QByteArray chunk = data.mid(address, 16);
        QByteArray record;
        record.append(char(chunk.size()));
        record.append(char(address >> 8));
        record.append(char(address & 0xFF));
        record.append(char(0));
        record.append(chunk);
        quint8 sum = 0;
        for (char byte : record) {
            sum += quint8(byte);
        }
        record.append(char(quint8(-sum)));
        hex += ':' + record.toHex().toUpper() + '\n';
    }
    return hex + ":00000001FF\n";
}

bool Names_File(const QString &path) {
    return QFileInfo(path).isFile();
}

} // namespace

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
    void chooser_checks_the_file_name_data();
    void chooser_checks_the_file_name();
    void cancelling_a_chooser_empties_its_field_data();
    void cancelling_a_chooser_empties_its_field();
    void closing_stores_the_choices_data();
    void closing_stores_the_choices();
    void load_starts_the_flashing_program_data();
    void load_starts_the_flashing_program();
    void load_while_the_program_runs_starts_nothing();
    void avrdude_flashes_the_board_simulator();

private:
    HexUploaderWindow_Form *Open_Window();
    QString Make_File(const QString &relative, const QByteArray &content = QByteArray());
    QString Tool(const QString &name);
    QTextEdit *Log() const;
    void Store(const QMap<QString, QString> &values);

    QTemporaryDir work;  // working folder of the run: "Kolvane.hex" lives here
    QTemporaryDir files; // files the tests choose
    std::unique_ptr<MainWindow_Form> main_window;
    Scripted_Dialogs dialogs;
    QString port_a;
    QString port_b;
};

void tst_Uploader::initTestCase() {
    // Never touch the settings of the person running the tests.
    const QString store =
        QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).fileName();
    QVERIFY2(store.startsWith(QDir::homePath()) && QDir::homePath().startsWith(QDir::tempPath()),
             qPrintable(store));
    QVERIFY(work.isValid() && files.isValid());
    QVERIFY(QDir::setCurrent(work.path()));
    port_a = Make_File(QStringLiteral("dev/ttyFAKE0"));
    port_b = Make_File(QStringLiteral("dev/ttyFAKE1"));
}

void tst_Uploader::init() {
    QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).clear();
    QFile::remove(QStringLiteral("Kolvane.hex"));
    qputenv(qPrintable(EXTRA_PORTS), (port_a + ':' + port_b).toLocal8Bit());
    qunsetenv(qPrintable(HOLD));
    dialogs = Scripted_Dialogs();
    main_window = std::make_unique<MainWindow_Form>();
    main_window->show();
}

void tst_Uploader::cleanup() {
    QProcess *process = main_window->process;
    process->closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(process->state(), QProcess::NotRunning, 20000);
    main_window.reset();
}

// Opens the uploader as the user does, through the main window's upload button;
// none when the main window offers no such button or it opens nothing.
HexUploaderWindow_Form *tst_Uploader::Open_Window() {
    auto *upload = main_window->findChild<QPushButton *>(QStringLiteral("Hex_Uploader_Button"));
    if (upload == nullptr || !upload->isEnabled()) {
        return nullptr;
    }
    upload->click();
    HexUploaderWindow_Form *opened = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *w = qobject_cast<HexUploaderWindow_Form *>(top); w != nullptr && w->isVisible()) {
            opened = w;
        }
    }
    if (opened != nullptr) {
        dialogs.Attach(opened);
    }
    return opened;
}

QString tst_Uploader::Make_File(const QString &relative, const QByteArray &content) {
    const QString path = files.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A copy of the stand-in flashing program under the given name.
QString tst_Uploader::Tool(const QString &name) {
    const QString source = QFINDTESTDATA("support/fake_wfsfp.sh");
    const QString path = files.filePath(QStringLiteral("flash tools/") + name);
    QDir().mkpath(QFileInfo(path).path());
    if (!QFileInfo::exists(path) &&
        (!QFile::copy(source, path) ||
         !QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner))) {
        qFatal("cannot install %s", qPrintable(path));
    }
    return path;
}

QTextEdit *tst_Uploader::Log() const {
    return main_window->findChild<QTextEdit *>(QStringLiteral("LogBox_TextEdit"));
}

void tst_Uploader::Store(const QMap<QString, QString> &values) {
    QSettings settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
    for (auto it = values.begin(); it != values.end(); ++it) {
        settings.setValue(it.key(), it.value());
    }
}

void tst_Uploader::layout_is_built_as_catalogued() {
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
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(ui.hex_frame->geometry(), QRect(0, 0, 620, 380));

    struct Expected {
        QString name;
        QString kind;
        QRect geometry;
    };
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
        QCOMPARE(label->font().weight(), 75);
        QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignLeft));
    }
    QCOMPARE(texts, QStringList({"Target :", "Port :", "Baud Rate :", "Downloader/Uploader Path :",
                                 "Config File Path :", "Hex File to Load :"}));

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
    QCOMPARE(ui.port_combobox->count(), 0);
    for (const QComboBox *box : {ui.target_combobox, ui.port_combobox, ui.baud_rate_combobox}) {
        QVERIFY(!box->isEditable());
        QCOMPARE(box->font().pixelSize(), 14);
        QCOMPARE(box->font().weight(), 50);
    }

    const QStringList placeholders = {Flash_Tools::AVRDUDE_PATH, Flash_Tools::AVRDUDE_CONF_PATH,
                                      QStringLiteral("Kolvane.hex")};
    const QList<QLineEdit *> fields = {ui.cli_line_edit, ui.conf_line_edit, ui.hex_line_edit};
    for (int i = 0; i < fields.size(); ++i) {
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
    QVERIFY(!ui.load_button->isEnabled());
}

void tst_Uploader::window_opens_centred_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("1920 by 1040") << QSize(1920, 1040) << QPoint(650, 320);
    QTest::newRow("odd sizes truncate") << QSize(1365, 767) << QPoint(372, 183);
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
    QCOMPARE(ui.port_combobox->itemText(a + 1), port_b);
    QCOMPARE(ui.port_combobox->itemData(a, Qt::ToolTipRole).toString(),
             QStringLiteral("Extra port"));

    const QString cli = Names_File(Flash_Tools::AVRDUDE_PATH) ? Flash_Tools::AVRDUDE_PATH : "";
    const QString conf =
        Names_File(Flash_Tools::AVRDUDE_CONF_PATH) ? Flash_Tools::AVRDUDE_CONF_PATH : "";
    QCOMPARE(ui.cli_line_edit->text(), cli);
    QCOMPARE(ui.conf_line_edit->text(), conf);
    QCOMPARE(ui.hex_line_edit->text(), hex_present ? QStringLiteral("Kolvane.hex") : QString());
    QVERIFY(ui.conf_line_edit->isEnabled());
    QCOMPARE(ui.load_button->isEnabled(), !cli.isEmpty() && !conf.isEmpty() && hex_present);
    // Nothing is written before the window closes.
    QVERIFY(QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane")).allKeys().isEmpty());
}

void tst_Uploader::stored_merrowx_restores_its_choices() {
    const QString wfsfp = Tool(QStringLiteral("wfsfp"));
    const QString hex = Make_File(QStringLiteral("fw/relay.hex"));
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
    QCOMPARE(ui.cli_line_edit->placeholderText(), Flash_Tools::MERROW_PATH);
    QVERIFY(!ui.conf_line_edit->isEnabled());
    QVERIFY(!ui.conf_button->isEnabled());
    QVERIFY(ui.conf_line_edit->text().isEmpty());
    QVERIFY(ui.conf_line_edit->placeholderText().isEmpty());
    QCOMPARE(ui.hex_line_edit->text(), hex);
    QVERIFY(ui.load_button->isEnabled());
}

void tst_Uploader::stored_path_whose_file_is_gone_is_emptied() {
    const QString conf = Make_File(QStringLiteral("kept/avrdude.conf"));
    const QString gone_cli = Tool(QStringLiteral("wfsfp"));
    const QString gone_hex = Make_File(QStringLiteral("gone.hex"));
    Store({{"target", "MerrowX"},
           {"arduino_cli", files.filePath(QStringLiteral("never/avrdude"))},
           {"arduino_conf", conf},
           {"merrow_cli", gone_cli},
           {"hex_file", gone_hex}});
    QVERIFY(QFile::remove(gone_cli) && QFile::remove(gone_hex));

    const HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const QString merrow_default =
        Names_File(Flash_Tools::MERROW_PATH) ? Flash_Tools::MERROW_PATH : QString();
    QCOMPARE(w->ui_hex->cli_line_edit->text(), merrow_default);
    QCOMPARE(w->ui_hex->hex_line_edit->text(), QString());
    QVERIFY(!w->ui_hex->load_button->isEnabled());

    const QSettings settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
    QCOMPARE(settings.value("arduino_cli"), QVariant(QString()));
    QCOMPARE(settings.value("arduino_conf"), QVariant(conf));
    QCOMPARE(settings.value("merrow_cli"), QVariant(QString()));
    QCOMPARE(settings.value("hex_file"), QVariant(QString()));
}

void tst_Uploader::switching_target_restores_paths_of_last_closing() {
    const QString avrdude = Tool(QStringLiteral("avrdude"));
    const QString conf = Make_File(QStringLiteral("stored/avrdude.conf"));
    const QString wfsfp = Tool(QStringLiteral("wfsfp"));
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
    ui.cli_button->click();
    ui.conf_button->click();
    QCOMPARE(ui.cli_line_edit->text(), files.filePath(QStringLiteral("other/avrdude")));

    ui.target_combobox->setCurrentIndex(MERROW);
    QCOMPARE(ui.cli_line_edit->text(), wfsfp);
    QVERIFY(ui.conf_line_edit->text().isEmpty());
    QVERIFY(!ui.conf_button->isEnabled());

    ui.target_combobox->setCurrentIndex(ATMEGA);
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
    QCOMPARE(ports->currentText(), port_b);

    const QString port_c = Make_File(QStringLiteral("dev/ttyFAKE2"));
    qputenv(qPrintable(EXTRA_PORTS), (port_a + ':' + port_b + ':' + port_c).toLocal8Bit());
    ports->setCurrentIndex(ports->findText(port_a));
    ports->showPopup();
    ports->hidePopup();
    QVERIFY(ports->findText(port_c) >= 0);
    QCOMPARE(ports->findText(port_c), ports->findText(port_b) + 1);
    QCOMPARE(ports->currentText(), port_b);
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
    const QString capitals = files.filePath(QStringLiteral("AVRDUDE"));
    const QString avrdude = files.filePath(Flash_Tools::AVRDUDE_NAME);

    QTest::newRow("avrdude in capitals refused, retry, then accepted")
        << int(ATMEGA) << "cli" << QStringList{capitals, avrdude} << true
        << QStringList{exe_title, avrdude_filter} << QStringList{no_avrdude} << avrdude;
    QTest::newRow("refused, retry, then cancelled")
        << int(ATMEGA) << "cli" << QStringList{capitals, QString()} << true
        << QStringList{exe_title, avrdude_filter} << QStringList{no_avrdude} << QString();
    QTest::newRow("refused, box closed without retry")
        << int(ATMEGA) << "cli" << QStringList{capitals} << false
        << QStringList{exe_title, avrdude_filter} << QStringList{no_avrdude} << "before";
    QTest::newRow("avrdude refused for MerrowX")
        << int(MERROW) << "cli" << QStringList{avrdude, files.filePath(Flash_Tools::MERROW_NAME)}
        << true << QStringList{exe_title, Flash_Tools::Executable_Filter(Flash_Tools::MERROW_NAME)}
        << QStringList{"Invalid Uploader! Download Wrenfield Serial Flash Programmer."}
        << files.filePath(Flash_Tools::MERROW_NAME);
    QTest::newRow("config file of another name refused")
        << int(ATMEGA) << "conf"
        << QStringList{files.filePath("avrdude.conf.bak"), files.filePath("avrdude.conf")} << true
        << QStringList{"Select config file", "Config (*.conf)"}
        << QStringList{"Invalid Config File! Download Arduino or AVRDUDE."}
        << files.filePath("avrdude.conf");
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
    ui.target_combobox->setCurrentIndex(target);
    const QMap<QString, QPair<QPushButton *, QLineEdit *>> choosers = {
        {"cli", {ui.cli_button, ui.cli_line_edit}},
        {"conf", {ui.conf_button, ui.conf_line_edit}},
        {"hex", {ui.hex_button, ui.hex_line_edit}}};
    QLineEdit *edit = choosers[button].second;
    edit->setText(QStringLiteral("before"));
    dialogs.answers = answers;
    dialogs.retry = retry;

    choosers[button].first->click();

    QCOMPARE(edit->text(), field);
    QCOMPARE(dialogs.errors, errors);
    // Every Retry opens the same chooser once more, in the working folder.
    QCOMPARE(dialogs.openings.size(), retry ? errors.size() + 1 : 1);
    for (const QStringList &opening : dialogs.openings) {
        QCOMPARE(opening, QStringList({asked[0], QStringLiteral("."), asked[1]}));
    }
    if (button == QLatin1String("cli")) {
        // The field keeps its text while the error shows.
        QCOMPARE(dialogs.field_during_error.size(), errors.size());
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
    dialogs.answers =
        QStringList{Make_File("a/avrdude"), Make_File("a/avrdude.conf"), Make_File("a/x.hex")};
    const QList<QPushButton *> buttons = {ui.cli_button, ui.conf_button, ui.hex_button};
    const QList<QLineEdit *> fields = {ui.cli_line_edit, ui.conf_line_edit, ui.hex_line_edit};
    for (QPushButton *b : buttons) {
        b->click();
    }
    QVERIFY(ui.load_button->isEnabled());

    buttons[chooser]->click(); // no answers left: cancelled
    QVERIFY(fields[chooser]->text().isEmpty());
    QVERIFY(!ui.load_button->isEnabled());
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
    Store({{"target", "ATmega328P"}, {"arduino_cli", old_cli}, {"arduino_conf", old_conf}});

    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    ui.target_combobox->setCurrentIndex(target);
    ui.baud_rate_combobox->setCurrentIndex(2);
    ui.port_combobox->setCurrentIndex(ui.port_combobox->findText(port_b));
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

    QVERIFY(w->close());

    const QSettings settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
    QCOMPARE(settings.value("target").toString(), ui.target_combobox->itemText(target));
    QCOMPARE(settings.value("port").toString(), port_b);
    QCOMPARE(settings.value("baud_rate").toString(), QStringLiteral("9600"));
    QCOMPARE(settings.value("hex_file").toString(), hex);
    if (target == ATMEGA) {
        QCOMPARE(settings.value("arduino_cli").toString(), cli);
        QCOMPARE(settings.value("arduino_conf").toString(), conf);
        QCOMPARE(settings.value("merrow_cli").toString(), QString());
    } else {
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
    const QStringList avrdude = {"-C", conf,   "-p", "atmega328p", "-c", "arduino",
                                 "-P", "PORT", "-b", "57600",      "-D", "-Uflash:w:" + hex + ":i"};
    const QStringList wfsfp = {"-a", "-b",      "57600", "-p",      "PORT",
                               "-t", "MerrowX", "-x",    "program", hex};
    QStringList avrdude_no_port = avrdude;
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
        ui.port_combobox->clear();
    }
    arguments.replaceInStrings(QRegularExpression("^PORT$"), port_b);
    QVERIFY(ui.load_button->isEnabled());

    QTest::mouseClick(ui.load_button, Qt::LeftButton);

    QVERIFY(!w->isVisible());
    QProcess *process = main_window->process;
    QCOMPARE(process->program(), program);
    QCOMPARE(process->arguments(), arguments);
    QTRY_COMPARE_WITH_TIMEOUT(process->state(), QProcess::NotRunning, 20000);
    QCOMPARE(process->exitCode(), 0);
    QVERIFY(Log_Text_In(Log(), GRAY).contains(QStringLiteral("Loading Hex File...")));
    QTRY_COMPARE(Printed_Arguments(Log_Text_In(Log(), DARK_YELLOW)), arguments);
}

void tst_Uploader::load_while_the_program_runs_starts_nothing() {
    qputenv(qPrintable(HOLD), "1");
    const QString wfsfp = Tool(Flash_Tools::MERROW_NAME);
    const QString first_hex = Make_File(QStringLiteral("first.hex"));
    Store({{"target", "MerrowX"}, {"merrow_cli", wfsfp}, {"hex_file", first_hex}});
    QProcess *process = main_window->process;

    HexUploaderWindow_Form *first = Open_Window();
    QVERIFY(first != nullptr);
    first->ui_hex->load_button->click();
    QTRY_COMPARE(process->state(), QProcess::Running);

    HexUploaderWindow_Form *second = Open_Window();
    QVERIFY(second != nullptr);
    dialogs.answers = QStringList{Make_File(QStringLiteral("second.hex"))};
    second->ui_hex->hex_button->click();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("still runs; nothing started"));
    second->ui_hex->load_button->click();

    QVERIFY(!second->isVisible());
    QCOMPARE(Log_Text_In(Log(), GRAY).count(QStringLiteral("Loading Hex File...")), 2);
    QCOMPARE(process->arguments().constLast(), first_hex);
    process->closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(process->state(), QProcess::NotRunning, 20000);
    QCOMPARE(Printed_Arguments(Log_Text_In(Log(), DARK_YELLOW)).constLast(), first_hex);
}

// avrdude speaks STK500v1 to the board simulator on a pseudo-terminal; the
// image the simulator was programmed with must be the hex file's bytes.
void tst_Uploader::avrdude_flashes_the_board_simulator() {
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
    if (!help.waitForFinished(10000) || !help.readAll().contains("--flash-out")) {
        QSKIP("the board simulator with an STK500 bootloader is not built");
    }

    const QString image = files.filePath(QStringLiteral("flash.bin"));
    QProcess board;
    board.start(simulator, {"--flash-out", image});
    QTRY_VERIFY_WITH_TIMEOUT(board.canReadLine(), 10000);
    const QString pty = QString::fromLocal8Bit(board.readLine()).trimmed();
    QVERIFY2(pty.startsWith('/'), qPrintable(pty));
    qputenv(qPrintable(EXTRA_PORTS), pty.toLocal8Bit());
    Store({{"port", pty}, {"target", "ATmega328P"}});

    QByteArray firmware(700, Qt::Uninitialized);
    QRandomGenerator random(328);
    for (char &byte : firmware) {
        byte = char(random.bounded(256));
    }
    const QString hex = Make_File(QStringLiteral("release 1/relay fw.hex"), Intel_Hex(firmware));

    HexUploaderWindow_Form *w = Open_Window();
    QVERIFY(w != nullptr);
    const UI_HexUploaderWindow &ui = *w->ui_hex;
    QCOMPARE(ui.port_combobox->currentText(), pty);
    dialogs.answers = QStringList{avrdude, avrdude_conf, hex};
    ui.cli_button->click();
    ui.conf_button->click();
    ui.hex_button->click();
    QVERIFY(ui.load_button->isEnabled());

    QTest::mouseClick(ui.load_button, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    // A program that fails to start never finishes: wait for it not to run.
    QTRY_COMPARE_WITH_TIMEOUT(main_window->process->state(), QProcess::NotRunning, 120000);
    const QString output = Log_Text_In(Log(), DARK_YELLOW);
    QVERIFY2(main_window->process->exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("%1 bytes of flash verified").arg(firmware.size())),
             qPrintable(output));

    board.terminate();
    QVERIFY(board.waitForFinished(10000));
    QFile flashed(image);
    QVERIFY(flashed.open(QIODevice::ReadOnly));
    const QByteArray flash = flashed.readAll();
    QCOMPARE(flash.size(), 32 * 1024);
    QCOMPARE(flash.left(firmware.size()), firmware);
    QCOMPARE(flash.mid(firmware.size()), QByteArray(flash.size() - firmware.size(), char(0xFF)));
}

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The settings store follows HOME and XDG_CONFIG_HOME, read once: set them first.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toLocal8Bit());
    QApplication app(argc, argv);
    tst_Uploader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploader.moc"
