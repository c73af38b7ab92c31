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
#include "APP/MainWindow_Designer.h"
#include "Evaluation/PPC_Calculator.h"
#include "APP/GUI_Lib/Axis_Class.h"
#include "APP/GUI_Lib/ScatterSeries_Class.h"
#include "APP/GUI_Lib/Series_Class.h"
#include "APP/PortWindow_Form.h"
#include "Evaluation/Sweep_Run.h"
#include "MW/Frame_Protocol_Parser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QTime>

#include <algorithm>
#include <array>
#include <iostream>

const QString MainWindow_Form::TEXT_FILTER = QStringLiteral("Text Files (*.txt)");
const QString MainWindow_Form::SWEEP_CSV_FILTER = QStringLiteral("Sweep results (*.csv)");

MainWindow_Form::MainWindow_Form()
    : MainWindowClass()
    , adp_uart(std::make_unique<APP_Wrapper>(DEV_PERIPH_UART))
    , ui_main(std::make_unique<UI_MainWindow>())
    , save_file_name([](QString *selected_filter) {
        return QFileDialog::getSaveFileName(
            nullptr, QStringLiteral("SaveTextFile"), QStringLiteral("/"),
            TEXT_FILTER + QStringLiteral(";;") + SWEEP_CSV_FILTER, selected_filter);
    })
    , confirm_stop_upload([this] {
        return QMessageBox::question(
                   this, windowTitle(),
                   QStringLiteral("Firmware upload in progress. Stop it and quit?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    })
    , sweep_run(std::make_unique<Sweep_Run>(*adp_uart)) {
    ui_main->setup_ui(this);
    handled_boxes = Current_Box_Values();

    logbox_paint_hold.setSingleShot(true);
    logbox_paint_hold.setInterval(40);
    connect(&logbox_paint_hold, &QTimer::timeout, this,
            [this] { ui_main->logbox_textedit->setUpdatesEnabled(true); });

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

    // A shown code that changes is written to the chip.
    connect(ui_main->ppc_out_value_label, &QLineEdit::textChanged, this,
            &MainWindow_Form::Send_PPC);
    connect(ui_main->vout_out_value_label, &QLineEdit::textChanged, this,
            &MainWindow_Form::VOUT_Change_Event);

    ui_main->clear_button->_clicked(this, &MainWindow_Form::Clear_Logbox);
    ui_main->verbose_button->_clicked(this, &MainWindow_Form::Verbose_Logbox);
    ui_main->export_button->_clicked(this, &MainWindow_Form::Save_File);
    ui_main->sweep_button->_clicked(this, &MainWindow_Form::Send_Sweep);
    ui_main->sweep_stop_button->_clicked(this, &MainWindow_Form::Stop_Sweep);

    ui_main->logbox_textedit->installEventFilter(this);
    ui_main->logbox_frame->installEventFilter(this);

    Graph_PPC_VOUT();

    Enable_Inputs(false);
    ui_main->export_button->_set_enabled(true);
    ui_main->verbose_button->_set_enabled(true);
    ui_main->clear_button->_set_enabled(true);

    gui_w = std::make_unique<gui_worker>(*adp_uart);
    gui_w->moveToThread(&gui_thread);
    connect(&gui_thread, &QThread::started, gui_w.get(), &gui_worker::doWork);
    connect(gui_w.get(), &gui_worker::logbox_signal, this, &MainWindow_Form::Display_UART_Read);
    connect(gui_w.get(), &gui_worker::version_signal, this, &MainWindow_Form::Display_Version);
    connect(gui_w.get(), &gui_worker::ver_cmd_signal, this, &MainWindow_Form::Next_Version_Cmd);
    connect(gui_w.get(), &gui_worker::disconnect_signal, this, &MainWindow_Form::Auto_Disconnect);
    connect(gui_w.get(), &gui_worker::error_signal, this, &MainWindow_Form::Error_Answer);
    connect(sweep_run.get(), &Sweep_Run::finished, this, &MainWindow_Form::Sweep_Finished);
}

MainWindow_Form::~MainWindow_Form() {
    // A running flashing program reports into this window: it is ended,
    // waited for and cut off before any member it reports to goes.
    disconnect(flash_job.get(), nullptr, this, nullptr);
    flash_job.reset();
    // The worker uses the facade: it must be stopped before either goes.
    if (gui_thread.isRunning()) {
        Stop_Read_Data();
    }
    delete port_window.data();
    delete hex_window.data();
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

void MainWindow_Form::Start_Read_Data() {
    // A flashing program must never share the open port.
    ui_main->hex_button->_set_enabled(false);
    gui_w->connection = current_connection;
    gui_w->Set_Pause(false);
    gui_thread.start();
}

void MainWindow_Form::Stop_Read_Data() {
    gui_w->Set_Pause(true);
    gui_thread.quit();
    if (!gui_thread.wait()) {
        std::cerr << "stop read: the worker thread did not finish" << std::endl;
    }
    gui_w->Wait_Until_Stopped();
    // What the stopped run signalled or queued belongs to no connection now.
    ++current_connection;
    while (adp_uart->APP_Get_Read()) {
    }
}

// Signals that the worker queued before a disconnect arrive after it; they
// must not act on the disconnected window or on a later connection.
bool MainWindow_Form::Is_Current_Connection(int connection) const {
    return connection == current_connection;
}

void MainWindow_Form::Next_Version_Cmd(int version_cmd, int connection) {
    if (!Is_Current_Connection(connection)) {
        return;
    }
    Send_Version_Cmd(version_cmd);
}

void MainWindow_Form::Send_Version_Cmd(int version_cmd) {
    int cmd = 0;
    switch (version_cmd) {
    case UI_Header::MAJOR:
        cmd = Frame_Protocol_Parser::CMD_VERSION_MAJOR;
        break;
    case UI_Header::FEATURE:
        cmd = Frame_Protocol_Parser::CMD_VERSION_FEATURE;
        break;
    case UI_Header::MINOR:
        cmd = Frame_Protocol_Parser::CMD_VERSION_MINOR;
        break;
    default:
        return;
    }
    adp_uart->APP_IF_Writeline(cmd, 0);
    QCoreApplication::processEvents();
}

void MainWindow_Form::Display_Version(int major, int feature, int minor, int connection) {
    if (!Is_Current_Connection(connection)) {
        return;
    }
    ui_main->version_label->_set_text(
        QStringLiteral("FW version %1.%2.%3").arg(major).arg(feature).arg(minor));
    ui_main->connect_button->setVisible(false);
    ui_main->disconnect_button->setVisible(true);
    Enable_Inputs(true);
    ui_main->hex_button->_set_enabled(false);
    Logbox_Append(QStringLiteral("-- Successfully Connected to Device --"), Qt::darkGreen);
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
    ui_main->disconnect_button->_set_enabled(false);
    Stop_Read_Data();
    if (adp_uart->APP_Close()) {
        ui_main->connect_button->setVisible(true);
        ui_main->disconnect_button->setVisible(false);
        Logbox_Append(QStringLiteral("-- Successfully Disconnected to Device --"), Qt::darkGreen);
        ui_main->version_label->_set_text(QString::fromUtf8(UI_Header::VERSION_LABEL_TEXT));
        Enable_Inputs(false);
        ui_main->hex_button->_set_enabled(!flash_job->Running());
        ui_main->export_button->_set_enabled(true);
        ui_main->verbose_button->_set_enabled(true);
        ui_main->clear_button->_set_enabled(true);
    } else {
        Logbox_Append(QStringLiteral("-- Error Disconnecting to Device. Please Check Port --"),
                      Qt::red);
    }
    ui_main->disconnect_button->_set_enabled(true);
}

void MainWindow_Form::Auto_Disconnect(int connection) {
    if (!Is_Current_Connection(connection)) {
        return;
    }
    if (!auto_disconnect_flg) {
        auto_disconnect_flg = true;
        Disconnect_Device();
    }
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
    sweep_run->Stop();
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

// The labels are the result as the rest of the window reads it back; setting
// a text that changes starts Send_PPC or VOUT_Change_Event at once.
void MainWindow_Form::Show_Code(int code) {
    ui_main->ppc_out_value_label->_set_text(QStringLiteral("PPC Code : %1").arg(code));
}

void MainWindow_Form::Show_VOUT(const QString &vout) {
    ui_main->vout_out_value_label->_set_text(QStringLiteral("VOUT1 : %1 V").arg(vout));
}

int MainWindow_Form::Shown_Code() const {
    return PPC_Calculator::Word(ui_main->ppc_out_value_label->text(), 3).toInt();
}

double MainWindow_Form::Shown_VOUT() const {
    return PPC_Calculator::Word(ui_main->vout_out_value_label->text(), 2).toDouble();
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
    Show_Code(code);
    ui_main->ppc_in_spinbox->setValue(code);
    Show_VOUT(Compute_VOUT(ui_main->ppc_in_spinbox->value()));
    handled_boxes = Current_Box_Values();
    Graph_PPC_VOUT();
}

void MainWindow_Form::PPC_Event() {
    const int code = ui_main->ppc_in_spinbox->value();
    if (code == handled_boxes.ppc) {
        Graph_PPC_VOUT();
        return;
    }
    Show_Code(code);
    const QString vout = Compute_VOUT(code);
    Show_VOUT(vout);
    ui_main->vout_in_spinbox->setValue(vout.toDouble());
    handled_boxes = Current_Box_Values();
    Graph_PPC_VOUT();
}

void MainWindow_Form::VOUT_Change_Event() {
    if (Shown_VOUT() < 6.0) {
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
    ui.vp_scatter->append(Shown_Code(), Shown_VOUT());
}

// --- PPC write and sweep --------------------------------------------------------------------

void MainWindow_Form::Send_PPC() {
    adp_uart->APP_IF_Writeline(Frame_Protocol_Parser::CMD_PPC_WRITE, Shown_Code());
    Logbox_Append_Timestamped(QStringLiteral("PPC Code Written!"));
}

void MainWindow_Form::Show_Sweep_Button(bool sweep) {
    ui_main->sweep_button->setVisible(sweep);
    ui_main->sweep_stop_button->setVisible(!sweep);
}

void MainWindow_Form::Send_Sweep() {
    Show_Sweep_Button(false);
    Logbox_Append_Timestamped(QStringLiteral("Sweeping PPC Code..."));
    sweep_run->Start();
    // The sweep runs inside the click that starts it: answers, clicks and the
    // close are handled here until it ends, and the loop sleeps in between.
    QEventLoop sweep_loop;
    connect(sweep_run.get(), &Sweep_Run::finished, &sweep_loop, &QEventLoop::quit);
    if (sweep_run->Running()) {
        sweep_loop.exec();
    }
}

void MainWindow_Form::Stop_Sweep() {
    sweep_run->Stop();
}

void MainWindow_Form::Sweep_Finished() {
    switch (sweep_run->outcome()) {
    case Sweep_Run::Outcome::Done:
        Logbox_Append_Timestamped(QStringLiteral("Sweep Done!"));
        Logbox_Append_Timestamped(sweep_run->Summary());
        break;
    case Sweep_Run::Outcome::Error_Answer:
    case Sweep_Run::Outcome::No_Answer:
        Logbox_Append(sweep_run->Stop_Message(), Qt::red);
        break;
    default:
        break;
    }
    Enable_Inputs(true);
    Show_Sweep_Button(true);
}

// --- Log box ------------------------------------------------------------------------------

QString MainWindow_Form::Log_Timestamp(const QDate &date, const QTime &time) {
    // English month names whatever the user's locale.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QLatin1Char zero('0');
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(date.day(), 2, 10, zero)
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year(), 4, 10, zero)
        .arg(time.hour(), 2, 10, zero)
        .arg(time.minute(), 2, 10, zero)
        .arg(time.second(), 2, 10, zero)
        .arg(time.msec() / 10, 2, 10, zero);
}

void MainWindow_Form::Logbox_Append(const QString &message, const QColor &colour) {
    TextEditClass *edit = ui_main->logbox_textedit;
    QScrollBar *bar = edit->verticalScrollBar();
    const bool follow = bar->value() == bar->maximum();

    // Inserted as plain text: a message is never taken for markup.
    QTextCharFormat format;
    format.setForeground(colour);
    // One edit, so the document is laid out once per message; inside it the
    // cursor also skips working out its on-screen position.
    QTextCursor cursor(edit->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!edit->document()->isEmpty()) {
        cursor.insertBlock(QTextBlockFormat(), format);
    }
    cursor.insertText(message, format);
    cursor.endEditBlock();
    edit->setTextColor(Qt::black);

    if (follow) {
        bar->setValue(bar->maximum());
    }
    Hold_Logbox_Painting();
}

// The first message after a quiet spell is painted at once; the ones that
// follow within 40 ms are painted together when the hold ends (25 frames a
// second at most), so painting never stands between an answer and the next
// command of a sweep.
void MainWindow_Form::Hold_Logbox_Painting() {
    if (logbox_paint_hold.isActive()) {
        return;
    }
    TextEditClass *edit = ui_main->logbox_textedit;
    if (edit->updatesEnabled()) {
        edit->repaint();
        edit->setUpdatesEnabled(false);
    }
    logbox_paint_hold.start();
}

void MainWindow_Form::Logbox_Append_Timestamped(const QString &message) {
    const QDateTime now = QDateTime::currentDateTime();
    Logbox_Append(Log_Timestamp(now.date(), now.time()) + QStringLiteral(" | ") + message,
                  Qt::gray);
}

bool MainWindow_Form::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut) &&
        (watched == ui_main->logbox_textedit || Is_Logbox_Button(watched))) {
        // The log tools show while the keyboard is in the log box or on one of them.
        if (type == QEvent::FocusIn) {
            Logbox_Buttons_Show(event);
        } else {
            Logbox_Buttons_Hide(event);
        }
        return false;
    }
    const bool hover = type == QEvent::Enter || type == QEvent::Leave;
    if (hover && watched == ui_main->logbox_textedit && type == QEvent::Enter) {
        Logbox_Buttons_Show(event);
        return true;
    }
    if (hover && watched == ui_main->logbox_frame) {
        Logbox_Buttons_Hide(event);
        return true;
    }
    return MainWindowClass::eventFilter(watched, event);
}

void MainWindow_Form::Set_Logbox_Buttons_Visible(bool visible) {
    ui_main->clear_button->setVisible(visible);
    ui_main->verbose_button->setVisible(visible);
    ui_main->export_button->setVisible(visible);
}

void MainWindow_Form::Logbox_Buttons_Show(QEvent *) {
    // Watched for their focus too, so that tabbing on among them keeps them shown.
    for (QWidget *button :
         {ui_main->clear_button, ui_main->verbose_button, ui_main->export_button}) {
        button->installEventFilter(this);
    }
    Set_Logbox_Buttons_Visible(true);
}

void MainWindow_Form::Logbox_Buttons_Hide(QEvent *) {
    if (!Logbox_Has_Focus()) {
        Set_Logbox_Buttons_Visible(false);
    }
}

void MainWindow_Form::Clear_Logbox() {
    ui_main->logbox_textedit->clear();
    progress_block = -1;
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

void MainWindow_Form::Save_File() {
    QString filter;
    const QString file_name = save_file_name(&filter);
    if (file_name.isEmpty()) {
        return;
    }
    const bool csv = filter == SWEEP_CSV_FILTER ||
                     file_name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    QFile file(file_name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate |
                   (csv ? QIODevice::NotOpen : QIODevice::Text))) {
        return;
    }
    if (csv) {
        sweep_run->Write_CSV(file, ui_main->fs_vout_spinbox->value());
        return;
    }
    QTextStream out(&file);
    out << ui_main->logbox_textedit->toPlainText();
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
    QTextDocument *doc = ui_main->logbox_textedit->document();
    const QTextBlock block = doc->findBlockByNumber(progress_block);
    if (progress_block < 0 || !block.isValid() || stage != progress_stage ||
        percent < progress_percent) {
        Logbox_Append(text, Qt::darkYellow);
        progress_block = doc->blockCount() - 1;
    } else {
        QTextCharFormat format;
        format.setForeground(QColor(Qt::darkYellow));
        QTextCursor cursor(block);
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text, format);
        cursor.endEditBlock();
        Hold_Logbox_Painting();
    }
    progress_stage = stage;
    progress_percent = percent;
}

// The flashing program owns the board's port while it runs: nothing may
// open it, and a second upload cannot start.
void MainWindow_Form::Show_Uploader_Running(bool running) {
    ui_main->connect_button->_set_enabled(!running);
    ui_main->hex_button->_set_enabled(!running && !gui_thread.isRunning());
    ui_main->hex_button->setVisible(!running);
    ui_main->hex_stop_button->setVisible(running);
    if (running) {
        progress_block = -1;
    }
}

void MainWindow_Form::Uploader_Finished(Flash_Job::Outcome outcome) {
    if (outcome == Flash_Job::Outcome::Finished) {
        flashed_port = flash_job->Choices().port;
    }
}

void MainWindow_Form::Error_Answer(int error_byte, int connection) {
    if (!Is_Current_Connection(connection)) {
        return;
    }
    sweep_run->Take_Error(error_byte);
}

void MainWindow_Form::Display_UART_Read(int connection) {
    if (!Is_Current_Connection(connection)) {
        return;
    }
    Enable_Inputs(false);
    std::optional<Response_Record> last;
    while (const std::optional<Response_Record> record = adp_uart->APP_Get_Read()) {
        last = record;
        if (verbose_flg) {
            Logbox_Append(QStringLiteral("Manual Data: %1").arg(record->manual_data), Qt::black);
            Logbox_Append(QStringLiteral("Auto CRC: %1").arg(record->auto_crc), Qt::black);
            Logbox_Append(QStringLiteral("Address: %1").arg(record->address), Qt::black);
            Logbox_Append(QStringLiteral("ACK Value: %1").arg(record->ack), Qt::black);
            Logbox_Append(QStringLiteral("Parity Value: %1").arg(record->parity), Qt::black);
        }
    }
    if (!sweep_run->Running()) {
        Enable_Inputs(true);
    }
    Logbox_Append_Timestamped(QStringLiteral("Response Received!"));
    // Each delivered answer releases the sweep's next code.
    sweep_run->Take_Answer(last);
}

bool MainWindow_Form::Is_Logbox_Button(const QObject *object) const {
    return object == ui_main->clear_button || object == ui_main->verbose_button ||
           object == ui_main->export_button;
}

// The focus has already moved when the old holder hears of it, so this is where it goes.
bool MainWindow_Form::Logbox_Has_Focus() const {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == ui_main->logbox_textedit || Is_Logbox_Button(focus));
}
