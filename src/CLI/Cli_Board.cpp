#include "CLI/Cli_Board.h"

#include "Evaluation/Connect_Error.h"
#include "APP/GUI_Worker.h"
#include "CLI/Cli_Command.h"

#include <iostream>

Cli_Board::Cli_Board()
    : link_(std::make_unique<APP_Wrapper>(DEV_PERIPH_UART))
    , worker_(std::make_unique<gui_worker>(*link_)) {
    worker_->moveToThread(&worker_thread_);
    connect(&worker_thread_, &QThread::started, worker_.get(), &gui_worker::doWork);
    connect(worker_.get(), &gui_worker::disconnect_signal, this,
            [this] { Finish(Cli_Command::PORT_ERROR, QStringLiteral("the port was lost")); });
    answer_limit_.setSingleShot(true);
    connect(&answer_limit_, &QTimer::timeout, this,
            [this] { Finish(Cli_Command::NO_ANSWER, silent_line_); });
}

Cli_Board::~Cli_Board() {
    // The worker uses the link: it stops before the link goes.
    Stop_Worker();
    if (opened_) {
        link_->APP_Close();
    }
    link_->APP_Teardown();
}

bool Cli_Board::Open(const QString &port, int baud) {
    link_->APP_Update_Serial_Settings(QVariantList{port});
    link_->APP_Get_Serial_Settings(IO_Frame{QStringLiteral("SET"), QStringLiteral("BAUD"), baud});
    if (!link_->APP_Open()) {
        const auto error = link_
                               ->APP_Get_Serial_Settings(
                                   IO_Frame{QStringLiteral("GET"), QStringLiteral("OPEN ERROR")})
                               .value<Port_Open_Error>();
        Cli_Command::Print_Error(QStringLiteral("cannot open port %1: %2")
                                     .arg(port, Connect_Error::Explain(port, error)));
        return false;
    }
    opened_ = true;
    worker_->Set_Pause(false);
    worker_thread_.start();
    return true;
}

void Cli_Board::Stop_Worker() {
    if (!worker_thread_.isRunning()) {
        return;
    }
    worker_->Set_Pause(true);
    worker_thread_.quit();
    if (!worker_thread_.wait()) {
        std::cerr << "kolvane-ppc: the worker thread did not finish" << std::endl;
    }
    worker_->Wait_Until_Stopped();
}

std::optional<Response_Record> Cli_Board::Take_Records() {
    std::optional<Response_Record> last;
    while (const std::optional<Response_Record> record = link_->APP_Get_Read()) {
        last = record;
    }
    return last;
}

void Cli_Board::Finish(int exit_code, const QString &error_line) {
    if (exit_code_) {
        return;
    }
    exit_code_ = exit_code;
    answer_limit_.stop();
    if (!error_line.isEmpty()) {
        Cli_Command::Print_Error(error_line);
    }
    loop_.quit();
}

void Cli_Board::Await_Answer(int timeout_ms, const QString &line_if_silent) {
    silent_line_ = line_if_silent;
    answer_limit_.start(timeout_ms);
}

int Cli_Board::Run_Until_Finished() {
    if (!exit_code_) {
        loop_.exec();
    }
    return *exit_code_;
}
