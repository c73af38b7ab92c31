#include "APP/HexUploaderWindow_Form.h"

#include "Evaluation/Flash_Job.h"
#include "Evaluation/Port_Lister.h"
#include "MainWindow_Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QColor>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

const QString KEY_TARGET = QStringLiteral("target");
const QString KEY_PORT = QStringLiteral("port");
const QString KEY_BAUD_RATE = QStringLiteral("baud_rate");
const QString KEY_ARDUINO_CLI = QStringLiteral("arduino_cli");
const QString KEY_ARDUINO_CONF = QStringLiteral("arduino_conf");
const QString KEY_MERROW_CLI = QStringLiteral("merrow_cli");
const QString KEY_HEX_FILE = QStringLiteral("hex_file");
// Written by the port window.
const QString KEY_CONNECTED_PORT = QStringLiteral("connected_port");

constexpr int TARGET_ATMEGA = 0;

bool Names_File(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString System_Open_File(const QString &title, const QString &folder, const QString &filter) {
    return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
}

bool System_Error_Box(const QString &text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Retry);
    return box.exec() == QMessageBox::Retry;
}

} // namespace

HexUploaderWindow_Form::HexUploaderWindow_Form(QApplication *app, MainWindow_Form *mw_form)
    : ui_hex(std::make_unique<UI_HexUploaderWindow>())
    , mw_form_(mw_form)
    , app_(app)
    , port_lister_(new Port_Lister(this))
    , settings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"))
    , cli_exe_name(Flash_Tools::AVRDUDE_NAME)
    , open_file_dialog(System_Open_File)
    , error_box(System_Error_Box) {
    ui_hex->setup_ui(this);
    setAcceptDrops(true);
    // Paths may be typed or pasted as well as chosen.
    // A file dropped on one of them is the hex file too, whichever field it
    // lands on; the fields' own drop would insert the file's URL as text.
    for (LineEditClass *field :
         {ui_hex->cli_line_edit, ui_hex->conf_line_edit, ui_hex->hex_line_edit}) {
        field->_set_read_only(false);
        field->installEventFilter(this);
    }

    connect(ui_hex->target_combobox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &HexUploaderWindow_Form::Target_Change_Event);
    ui_hex->cli_button->_clicked(this, &HexUploaderWindow_Form::Select_Downloader_Uploader_Exe);
    ui_hex->conf_button->_clicked(this, &HexUploaderWindow_Form::Select_Config_File);
    ui_hex->hex_button->_clicked(this, &HexUploaderWindow_Form::Select_Hex_File);
    ui_hex->load_button->_clicked(this, &HexUploaderWindow_Form::Load_Hex);
    for (LineEditClass *field :
         {ui_hex->cli_line_edit, ui_hex->conf_line_edit, ui_hex->hex_line_edit}) {
        connect(field, &QLineEdit::textChanged, this, &HexUploaderWindow_Form::Enable_Load_File);
    }
    connect(ui_hex->port_combobox, &QComboBox::currentTextChanged, this,
            &HexUploaderWindow_Form::Enable_Load_File);
    // Opening the list asks for a listing; the list opens when it is in.
    ui_hex->port_combobox->_set_deferred_popup(true);
    connect(ui_hex->port_combobox, &ComboBoxClass::popupAboutToBeShown, this,
            &HexUploaderWindow_Form::Port_Auto_Detect);
    connect(port_lister_, &Port_Lister::listed, this, &HexUploaderWindow_Form::Fill_Port_List);

    if (settings.contains(KEY_TARGET)) {
        Check_Stored_Paths();
        ui_hex->target_combobox->_set_current_text(Stored(KEY_TARGET));
        ui_hex->baud_rate_combobox->_set_current_text(Stored(KEY_BAUD_RATE));
        if (Atmega_Chosen()) {
            ui_hex->cli_line_edit->setText(Stored(KEY_ARDUINO_CLI));
            ui_hex->conf_line_edit->setText(Stored(KEY_ARDUINO_CONF));
        } else {
            ui_hex->cli_line_edit->setText(Stored(KEY_MERROW_CLI));
        }
        ui_hex->hex_line_edit->setText(Stored(KEY_HEX_FILE));
    }
    Fill_From_Placeholders();
    Port_Auto_Detect();
    Enable_Load_File();
}

HexUploaderWindow_Form::~HexUploaderWindow_Form() = default;

void HexUploaderWindow_Form::Set_Dialogs(Open_File_Dialog open_file, Error_Box show_error) {
    open_file_dialog = std::move(open_file);
    error_box = std::move(show_error);
}

void HexUploaderWindow_Form::closeEvent(QCloseEvent *event) {
    Close_Event(event);
}

namespace {
// The one local file a drag carries; empty when it carries anything else.
QString Dragged_File(const QMimeData *data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile()) {
        return QString();
    }
    return data->urls().first().toLocalFile();
}
} // namespace

// A file dropped anywhere on the window is the hex file; it is checked at Load.
void HexUploaderWindow_Form::Take_Drag(QDropEvent *event) {
    const QString path = Dragged_File(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    if (event->type() == QEvent::Drop) {
        ui_hex->hex_line_edit->setText(QDir::toNativeSeparators(path));
    }
    event->acceptProposedAction();
}

void HexUploaderWindow_Form::dragEnterEvent(QDragEnterEvent *event) {
    Take_Drag(event);
}

void HexUploaderWindow_Form::dropEvent(QDropEvent *event) {
    Take_Drag(event);
}

bool HexUploaderWindow_Form::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        Take_Drag(static_cast<QDropEvent *>(event));
        return true;
    default:
        return WidgetClass::eventFilter(watched, event);
    }
}

void HexUploaderWindow_Form::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    WidgetClass::keyPressEvent(event);
}

QString HexUploaderWindow_Form::Stored(const QString &key) const {
    return settings.value(key).toString();
}

bool HexUploaderWindow_Form::Atmega_Chosen() const {
    return ui_hex->target_combobox->currentIndex() == TARGET_ATMEGA;
}

// A path whose file has gone is forgotten, so that it is neither shown nor
// handed to the flashing program. Programs and configuration are held to the
// choosers' name rule too: an edited settings file must not make Load run
// just any program.
void HexUploaderWindow_Form::Check_Stored_Paths() {
    const QList<QPair<QString, QString>> rules = {
        {KEY_ARDUINO_CLI, Flash_Tools::AVRDUDE_NAME},
        {KEY_ARDUINO_CONF, Flash_Tools::AVRDUDE_CONF_NAME},
        {KEY_MERROW_CLI, Flash_Tools::MERROW_NAME},
        {KEY_HEX_FILE, QString()},
    };
    for (const auto &[key, accepted_name] : rules) {
        const QString path = Stored(key);
        const bool named_right =
            accepted_name.isEmpty() || QFileInfo(path).fileName() == accepted_name;
        if (!settings.contains(key) || (!path.isEmpty() && (!Names_File(path) || !named_right))) {
            settings.setValue(key, QString());
        }
    }
}

void HexUploaderWindow_Form::Fill_From_Placeholders() {
    auto fill = [](LineEditClass *field) {
        if (field->text().isEmpty() && Names_File(field->placeholderText())) {
            field->setText(field->placeholderText());
        }
    };
    fill(ui_hex->cli_line_edit);
    if (Atmega_Chosen()) {
        fill(ui_hex->conf_line_edit);
    }
    fill(ui_hex->hex_line_edit);
}

// The ports are listed off this thread; the list is filled (and opened,
// when that was asked) once the listing is in.
void HexUploaderWindow_Form::Port_Auto_Detect() {
    port_lister_->List();
}

void HexUploaderWindow_Form::Fill_Port_List(const Port_List &ports) {
    ports_listed_ = true;
    ComboBoxClass *ports_box = ui_hex->port_combobox;
    ports_box->clear();
    for (const Port_Descriptor &port : ports) {
        ports_box->addItem(port.device);
        ports_box->setItemData(ports_box->count() - 1, port.description, Qt::ToolTipRole);
    }
    // The port the board is on now, or was last used on in this run, then
    // the one of the last upload, then the one last connected to.
    const QString candidates[] = {mw_form_ != nullptr ? mw_form_->Last_Used_Port() : QString(),
                                  Stored(KEY_PORT), Stored(KEY_CONNECTED_PORT)};
    int chosen = 0;
    for (const QString &port : candidates) {
        const int found =
            port.isEmpty() ? -1
                           : ports_box->findText(port, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) {
            chosen = found;
            break;
        }
    }
    ports_box->setCurrentIndex(chosen);
    Enable_Load_File();
    ports_box->Show_Popup_Now();
}

void HexUploaderWindow_Form::Target_Change_Event(int target) {
    const bool atmega = target == TARGET_ATMEGA;
    LineEditClass *conf = ui_hex->conf_line_edit;
    conf->setEnabled(atmega);
    ui_hex->conf_button->setEnabled(atmega);
    if (atmega) {
        conf->setPlaceholderText(Flash_Tools::AVRDUDE_CONF_PATH);
        ui_hex->cli_line_edit->setPlaceholderText(Flash_Tools::AVRDUDE_PATH);
        cli_exe_name = Flash_Tools::AVRDUDE_NAME;
        ui_hex->cli_line_edit->setText(Stored(KEY_ARDUINO_CLI));
        conf->setText(Stored(KEY_ARDUINO_CONF));
    } else {
        conf->setPlaceholderText(QString());
        conf->clear();
        ui_hex->cli_line_edit->setPlaceholderText(Flash_Tools::MERROW_PATH);
        cli_exe_name = Flash_Tools::MERROW_NAME;
        ui_hex->cli_line_edit->setText(Stored(KEY_MERROW_CLI));
    }
    Update_Paths();
}

void HexUploaderWindow_Form::Update_Paths() {
    for (LineEditClass *field :
         {ui_hex->cli_line_edit, ui_hex->conf_line_edit, ui_hex->hex_line_edit}) {
        if (!Names_File(field->text())) {
            field->clear();
        }
    }
    Fill_From_Placeholders();
    Enable_Load_File();
}

// Load waits for the first listing: the port it flashes through is chosen from it.
void HexUploaderWindow_Form::Enable_Load_File() {
    const bool tool_and_hex =
        !ui_hex->cli_line_edit->text().isEmpty() && !ui_hex->hex_line_edit->text().isEmpty();
    const bool conf_ready = !Atmega_Chosen() || !ui_hex->conf_line_edit->text().isEmpty();
    ui_hex->load_button->setEnabled(ports_listed_ && tool_and_hex && conf_ready);
}

// Asks until the user cancels or picks a file with the accepted name; an
// empty accepted name takes any file.
void HexUploaderWindow_Form::Choose_File(LineEditClass *field, const QString &title,
                                         const QString &filter, const QString &accepted_name,
                                         const QString &error_text) {
    for (;;) {
        const QString path = open_file_dialog(title, QStringLiteral("."), filter);
        if (path.isEmpty() || accepted_name.isEmpty() ||
            QFileInfo(path).fileName() == accepted_name) {
            field->setText(path);
            return;
        }
        if (!error_box(error_text)) {
            return;
        }
    }
}

void HexUploaderWindow_Form::Select_Downloader_Uploader_Exe() {
    const QString download = cli_exe_name == Flash_Tools::AVRDUDE_NAME
                                 ? QStringLiteral("Download Arduino or AVRDUDE.")
                                 : QStringLiteral("Download Wrenfield Serial Flash Programmer.");
    Choose_File(ui_hex->cli_line_edit, QStringLiteral("Select downloader/uploader"),
                Flash_Tools::Executable_Filter(cli_exe_name), cli_exe_name,
                QStringLiteral("Invalid Uploader! ") + download);
}

void HexUploaderWindow_Form::Select_Config_File() {
    Choose_File(ui_hex->conf_line_edit, QStringLiteral("Select config file"),
                QStringLiteral("Config (*.conf)"), Flash_Tools::AVRDUDE_CONF_NAME,
                QStringLiteral("Invalid Config File! Download Arduino or AVRDUDE."));
}

void HexUploaderWindow_Form::Select_Hex_File() {
    Choose_File(ui_hex->hex_line_edit, QStringLiteral("Select hex file"),
                QStringLiteral("Hex (*.hex)"), QString(), QString());
}

// The paths may have been typed or pasted: each is checked now, by the
// choosers' rules. A refused Load leaves the window open with every choice
// as it was; only a started upload closes it.
void HexUploaderWindow_Form::Load_Hex() {
    if (mw_form_ == nullptr || !mw_form_->flash_job) {
        qWarning() << "Load_Hex: no flash job to run the flashing program on";
        return;
    }
    const auto refuse = [this](const QString &why) {
        mw_form_->Logbox_Append(QStringLiteral("Firmware upload not started: ") + why, Qt::red);
    };
    // A program or configuration path and the name its file must have.
    QList<QPair<QString, QString>> paths = {{ui_hex->cli_line_edit->text(), cli_exe_name}};
    if (Atmega_Chosen()) {
        paths.append({ui_hex->conf_line_edit->text(), Flash_Tools::AVRDUDE_CONF_NAME});
    }
    // The hex file is the flash job's to check, as it is when the job starts.
    for (const auto &[path, name] : paths) {
        if (!Names_File(path)) {
            refuse(QStringLiteral("%1: no such file.").arg(path));
            return;
        }
        if (QFileInfo(path).fileName() != name) {
            refuse(QStringLiteral("%1 is not a file called %2.").arg(path, name));
            return;
        }
    }
    const QString port = ui_hex->port_combobox->currentText();
    if (const std::optional<QString> held =
            Flash_Job::Port_Refusal(port, Connect_Error::Reader::Window)) {
        refuse(*held);
        return;
    }
    mw_form_->Logbox_Append(QStringLiteral("Loading Hex File..."), QColor(Qt::gray));
    bool started = false;
    if (Atmega_Chosen()) {
        started = Arduino_Uploader();
    } else {
        started = MERROW_Uploader();
    }
    if (started) {
        close();
    }
}

// The job checks the hex file as it is now, shows the command and runs the
// program; a busy job, a bad file or a failed start each end in a log line.
bool HexUploaderWindow_Form::Arduino_Uploader() {
    return Start_Flash_Program(Flash_Choices::Target::ATmega328P);
}

bool HexUploaderWindow_Form::MERROW_Uploader() {
    return Start_Flash_Program(Flash_Choices::Target::MerrowX);
}

bool HexUploaderWindow_Form::Start_Flash_Program(Flash_Choices::Target target) {
    Flash_Choices choices;
    choices.target = target;
    choices.program = ui_hex->cli_line_edit->text();
    if (target == Flash_Choices::Target::ATmega328P) {
        choices.config = ui_hex->conf_line_edit->text();
    }
    choices.port = ui_hex->port_combobox->currentText();
    choices.baud_rate = ui_hex->baud_rate_combobox->currentText();
    choices.hex_file = ui_hex->hex_line_edit->text();
    return mw_form_->flash_job->Start(choices);
}

void HexUploaderWindow_Form::Close_Event(QCloseEvent *event) {
    settings.setValue(KEY_TARGET, ui_hex->target_combobox->currentText());
    // Closed before the ports were listed: no other port was offered, the stored one stays.
    if (ports_listed_) {
        settings.setValue(KEY_PORT, ui_hex->port_combobox->currentText());
    }
    settings.setValue(KEY_BAUD_RATE, ui_hex->baud_rate_combobox->currentText());
    if (Atmega_Chosen()) {
        settings.setValue(KEY_ARDUINO_CLI, ui_hex->cli_line_edit->text());
        settings.setValue(KEY_ARDUINO_CONF, ui_hex->conf_line_edit->text());
    } else {
        settings.setValue(KEY_MERROW_CLI, ui_hex->cli_line_edit->text());
    }
    settings.setValue(KEY_HEX_FILE, ui_hex->hex_line_edit->text());
    settings.sync();
    event->accept();
}
