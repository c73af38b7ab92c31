#include "CLI/Cli_Board.h"

#include "CLI/Cli_Command.h"

Cli_Board::Cli_Board(int settle_ms, int timeout_ms)
    : link_(std::make_unique<APP_Wrapper>(DEV_PERIPH_UART))
    , session_(std::make_unique<Board_Session>(*link_)) {
    session_->Set_Settle_Ms(settle_ms);
    session_->Set_Answer_Timeout_Ms(timeout_ms);
    connect(session_.get(), &Board_Session::port_lost, this, [this] {
        Board_Failure(Cli_Command::PORT_ERROR, QStringLiteral("the port was lost"));
    });
    connect(session_.get(), &Board_Session::unexpected_answer, this, [this](const QString &text) {
        Board_Failure(Cli_Command::UNEXPECTED_ANSWER,
                      text + QStringLiteral(" The results cannot be trusted."));
    });
    connect(&interrupts_, &Interrupt_Watch::interrupted, this, [this] {
        Finish(Cli_Command::INTERRUPTED,
               interrupted_line ? interrupted_line() : QStringLiteral("interrupted"));
    });
}

Cli_Board::~Cli_Board() {
    // The port and its lock go back before the program ends, however it ends.
    session_->Close();
    session_.reset();
    link_->APP_Teardown();
}

bool Cli_Board::Open(const QString &port, int baud) {
    if (!session_->Open(port, baud)) {
        Cli_Command::Print_Error(session_->Open_Failure(Connect_Error::Reader::Command_Line));
        return false;
    }
    return true;
}

void Cli_Board::Board_Failure(int exit_code, const QString &error_line) {
    if (board_failure) {
        board_failure(exit_code, error_line);
    } else {
        Finish(exit_code, error_line);
    }
}

void Cli_Board::Finish(int exit_code, const QString &error_line) {
    if (exit_code_) {
        return;
    }
    exit_code_ = exit_code;
    if (!error_line.isEmpty()) {
        Cli_Command::Print_Error(error_line);
    }
    loop_.quit();
}

int Cli_Board::Run(const std::function<void()> &start) {
    if (!exit_code_) {
        if (session_->Is_Ready()) {
            start();
        } else {
            connect(session_.get(), &Board_Session::ready, this, [this, start] {
                if (!exit_code_) {
                    start();
                }
            });
        }
    }
    if (!exit_code_) {
        loop_.exec();
    }
    session_->Cancel();
    return *exit_code_;
}
