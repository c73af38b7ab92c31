#pragma once

// The main window: shows the board session (which owns the response worker
// and its thread), the connection's course (Board_Connection), the sweeps and
// the firmware uploader's flash job, and forwards what the user asks to them.
// It owns the device link's facade that the session uses.

#include "APP/APP_Wrapper.h"
#include "Evaluation/Board_Connection.h"
#include "Evaluation/Board_Session.h"
#include "Evaluation/Flash_Job.h"
#include "Evaluation/Setup_Store.h"
#include "Evaluation/PPC_Writer.h"
#include "Evaluation/Sweep_Run.h"
#include "APP/GUI_Lib/MainWIndow_Class.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QApplication;
class QCloseEvent;
class QDate;
class QTime;
class QEvent;
class gui_worker;
class HexUploaderWindow_Form;
class Log_Box;
class PortWindow_Form;
class Results_Window;
class Status_Line;
class Sweep_History;
class UI_MainWindow;

class MainWindow_Form : public MainWindowClass {
    Q_OBJECT
public:
    MainWindow_Form();
    ~MainWindow_Form() override;

    std::unique_ptr<APP_Wrapper> adp_uart;
    std::unique_ptr<UI_MainWindow> ui_main;
    // Runs the firmware uploader's flashing program.
    std::unique_ptr<Flash_Job> flash_job;

    // Asks where to export the log; an empty answer cancels. Sets the chosen
    // file type (one of the dialog's filters). Replaceable, so that the
    // export runs without a person at the dialog.
    std::function<QString(QString *selected_filter)> save_file_name;
    static const QString TEXT_FILTER;
    static constexpr int SWEEP_PAINT_MS = 100;
    // How long a closing window lets work in the background end.
    static constexpr int BACKGROUND_END_MS = 5000;
    static const QString SWEEP_CSV_FILTER;
    static const QString SWEEP_SEMICOLON_CSV_FILTER;
    static const QString SWEEP_JSON_FILTER;
    // Asks whether to stop a running firmware upload and quit; replaceable
    // like the save dialog.
    std::function<bool()> confirm_stop_upload;

    // A termination signal takes the way of closing the window, without
    // asking: a running upload is stopped (its verdict goes to the log and
    // to standard error), the port is released, the program ends.
    void Quit_On_Signal(int signal_number);

    // The port of the last upload that finished well, offered first when
    // connecting; empty when none.
    const QString &Flashed_Port() const { return flashed_port; }
    // The port the board is open on, or else the one this run last used
    // (connected to or flashed); empty when none.
    QString Last_Used_Port() const;

    // The log box's lines, bounded on screen and kept whole for the export.
    Log_Box &Log() { return *log_box; }
    // The connection to the board: port, worker, handshake and writes.
    Board_Session &Session() { return *session; }
    // The response worker, which decodes the board's answers on its thread.
    gui_worker *Worker() const { return &session->Worker(); }
    // This session's sweeps, each a record fixed when it ran.
    Sweep_History &Sweeps() { return *sweep_history; }
    // The line above the log: connection, messages, VOUT1 limit, shortcuts.
    Status_Line &Status() { return *status_line; }
    // Opens (or raises) the window of the sweep results.
    Results_Window *Show_Results();

    // Connects to the board on port: the session opens it without the
    // window waiting; then reading starts and the firmware version is asked
    // for. done(opened) follows once the open has ended, a failure in the log
    // before it unless say_failure is false; done(false) too when Disconnect
    // or closing the window abandons the open. false (and no done) while
    // another connect is under way.
    using Connect_Done = Board_Connection::Connect_Done;
    bool Connect_To(const QString &port, bool say_failure = true, Connect_Done done = {});
    // Between Connect_To() and the end of its open.
    bool Connecting() const { return connection->Connecting(); }
    // The port is open and the worker reads it: the window shows the new
    // connection and asks for the firmware version.
    void Start_Read_Data();
    // Writes one request of the version handshake through the session; the
    // session asks for each next one as its answer comes.
    void Send_Version_Cmd(int version_cmd);
    void Logbox_Append(const QString &message, const QColor &colour);
    void Logbox_Append_Timestamped(const QString &message);

public slots:
    void Enable_Inputs(bool en);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Add_Shortcut(QAbstractButton *button, const char *key, bool when_shown = true);
    void Show_Port_Window();
    void Show_Hex_Window();
    // The uploader's button is on only while no port is open, being
    // connected to or being closed, and no upload runs.
    void Allow_Upload();
    void Display_Version(int major, int feature, int minor);
    void Version_Failed(const QString &reason);
    void Disconnect_Device();
    // Disconnect is about to close the port and stop the worker: the sweep
    // ends, nothing more is written.
    void Stop_Read_Data();
    void Show_Disconnected();
    void Show_Waiting_For_Board();
    void Close_Event(QCloseEvent *event);

    QString Compute_VOUT(int ppc_in);
    int Compute_PPC(double vout_in);
    void FS_Event();
    void VOUT_Event();
    void PPC_Event();
    void Calculate_From_Target();
    void VOUT_Change_Event();
    void Graph_PPC_VOUT();
    // The boxes hold a new wish: its VOUT1 is checked and, when connected,
    // it is written.
    void Take_Wish(int code, const QString &vout);
    // The readout (labels and the chart's marker) shows the chip: the code
    // the board acknowledged last and the one on its way.
    void Show_Readout();
    // The same, at most every SWEEP_PAINT_MS while answers come fast.
    void Show_Readout_Soon();

    void Send_PPC();
    // Puts the boxes back to the chip's code without writing it.
    void Show_Chip_Code(int code);
    void Show_Record(const Response_Record &record);
    void Send_Sweep();
    void Stop_Sweep();
    void Sweep_Finished();
    void Show_Sweep_Button(bool sweep);

    void Clear_Logbox();
    void Verbose_Logbox();
    void Save_File();
    void Display_Uploader_Output(const QString &text, Flash_Job::Role role);
    void Display_Uploader_Progress(const QString &stage, int percent);
    void Show_Uploader_Running(bool running);
    void Uploader_Finished(Flash_Job::Outcome outcome);
    void Sweep_Code_Done(const Sweep_Run::Result &result);
    void Unexpected_Answer(const QString &text);
    // The VOUT1 limit's refusal of code (one red line), or false when the
    // write may go.
    bool Refused_By_Limit(int code);
    bool Sweep_Refused_By_Limit();
    // Writes back the code the chip acknowledged before its current one.
    void Back_To_Acknowledged();
    void Show_Status();
    // Named setups: what is set now kept under a name, or a saved one put
    // in force (its port connected to when none is).
    void Save_Setup(const QString &name);
    void Open_Setup(const QString &name);

    static QApplication *Application();

    // The values of the three boxes when last handled or set by the program.
    // Leaving a box with the value it had only redraws the chart: going round
    // through the shown (rounded) VOUT1 would change the code (255 becomes
    // 251), which the user did not ask for.
    struct Box_Values {
        double fs = 0;
        double vout = 0;
        int ppc = 0;
    };
    Box_Values Current_Box_Values() const;
    Box_Values handled_boxes;

    bool verbose_flg = false;
    // While set, an ending sweep leaves the chip alone: the port is closing.
    bool disconnecting_flg = false;
    // Writes the sweep's codes, paces them by the answers and keeps the results.
    std::unique_ptr<Sweep_Run> sweep_run;

    std::unique_ptr<Board_Session> session;
    // Connects, disconnects and waits for a lost board, through the session.
    std::unique_ptr<Board_Connection> connection;
    std::unique_ptr<Log_Box> log_box;
    // Writes the wished codes and keeps what is known of the chip's code in
    // this connection; a write that fails puts the boxes back to the code it
    // acknowledged last.
    std::unique_ptr<PPC_Writer> writer;
    // Until the first connection the readout shows the calculator's result.
    bool readout_is_chip = false;
    // The code and VOUT1 text of the boxes when last handled.
    int wished_code = 0;
    QString wished_vout;
    QTimer readout_timer;
    // The input that had the keyboard focus when the inputs were disabled, and
    // where the disabling moved the focus; the input gets it back when the
    // inputs come back, unless the focus has gone elsewhere meanwhile.
    QPointer<QWidget> input_focus;
    QPointer<QWidget> parked_focus;
    // What the user had typed into input_focus, and where the cursor stood.
    QString input_typed;
    int input_cursor = 0;
    QPointer<PortWindow_Form> port_window;
    QPointer<HexUploaderWindow_Form> hex_window;
    // The log line that shows the flashing program's progress bar of one
    // stage, updated in place; 0 when none is shown.
    int progress_line = 0;
    QString progress_stage;
    int progress_percent = 0;
    QString flashed_port;

    // The firmware version of the connection, as the handshake gave it.
    QString firmware_text;
    std::unique_ptr<Sweep_History> sweep_history;
    Status_Line *status_line = nullptr;
    QPointer<Results_Window> results_window;
};
