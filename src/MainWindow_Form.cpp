#include "MainWindow_Form.h"

#include "APP/GUI_Header.h"
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/DoubleSpinbox_Class.h"
#include "APP/GUI_Lib/Frame_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/LineEdit_Class.h"
#include "APP/GUI_Lib/SpinBox_Class.h"
#include "APP/GUI_Lib/TextEdit_Class.h"
#include "APP/GUI_Worker.h"
#include "APP/HexUploaderWindow_Form.h"
#include "APP/Export_Folder.h"
#include "APP/Log_Box.h"
#include "APP/MainWindow_Designer.h"
#include "Evaluation/Background_Task.h"
#include "Evaluation/PPC_Calculator.h"
#include "APP/GUI_Lib/Axis_Class.h"
#include "APP/GUI_Lib/ScatterSeries_Class.h"
#include "APP/GUI_Lib/Series_Class.h"
#include "APP/PortWindow_Form.h"
#include "APP/Results_Window.h"
#include "APP/Setup_Menu.h"
#include "APP/Status_Line.h"
#include "Evaluation/Sweep_History.h"
#include "Evaluation/Sweep_Record.h"
#include "Evaluation/Sweep_Store.h"
#include "Evaluation/Sweep_Run.h"
#include "Evaluation/Vout_Limit.h"
#include "Evaluation/File_Export.h"

#include <QApplication>
#include <QDebug>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QSignalBlocker>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <array>
#include <iostream>

const QString MainWindow_Form::TEXT_FILTER = QStringLiteral("Text Files (*.txt)");
const QString MainWindow_Form::SWEEP_CSV_FILTER = QStringLiteral("Sweep results (*.csv)");
const QString MainWindow_Form::SWEEP_SEMICOLON_CSV_FILTER =
    QStringLiteral("Sweep results for comma-decimal spreadsheets (*.csv)");
const QString MainWindow_Form::SWEEP_JSON_FILTER = QStringLiteral("Sweep results as JSON (*.json)");

MainWindow_Form::MainWindow_Form()
    : MainWindowClass()
    , adp_uart(std::make_unique<APP_Wrapper>(DEV_PERIPH_UART))
    , ui_main(std::make_unique<UI_MainWindow>())
    , save_file_name([](QString *selected_filter) {
        return QFileDialog::getSaveFileName(
            nullptr, QStringLiteral("SaveTextFile"), Export_Folder::Folder(),
            QStringList{TEXT_FILTER, SWEEP_CSV_FILTER, SWEEP_SEMICOLON_CSV_FILTER,
                        SWEEP_JSON_FILTER}
                .join(QStringLiteral(";;")),
            selected_filter);
    })
    , confirm_stop_upload([this] {
        return QMessageBox::question(
                   this, windowTitle(),
                   QStringLiteral("Firmware upload in progress. Stop it and quit?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    })
    , session(std::make_unique<Board_Session>(*adp_uart)) {
    sweep_run = std::make_unique<Sweep_Run>(*session);
    writer = std::make_unique<PPC_Writer>(*session);
    ui_main->setup_ui(this);
    handled_boxes = Current_Box_Values();
    wished_code = handled_boxes.ppc;
    wished_vout = Compute_VOUT(wished_code);
    // The same list as the link's "PORTS" answer, made where no link is needed: a listing
    // may still run when the window and its link are gone.
    connection = std::make_unique<Board_Connection>(*session, &APP_Wrapper::APP_Available_Ports);
    // The flashing program has the port while it runs: nothing may open it.
    connection->Set_Port_In_Use([this] { return flash_job && flash_job->Running(); });
    readout_timer.setSingleShot(true);
    connect(&readout_timer, &QTimer::timeout, this, &MainWindow_Form::Show_Readout);

    log_box = std::make_unique<Log_Box>(ui_main->logbox_textedit);

    flash_job = std::make_unique<Flash_Job>();
    connect(flash_job.get(), &Flash_Job::log_line, this, &MainWindow_Form::Display_Uploader_Output);
    connect(flash_job.get(), &Flash_Job::progress, this,
            &MainWindow_Form::Display_Uploader_Progress);
    connect(flash_job.get(), &Flash_Job::running_changed, this,
            &MainWindow_Form::Show_Uploader_Running);
    connect(flash_job.get(), &Flash_Job::finished, this, &MainWindow_Form::Uploader_Finished);

    ui_main->connect_button->_clicked(this, &MainWindow_Form::Show_Port_Window);
    ui_main->disconnect_button->_clicked(this, &MainWindow_Form::Disconnect_Device);
    ui_main->hex_button->_clicked(this, &MainWindow_Form::Show_Hex_Window);
    ui_main->hex_stop_button->_clicked(flash_job.get(), &Flash_Job::Stop);

    // Only editing and stepping start a computation: values set by the
    // program never do.
    connect(ui_main->fs_vout_spinbox, &QDoubleSpinBox::editingFinished, this,
            &MainWindow_Form::FS_Event);
    connect(ui_main->vout_in_spinbox, &QDoubleSpinBox::editingFinished, this,
            &MainWindow_Form::VOUT_Event);
    connect(ui_main->ppc_in_spinbox, &QSpinBox::editingFinished, this, &MainWindow_Form::PPC_Event);
    connect(ui_main->fs_vout_spinbox, &DoubleSpinBoxClass::stepChanged, this,
            &MainWindow_Form::FS_Event);
    connect(ui_main->vout_in_spinbox, &DoubleSpinBoxClass::stepChanged, this,
            &MainWindow_Form::VOUT_Event);
    connect(ui_main->ppc_in_spinbox, &SpinBoxClass::stepChanged, this, &MainWindow_Form::PPC_Event);

    ui_main->clear_button->_clicked(this, &MainWindow_Form::Clear_Logbox);
    ui_main->verbose_button->_clicked(this, &MainWindow_Form::Verbose_Logbox);
    ui_main->export_button->_clicked(this, &MainWindow_Form::Save_File);
    ui_main->sweep_button->_clicked(this, &MainWindow_Form::Send_Sweep);
    ui_main->sweep_stop_button->_clicked(this, &MainWindow_Form::Stop_Sweep);

    // Keys for the common actions; each acts as a click on its button
    // would, and only while that button could be clicked.
    Add_Shortcut(ui_main->connect_button, UI_Header::CONNECT_SHORTCUT);
    Add_Shortcut(ui_main->disconnect_button, UI_Header::DISCONNECT_SHORTCUT);
    Add_Shortcut(ui_main->sweep_button, UI_Header::SWEEP_SHORTCUT);
    Add_Shortcut(ui_main->sweep_stop_button, UI_Header::SWEEP_STOP_SHORTCUT);
    Add_Shortcut(ui_main->clear_button, UI_Header::CLEAR_SHORTCUT, false);
    Add_Shortcut(ui_main->verbose_button, UI_Header::VERBOSE_SHORTCUT, false);
    Add_Shortcut(ui_main->export_button, UI_Header::EXPORT_SHORTCUT, false);

    Graph_PPC_VOUT();

    Enable_Inputs(false);
    ui_main->export_button->_set_enabled(true);
    ui_main->verbose_button->_set_enabled(true);
    ui_main->clear_button->_set_enabled(true);

    connect(connection.get(), &Board_Connection::opened, this, &MainWindow_Form::Start_Read_Data);
    connect(connection.get(), &Board_Connection::said, this,
            [this](const QString &line, bool warning) {
                Logbox_Append(line, warning ? Qt::red : Qt::darkGreen);
            });
    connect(connection.get(), &Board_Connection::closing, this, &MainWindow_Form::Stop_Read_Data);
    connect(connection.get(), &Board_Connection::close_ended, this,
            [this] { ui_main->disconnect_button->_set_enabled(true); });
    connect(connection.get(), &Board_Connection::disconnected, this,
            &MainWindow_Form::Show_Disconnected);
    connect(connection.get(), &Board_Connection::waiting_for_board, this,
            &MainWindow_Form::Show_Waiting_For_Board);
    connect(connection.get(), &Board_Connection::state_changed, this, [this] {
        Allow_Upload();
        Show_Status();
    });
    // The handshake's next steps are asked of this window as their answers come.
    session->Set_Version_Stepper([this](int cmd) { Send_Version_Cmd(cmd); });
    connect(session.get(), &Board_Session::version, this, &MainWindow_Form::Display_Version);
    connect(session.get(), &Board_Session::version_failed, this, &MainWindow_Form::Version_Failed);
    connect(session.get(), &Board_Session::port_lost, connection.get(),
            &Board_Connection::Port_Lost);
    connect(session.get(), &Board_Session::unexpected_answer, this,
            &MainWindow_Form::Unexpected_Answer);
    connect(session.get(), &Board_Session::late_answer, this,
            [this](const QString &text) { Logbox_Append_Timestamped(text); });
    connect(session.get(), &Board_Session::faster_than_wire, this, [this](const QString &text) {
        Logbox_Append_Timestamped(text);
        status_line->Say(text, Qt::darkGreen);
    });
    connect(session.get(), &Board_Session::ready, this, [this](int discarded) {
        if (verbose_flg && discarded > 0) {
            Logbox_Append_Timestamped(
                QStringLiteral("%1 frames that the board sent while it restarted were discarded.")
                    .arg(discarded));
        }
    });
    connect(session.get(), &Board_Session::answers_dropped, this, [this](qint64 count) {
        Logbox_Append(QStringLiteral("%1 frames or answers of the board were dropped: they came "
                                     "faster than they could be read.")
                          .arg(count),
                      Qt::red);
    });
    connect(writer.get(), &PPC_Writer::written, this,
            [this] { Logbox_Append_Timestamped(QStringLiteral("PPC Code Written!")); });
    connect(writer.get(), &PPC_Writer::acknowledged, this, [this](const Response_Record &record) {
        Show_Record(record);
        Show_Status(); // with the round trip measured so far
    });
    connect(writer.get(), &PPC_Writer::restored, this, [this](int code) {
        Logbox_Append_Timestamped(QStringLiteral("PPC code %1 restored").arg(code));
    });
    connect(writer.get(), &PPC_Writer::failed, this,
            [this](const QString &line) { Logbox_Append(line, Qt::red); });
    connect(writer.get(), &PPC_Writer::boxes_back, this, &MainWindow_Form::Show_Chip_Code);
    connect(writer.get(), &PPC_Writer::changed, this, &MainWindow_Form::Show_Readout);
    connect(sweep_run.get(), &Sweep_Run::code_done, this, &MainWindow_Form::Sweep_Code_Done);
    connect(sweep_run.get(), &Sweep_Run::finished, this, &MainWindow_Form::Sweep_Finished);

    // Each sweep is kept with what it ran with, taken when it starts.
    sweep_history = std::make_unique<Sweep_History>(*sweep_run, [this] {
        return Sweep_History::Context{ui_main->fs_vout_spinbox->value(), session->Port(),
                                      firmware_text};
    });
    status_line = new Status_Line(ui_main->logbox_frame);
    ui_main->Place_Status_Line(status_line);
    connect(status_line, &Status_Line::results_requested, this, &MainWindow_Form::Show_Results);
    connect(status_line, &Status_Line::back_requested, this,
            &MainWindow_Form::Back_To_Acknowledged);
    connect(status_line->Setups(), &Setup_Menu::save_requested, this, &MainWindow_Form::Save_Setup);
    connect(status_line->Setups(), &Setup_Menu::open_requested, this, &MainWindow_Form::Open_Setup);
    connect(status_line->Setups(), &Setup_Menu::remove_requested, this,
            [this](const QString &name) {
                if (Setup_Store::Remove(name)) {
                    Logbox_Append(QStringLiteral("Setup \"%1\" removed.").arg(name), Qt::darkGreen);
                }
            });
    connect(status_line->Setups(), &Setup_Menu::refused, this,
            [this](const QString &message) { Logbox_Append(message, Qt::red); });
    connect(sweep_history.get(), &Sweep_History::sweep_finished, this,
            [this] { status_line->Say(QStringLiteral("Sweep results: Ctrl+T"), Qt::darkGreen); });
    // Every sweep is kept in the user's data folder as it ends, written on a
    // thread of its own: a slow disk never holds up the window.
    connect(sweep_history.get(), &Sweep_History::sweep_finished, this, [this](int index) {
        const Sweep_Record record = sweep_history->At(index);
        Run_In_Background<QString>(
            this, QStringLiteral("sweep-keeping"),
            [record] {
                QString failure;
                return Sweep_Store::Keep(record, &failure) ? QString() : failure;
            },
            [this](const QString &failure) {
                if (!failure.isEmpty()) {
                    Logbox_Append(QStringLiteral("Sweep not kept: ") + failure, Qt::red);
                } else if (results_window) {
                    results_window->Refresh_Kept();
                }
            });
    });
    const auto say_refused = [this](const QString &message) { status_line->Say(message, Qt::red); };
    connect(ui_main->fs_vout_spinbox, &DoubleSpinBoxClass::keystroke_refused, this, say_refused);
    connect(ui_main->vout_in_spinbox, &DoubleSpinBoxClass::keystroke_refused, this, say_refused);
    connect(ui_main->ppc_in_spinbox, &SpinBoxClass::keystroke_refused, this, say_refused);
}

MainWindow_Form::~MainWindow_Form() {
    // A running flashing program reports into this window: it is ended,
    // waited for and cut off before any member it reports to goes.
    disconnect(flash_job.get(), nullptr, this, nullptr);
    flash_job.reset();
    // The worker uses the facade: it must be stopped before either goes.
    sweep_run->Abandon();
    // A sweep still being written to the data folder is kept before the
    // program ends.
    if (!Background_Tasks::Wait(BACKGROUND_END_MS)) {
        qWarning() << "Main window: work in the background did not end within"
                   << BACKGROUND_END_MS / 1000 << "s";
    }
    session->Close();
    delete port_window.data();
    delete hex_window.data();
    // It shows the sweep records, which go with this class's members.
    delete results_window.data();
    // The widgets go after this class's members: a box that loses the focus
    // then reports an edit that nothing here may handle any more.
    for (QObject *child : findChildren<QObject *>()) {
        disconnect(child, nullptr, this, nullptr);
    }
}

// The key is named in the button's tool tip. A button that only shows on
// demand (the log tools) takes its key while hidden as well.
void MainWindow_Form::Add_Shortcut(QAbstractButton *button, const char *key, bool when_shown) {
    const QKeySequence sequence(QString::fromLatin1(key));
    button->setToolTip(QStringLiteral("%1 (%2)").arg(button->toolTip(),
                                                     sequence.toString(QKeySequence::NativeText)));
    auto *shortcut = new QShortcut(sequence, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, [this, button, when_shown] {
        if (button->isEnabled() && (!when_shown || button->isVisibleTo(this))) {
            button->click();
        }
    });
}

QApplication *MainWindow_Form::Application() {
    return static_cast<QApplication *>(QCoreApplication::instance());
}

// --- Connection ---------------------------------------------------------------------------

void MainWindow_Form::Show_Port_Window() {
    if (port_window) {
        port_window->deleteLater();
    }
    port_window = new PortWindow_Form(Application(), this);
    port_window->show();
}

void MainWindow_Form::Show_Hex_Window() {
    if (hex_window) {
        hex_window->deleteLater();
    }
    hex_window = new HexUploaderWindow_Form(Application(), this);
    hex_window->show();
}

QString MainWindow_Form::Last_Used_Port() const {
    return connection->Last_Used_Port();
}

bool MainWindow_Form::Connect_To(const QString &port, bool say_failure, Connect_Done done) {
    return connection->Connect_To(port, say_failure, std::move(done));
}

void MainWindow_Form::Start_Read_Data() {
    // Nothing is known of the chip's code until the board acknowledges one.
    readout_is_chip = true;
    writer->Reset();
    Allow_Upload();
    Show_Status();
    Send_Version_Cmd(UI_Header::MAJOR);
}

void MainWindow_Form::Allow_Upload() {
    ui_main->hex_button->_set_enabled(!flash_job->Running() && !connection->Connecting() &&
                                      !session->Is_Open() && !session->Is_Opening() &&
                                      !session->Is_Closing());
}

void MainWindow_Form::Send_Version_Cmd(int version_cmd) {
    session->Send_Version_Request(version_cmd);
}

void MainWindow_Form::Display_Version(int major, int feature, int minor) {
    const QString version = QStringLiteral("%1.%2.%3").arg(major).arg(feature).arg(minor);
    ui_main->version_label->_set_text(QStringLiteral("FW version ") + version);
    firmware_text = version;
    ui_main->connect_button->setVisible(false);
    ui_main->disconnect_button->setVisible(true);
    Enable_Inputs(true);
    ui_main->hex_button->_set_enabled(false);
    Logbox_Append(QStringLiteral("-- Successfully Connected to Device --"), Qt::darkGreen);
    Show_Status();
    connection->Version_Known(version);
}

// A board that does not answer the handshake is let go at once, so that the
// port is free for the next try.
void MainWindow_Form::Version_Failed(const QString &reason) {
    QString line = reason;
    if (line.endsWith(QLatin1Char('.'))) {
        line.chop(1);
    }
    sweep_run->Abandon();
    connection->Version_Failed();
    Logbox_Append(line + QStringLiteral(": is this the controller board, and is its firmware "
                                        "running?"),
                  Qt::red);
    Show_Disconnected();
}

void MainWindow_Form::Show_Waiting_For_Board() {
    ui_main->connect_button->setVisible(false);
    ui_main->disconnect_button->setVisible(true);
}

void MainWindow_Form::Enable_Inputs(bool en) {
    UI_MainWindow &ui = *ui_main;
    const std::array<QWidget *, 7> inputs = {
        ui.fs_vout_spinbox, ui.vout_in_spinbox, ui.ppc_in_spinbox, ui.sweep_button,
        ui.clear_button,    ui.verbose_button,  ui.export_button};
    QWidget *const focus = focusWidget();
    const bool input_had_focus = std::find(inputs.begin(), inputs.end(), focus) != inputs.end();
    if (!en && input_had_focus) {
        if (const QLineEdit *const typing = focus->findChild<QLineEdit *>()) {
            input_typed = typing->text();
            input_cursor = typing->cursorPosition();
        }
    }
    {
        // A box that loses the focus here reports its edit as finished; what
        // the user is half-way through typing is not a value to compute or
        // write. The text comes back with the focus, and Return takes it.
        const QSignalBlocker fs(ui.fs_vout_spinbox);
        const QSignalBlocker vout(ui.vout_in_spinbox);
        const QSignalBlocker ppc(ui.ppc_in_spinbox);
        ui.fs_vout_spinbox->_set_enabled(en);
        ui.vout_in_spinbox->_set_enabled(en);
        ui.ppc_in_spinbox->_set_enabled(en);
    }
    ui.sweep_button->_set_enabled(en);
    ui.clear_button->_set_enabled(en);
    ui.verbose_button->_set_enabled(en);
    ui.export_button->_set_enabled(en);
    // Disabling the focused input moves the focus on (to the chart view);
    // without this the user's next keystrokes after an answer would go nowhere.
    if (!en && input_had_focus) {
        input_focus = focus;
        parked_focus = focusWidget();
    } else if (en) {
        if (input_focus && focusWidget() == parked_focus.data()) {
            input_focus->setFocus(Qt::OtherFocusReason);
            if (QLineEdit *const line = input_focus->findChild<QLineEdit *>()) {
                const QSignalBlocker quiet(input_focus.data());
                line->setText(input_typed);
                line->setCursorPosition(input_cursor);
            }
        }
        input_focus = nullptr;
        input_typed.clear();
    }
}

void MainWindow_Form::Disconnect_Device() {
    connection->Disconnect();
}

void MainWindow_Form::Stop_Read_Data() {
    ui_main->disconnect_button->_set_enabled(false);
    disconnecting_flg = true;
    sweep_run->Abandon();
    disconnecting_flg = false;
    // Nothing more is written while the port closes.
    Enable_Inputs(false);
}

void MainWindow_Form::Show_Disconnected() {
    ui_main->connect_button->setVisible(true);
    ui_main->disconnect_button->setVisible(false);
    ui_main->version_label->_set_text(QString::fromUtf8(UI_Header::VERSION_LABEL_TEXT));
    firmware_text.clear();
    // What the status line said was of the connection that ended.
    status_line->Clear();
    // The readout keeps the chip's last acknowledged code; nothing is on its way.
    writer->Nothing_Waiting();
    Show_Status();
    Enable_Inputs(false);
    Allow_Upload();
    ui_main->export_button->_set_enabled(true);
    ui_main->verbose_button->_set_enabled(true);
    ui_main->clear_button->_set_enabled(true);
}

void MainWindow_Form::Quit_On_Signal(int signal_number) {
    std::cerr << "kolvane-ppc-control: signal " << signal_number << ": closing" << std::endl;
    if (flash_job->Running()) {
        flash_job->Stop_And_Wait();
        std::cerr << "kolvane-ppc-control: " << log_box->Last_Line().toLocal8Bit().constData()
                  << std::endl;
    }
    // Whatever else is open goes first: a dialog that waits for an answer
    // (the export's file dialog, a question) and the port window and the
    // uploader, which would keep the program running without this window.
    QList<QPointer<QWidget>> others;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != this && widget->isVisible()) {
            others << widget;
        }
    }
    for (const QPointer<QWidget> &widget : qAsConst(others)) {
        if (auto *dialog = qobject_cast<QDialog *>(widget.data())) {
            dialog->reject();
        } else if (widget) {
            widget->close();
        }
    }
    close();
}

void MainWindow_Form::closeEvent(QCloseEvent *event) {
    if (flash_job->Running()) {
        if (!confirm_stop_upload()) {
            event->ignore();
            return;
        }
        flash_job->Stop_And_Wait();
    }
    Close_Event(event);
}

void MainWindow_Form::Close_Event(QCloseEvent *event) {
    connection->End();
    Disconnect_Device();
    adp_uart->APP_Teardown();
    event->accept();
}

// --- Calculator and chart ---------------------------------------------------------------

QString MainWindow_Form::Compute_VOUT(int ppc_in) {
    return PPC_Calculator::Compute_VOUT(ui_main->fs_vout_spinbox->value(), ppc_in);
}

int MainWindow_Form::Compute_PPC(double vout_in) {
    return PPC_Calculator::Compute_PPC(ui_main->fs_vout_spinbox->value(), vout_in);
}

MainWindow_Form::Box_Values MainWindow_Form::Current_Box_Values() const {
    return {ui_main->fs_vout_spinbox->value(), ui_main->vout_in_spinbox->value(),
            ui_main->ppc_in_spinbox->value()};
}

void MainWindow_Form::FS_Event() {
    if (ui_main->fs_vout_spinbox->value() == handled_boxes.fs) {
        Graph_PPC_VOUT();
        return;
    }
    ui_main->vout_in_spinbox->setMaximum(ui_main->fs_vout_spinbox->value());
    Calculate_From_Target();
}

void MainWindow_Form::VOUT_Event() {
    if (ui_main->vout_in_spinbox->value() == handled_boxes.vout) {
        Graph_PPC_VOUT();
        return;
    }
    Calculate_From_Target();
}

void MainWindow_Form::Calculate_From_Target() {
    const int code = Compute_PPC(ui_main->vout_in_spinbox->value());
    ui_main->ppc_in_spinbox->setValue(code);
    handled_boxes = Current_Box_Values();
    Take_Wish(code, Compute_VOUT(code));
    Graph_PPC_VOUT();
}

void MainWindow_Form::PPC_Event() {
    const int code = ui_main->ppc_in_spinbox->value();
    if (code == handled_boxes.ppc) {
        Graph_PPC_VOUT();
        return;
    }
    const QString vout = Compute_VOUT(code);
    ui_main->vout_in_spinbox->setValue(vout.toDouble());
    handled_boxes = Current_Box_Values();
    Take_Wish(code, vout);
    Graph_PPC_VOUT();
}

// The boxes hold what the user wishes; a code that changes is written (the
// write first), a VOUT1 that changes is checked against the chip's range.
void MainWindow_Form::Take_Wish(int code, const QString &vout) {
    const bool new_code = code != wished_code;
    const bool new_vout = vout != wished_vout;
    wished_code = code;
    wished_vout = vout;
    if (new_code) {
        Send_PPC();
    }
    if (new_vout) {
        VOUT_Change_Event();
    }
}

void MainWindow_Form::VOUT_Change_Event() {
    if (wished_vout.toDouble() < 6.0) {
        Logbox_Append(QStringLiteral("-- Warning: Target VOUT1 voltage is below minimum VOUT1 "
                                     "voltage range of 6V. Operation below 6V is not guaranteed "
                                     "by the specification. --"),
                      Qt::red);
    }
}

void MainWindow_Form::Graph_PPC_VOUT() {
    UI_MainWindow &ui = *ui_main;
    ui.vp_series->clear();
    ui.vp_scatter->clear();
    ui.vp_scatter_line->clear();
    const double fs = ui.fs_vout_spinbox->value();
    const int axis_max = PPC_Calculator::Axis_Max(fs);
    ui.vp_axis_y->setMax(axis_max);
    ui.vp_series->append(0, 0);
    ui.vp_axis_y->setTickCount(PPC_Calculator::Axis_Tick_Count(axis_max));
    ui.vp_series->append(251, fs);
    ui.vp_series->append(255, fs);
    ui.vp_scatter_line->append(PPC_Calculator::Warning_Label_Point(fs));
    Show_Readout();
}

// Before the first connection the readout is the calculator's result; from
// then on it is the chip: the code the board acknowledged last ("–" while
// none was), and the code on its way while a write waits for its answer.
void MainWindow_Form::Show_Readout() {
    readout_timer.stop();
    UI_MainWindow &ui = *ui_main;
    const int code = readout_is_chip ? writer->Chip().Code() : wished_code;
    QString code_text = code >= 0 ? QString::number(code) : QStringLiteral("–");
    const QString vout = code >= 0 ? Compute_VOUT(code) : QString();
    const QString vout_text = code >= 0 ? vout + QStringLiteral(" V") : QStringLiteral("–");
    QString note;
    if (readout_is_chip && code < 0) {
        note = QStringLiteral("No code was acknowledged in this connection yet: the chip's code "
                              "is not known.");
    } else if (readout_is_chip && !writer->Chip().Confirmed()) {
        note = QStringLiteral("Last acknowledged code; the chip's code is not confirmed since a "
                              "write went unanswered or was answered in doubt.");
    }
    if (readout_is_chip && writer->Chip().Waiting() >= 0) {
        code_text += QStringLiteral(" → %1 (waiting)").arg(writer->Chip().Waiting());
        note += QStringLiteral("%1PPC code %2 is written and waits for the board's answer.")
                    .arg(note.isEmpty() ? QString() : QStringLiteral(" "))
                    .arg(writer->Chip().Waiting());
    }
    ui.ppc_out_value_label->_set_text(QStringLiteral("PPC Code : ") + code_text);
    ui.vout_out_value_label->_set_text(QStringLiteral("VOUT1 : ") + vout_text);
    // Assistive tools hear of each change by the readout's name.
    const QString code_name = QStringLiteral("PPC code of the chip: ") + code_text;
    const QString vout_name = QStringLiteral("VOUT1 of the chip's code: ") + vout_text;
    if (ui.ppc_out_value_label->accessibleName() != code_name) {
        ui.ppc_out_value_label->setAccessibleName(code_name);
    }
    if (ui.vout_out_value_label->accessibleName() != vout_name) {
        ui.vout_out_value_label->setAccessibleName(vout_name);
    }
    const bool italic = readout_is_chip && code >= 0 && !writer->Chip().Confirmed();
    for (QWidget *label : {static_cast<QWidget *>(ui.ppc_out_value_label),
                           static_cast<QWidget *>(ui.vout_out_value_label)}) {
        label->setToolTip(note);
        label->setAccessibleDescription(note);
        if (label->font().italic() != italic) {
            QFont font = label->font();
            font.setItalic(italic);
            label->setFont(font);
        }
    }
    // While a sweep runs the chart leaves its marker out, rather than
    // redrawing itself ten times a second beside the sweep.
    const QPointF marker(code, vout.toDouble());
    const bool marked = code >= 0 && !sweep_run->Running();
    if (ui.vp_scatter->count() != (marked ? 1 : 0) || (marked && ui.vp_scatter->at(0) != marker)) {
        ui.vp_scatter->clear();
        if (marked) {
            ui.vp_scatter->append(marker);
        }
    }
    // A running sweep says how far it has come, at the readout's pace.
    if (status_line) {
        status_line->Set_Progress(sweep_run->Running() ? sweep_run->results().size() : 0,
                                  sweep_run->Running() ? sweep_run->Total() : 0,
                                  sweep_run->Elapsed_Seconds());
    }
}

void MainWindow_Form::Show_Readout_Soon() {
    if (!readout_timer.isActive()) {
        readout_timer.start(SWEEP_PAINT_MS);
    }
}

// --- PPC write and sweep --------------------------------------------------------------------

void MainWindow_Form::Send_PPC() {
    const int code = wished_code;
    if (Refused_By_Limit(code)) {
        return;
    }
    if (!session->Is_Open()) {
        return;
    }
    writer->Write(code);
}

void MainWindow_Form::Show_Record(const Response_Record &record) {
    if (verbose_flg) {
        Logbox_Append(QStringLiteral("Manual Data: %1").arg(record.manual_data), Qt::black);
        Logbox_Append(QStringLiteral("Auto CRC: %1").arg(record.auto_crc), Qt::black);
        Logbox_Append(QStringLiteral("Address: %1").arg(record.address), Qt::black);
        Logbox_Append(QStringLiteral("ACK Value: %1").arg(record.ack), Qt::black);
        Logbox_Append(QStringLiteral("Parity Value: %1").arg(record.parity), Qt::black);
    }
    Logbox_Append_Timestamped(QStringLiteral("Response Received!"));
}

void MainWindow_Form::Show_Chip_Code(int code) {
    if (code >= 0) {
        // Shown, not written: the chip holds it already.
        wished_code = code;
        wished_vout = Compute_VOUT(code);
        ui_main->ppc_in_spinbox->setValue(code);
        ui_main->vout_in_spinbox->setValue(wished_vout.toDouble());
    }
    handled_boxes = Current_Box_Values();
    Graph_PPC_VOUT();
}

void MainWindow_Form::Show_Sweep_Button(bool sweep) {
    ui_main->sweep_button->setVisible(sweep);
    ui_main->sweep_stop_button->setVisible(!sweep);
}

void MainWindow_Form::Send_Sweep() {
    if (Sweep_Refused_By_Limit()) {
        return;
    }
    Logbox_Append_Timestamped(QStringLiteral("Sweeping PPC Code..."));
    // The chip goes back to its code after the sweep, or to the boxes' when
    // none was acknowledged.
    writer->Sweep_Started(wished_code);
    // The sweep goes on from the answers as they come; the click returns at
    // once. Code 0 goes out first: showing the stop button for the first
    // time costs milliseconds of styling.
    sweep_run->Start();
    if (sweep_run->Running()) {
        Show_Sweep_Button(false);
        // Ten paints a second are plenty to watch a sweep go by.
        log_box->Set_Paint_Floor_Ms(SWEEP_PAINT_MS);
        // The inputs stay off until the sweep ends: rows are shown once
        // confirmed, a code behind the write on the line.
        Enable_Inputs(false);
        Show_Readout();
    }
}

void MainWindow_Form::Stop_Sweep() {
    sweep_run->Stop();
}

void MainWindow_Form::Sweep_Code_Done(const Sweep_Run::Result &result) {
    // From the first answer until the sweep ends the inputs stay off.
    if (ui_main->sweep_button->isEnabled()) {
        Enable_Inputs(false);
    }
    if (result.record && result.trusted) {
        Show_Record(*result.record);
        writer->Swept(result.code);
    }
    Show_Readout_Soon();
}

void MainWindow_Form::Sweep_Finished() {
    log_box->Set_Paint_Floor_Ms(0);
    const Sweep_Run::Outcome outcome = sweep_run->outcome();
    writer->Sweep_Ended(sweep_run->results(), outcome);
    switch (outcome) {
    case Sweep_Run::Outcome::Done:
        Logbox_Append_Timestamped(QStringLiteral("Sweep Done!"));
        Logbox_Append_Timestamped(sweep_run->Summary());
        break;
    case Sweep_Run::Outcome::Stopped:
        Logbox_Append_Timestamped(sweep_run->Stop_Message());
        Logbox_Append_Timestamped(sweep_run->Summary());
        break;
    default:
        Logbox_Append(sweep_run->Stop_Message(), Qt::red);
        break;
    }
    Show_Status(); // with the round trip the sweep measured
    Show_Sweep_Button(true);
    // A lost board leaves everything off; Disconnect follows at once.
    const bool connected =
        session->Is_Open() && !disconnecting_flg && outcome != Sweep_Run::Outcome::Port_Lost;
    if (!connected) {
        return;
    }
    Enable_Inputs(true);
    // The chip goes back to the code it had before the sweep.
    writer->Write_Back();
}

// --- Log box ------------------------------------------------------------------------------

void MainWindow_Form::Logbox_Append(const QString &message, const QColor &colour) {
    log_box->Append(message, colour);
}

void MainWindow_Form::Logbox_Append_Timestamped(const QString &message) {
    log_box->Append_Timestamped(message);
}

void MainWindow_Form::Clear_Logbox() {
    log_box->Clear();
    progress_line = 0;
}

void MainWindow_Form::Verbose_Logbox() {
    if (!verbose_flg) {
        ui_main->verbose_button->_set_style(
            QString::fromUtf8(UI_Header::LOGBOX_BUTTON_SELECTED_STYLE));
        verbose_flg = true;
        Logbox_Append(QStringLiteral("-- Activated Verbose Mode --"), Qt::darkGreen);
    } else {
        ui_main->verbose_button->_set_style(QString::fromUtf8(UI_Header::LOGBOX_BUTTON_STYLE));
        verbose_flg = false;
        Logbox_Append(QStringLiteral("-- Deactivated Verbose Mode --"), Qt::darkGreen);
    }
}

// The file is replaced whole or not at all; a failure is one red line.
void MainWindow_Form::Save_File() {
    QString filter;
    const QString file_name = save_file_name(&filter);
    if (file_name.isEmpty()) {
        return;
    }
    // The sweep's form by the filter chosen, else by the name's ending; the
    // log as text otherwise.
    using Form = Sweep_Record::File_Form;
    std::optional<Form> form;
    if (filter == SWEEP_CSV_FILTER) {
        form = Form::Csv;
    } else if (filter == SWEEP_SEMICOLON_CSV_FILTER) {
        form = Form::Semicolon_Csv;
    } else if (filter == SWEEP_JSON_FILTER) {
        form = Form::Json;
    } else if (file_name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        form = Form::Csv;
    } else if (file_name.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
        form = Form::Json;
    }
    const auto said = [this, file_name](const QString &failure) {
        if (!failure.isEmpty()) {
            Logbox_Append(QStringLiteral("Export failed: ") + failure, Qt::red);
        } else {
            Export_Folder::Remember(file_name);
        }
    };
    // Taken now, written off this thread; what became of it is said once
    // it is done.
    if (form) {
        // The newest sweep as it ran, with its context: never the boxes of now.
        const Sweep_Record *record = sweep_history->Last();
        if (!record) {
            Logbox_Append(QStringLiteral("No sweep to export yet: run a sweep first."), Qt::red);
            return;
        }
        File_Export::Write(this, file_name, record->File_Bytes(*form), said);
        return;
    }
    Log_Box::Export_Snapshot log;
    QString reason;
    if (!log_box->Take_Export(&log, &reason)) {
        said(file_name + QStringLiteral(": ") + reason);
        return;
    }
    Run_In_Background<QString>(
        this, QStringLiteral("export"),
        [log, file_name] {
            QString failure;
            Log_Box::Write_Export(log, file_name, &failure);
            return failure;
        },
        said);
}

void MainWindow_Form::Display_Uploader_Output(const QString &text, Flash_Job::Role role) {
    switch (role) {
    case Flash_Job::Role::Command:
        Logbox_Append(text, Qt::gray);
        break;
    case Flash_Job::Role::Output:
        Logbox_Append(text, Qt::darkYellow);
        break;
    case Flash_Job::Role::Success:
        Logbox_Append(text, Qt::darkGreen);
        break;
    case Flash_Job::Role::Failure:
        Logbox_Append(text, Qt::red);
        break;
    }
}

// One line per stage, redrawn as the stage advances; a stage that starts
// again (the read that verifies) gets a line of its own.
void MainWindow_Form::Display_Uploader_Progress(const QString &stage, int percent) {
    const QString text = Flash_Job::Progress_Text(stage, percent);
    const QColor colour(Qt::darkYellow);
    if (progress_line <= 0 || stage != progress_stage || percent < progress_percent ||
        !log_box->Update_Line(progress_line, text, colour)) {
        progress_line = log_box->Append_Updatable(text, colour);
    }
    progress_stage = stage;
    progress_percent = percent;
}

// The flashing program owns the board's port while it runs: nothing may
// open it, and a second upload cannot start.
void MainWindow_Form::Show_Uploader_Running(bool running) {
    ui_main->connect_button->_set_enabled(!running);
    Allow_Upload();
    ui_main->hex_button->setVisible(!running);
    ui_main->hex_stop_button->setVisible(running);
    if (running) {
        progress_line = 0;
        connection->Note_Used(flash_job->Choices().port);
    }
}

void MainWindow_Form::Uploader_Finished(Flash_Job::Outcome outcome) {
    if (outcome == Flash_Job::Outcome::Finished) {
        flashed_port = flash_job->Choices().port;
        // The new firmware shows at once which version it is.
        if (!session->Is_Open() && !connection->Ending()) {
            Connect_To(flashed_port);
        }
    }
}

void MainWindow_Form::Unexpected_Answer(const QString &text) {
    Logbox_Append_Timestamped(text + QStringLiteral(" Not taken as a result."));
}

// --- Write guard, status line and sweep results -----------------------------------------

bool MainWindow_Form::Refused_By_Limit(int code) {
    const std::optional<double> limit = status_line->Vout_Limit();
    if (!limit) {
        return false;
    }
    const std::optional<QString> refusal =
        Vout_Limit::Refusal(code, ui_main->fs_vout_spinbox->value(), *limit);
    if (!refusal) {
        return false;
    }
    Logbox_Append(*refusal, Qt::red);
    // The readout goes back to what the chip holds (nothing was sent), once
    // the edit that asked for the code has shown it.
    QMetaObject::invokeMethod(
        this, [this] { Show_Chip_Code(writer->Chip().Code()); }, Qt::QueuedConnection);
    return true;
}

bool MainWindow_Form::Sweep_Refused_By_Limit() {
    const std::optional<double> limit = status_line->Vout_Limit();
    if (!limit) {
        return false;
    }
    const std::optional<QString> refusal =
        Vout_Limit::Refusal(0, 255, ui_main->fs_vout_spinbox->value(), *limit);
    if (refusal) {
        Logbox_Append(*refusal, Qt::red);
    }
    return refusal.has_value();
}

void MainWindow_Form::Back_To_Acknowledged() {
    if (!session->Is_Open() || !ui_main->ppc_in_spinbox->isEnabled()) {
        status_line->Say(QStringLiteral("Back to the last acknowledged code: not now (not "
                                        "connected, or busy)."),
                         Qt::red);
        return;
    }
    if (writer->Chip().Earlier() < 0) {
        status_line->Say(QStringLiteral("No earlier acknowledged code in this connection."),
                         Qt::red);
        return;
    }
    status_line->Say(QStringLiteral("Back to PPC code %1, acknowledged before code %2.")
                         .arg(writer->Chip().Earlier())
                         .arg(writer->Chip().Code()));
    ui_main->ppc_in_spinbox->setValue(writer->Chip().Earlier());
    PPC_Event();
}

void MainWindow_Form::Show_Status() {
    if (connection->Waiting_For_Board()) {
        status_line->Set_State(Status_Line::State::Waiting, connection->Port(), QString());
    } else if (session->Is_Opening()) {
        status_line->Set_State(Status_Line::State::Waiting, session->Opening_Port(), QString());
    } else if (!firmware_text.isEmpty() && session->Is_Open()) {
        status_line->Set_State(Status_Line::State::Connected, session->Port(), firmware_text,
                               session->Median_Round_Trip_Ms());
    } else if (session->Is_Open()) {
        status_line->Set_State(Status_Line::State::Waiting, session->Port(), QString());
    } else {
        status_line->Set_State(Status_Line::State::Not_Connected, QString(), QString());
    }
}

// What the user set: the port of the connection (or the last one used) with
// its adapter's serial number, the full scale, the VOUT1 limit, the answer
// time-out and verbose mode.
void MainWindow_Form::Save_Setup(const QString &name) {
    Setup_Store::Setup setup;
    setup.name = name;
    setup.port = Last_Used_Port();
    if (setup.port == connection->Port()) {
        setup.port_serial = connection->Serial_Number();
    }
    setup.full_scale = ui_main->fs_vout_spinbox->value();
    setup.max_vout = status_line->Vout_Limit();
    setup.timeout_s = session->Answer_Timeout_Ms() / 1000.0;
    setup.verbose = verbose_flg;
    QString failure;
    if (!Setup_Store::Save(setup, &failure)) {
        Logbox_Append(QStringLiteral("Setup not saved: %1.").arg(failure), Qt::red);
        return;
    }
    Logbox_Append(QStringLiteral("Setup \"%1\" saved: %2.").arg(name, Setup_Store::Describe(setup)),
                  Qt::darkGreen);
}

// Put in force without writing anything to the chip: the full scale is the
// boxes' (the code wished stays), the rest is the session's and the log's.
void MainWindow_Form::Open_Setup(const QString &name) {
    const std::optional<Setup_Store::Setup> setup = Setup_Store::Load(name);
    if (!setup) {
        Logbox_Append(QStringLiteral("No setup named \"%1\".").arg(name), Qt::red);
        return;
    }
    if (setup->full_scale && !sweep_run->Running()) {
        ui_main->fs_vout_spinbox->setValue(*setup->full_scale);
        ui_main->vout_in_spinbox->setMaximum(ui_main->fs_vout_spinbox->value());
        handled_boxes = Current_Box_Values();
        Graph_PPC_VOUT();
    }
    status_line->Set_Vout_Limit(setup->max_vout);
    if (setup->timeout_s) {
        session->Set_Answer_Timeout_Ms(int(std::lround(*setup->timeout_s * 1000)));
    }
    if (setup->verbose != verbose_flg) {
        Verbose_Logbox();
    }
    Setup_Store::Note_Used(name);
    Logbox_Append(
        QStringLiteral("Setup \"%1\" opened: %2.").arg(name, Setup_Store::Describe(*setup)),
        Qt::darkGreen);
    // Its port is connected to when nothing is; a connection there is kept.
    connection->Connect_To_Setup(*setup);
}

Results_Window *MainWindow_Form::Show_Results() {
    if (!results_window) {
        results_window = new Results_Window(*sweep_history, this);
    }
    results_window->show();
    results_window->raise();
    results_window->activateWindow();
    return results_window;
}
