#pragma once

// A subcommand that talks to the board: takes --port, --baud, --timeout and
// --settle, opens the board and hands it to the command's own part once the
// line is settled and clear.

#include "CLI/Cli_Command.h"

class Cli_Board;

class Board_Command : public Cli_Command {
public:
    static constexpr int DEFAULT_BAUD = 115200;

    void Add_Options(QCommandLineParser &parser) final;
    int Run(const QCommandLineParser &parser) final;

protected:
    // What the board has to answer within, in seconds, as the user gave it.
    QString Timeout_Text() const { return timeout_text_; }
    int Timeout_Ms() const { return timeout_ms_; }
    void Set_Timeout(int ms, const QString &text) {
        timeout_ms_ = ms;
        timeout_text_ = text;
    }

    // Options besides the board's and --json.
    virtual void Add_Command_Options(QCommandLineParser &parser) = 0;
    // Checks them before the port is opened; prints the failure and returns
    // false when they are not usable.
    virtual bool Check_Command_Options(const QCommandLineParser &parser) = 0;
    // Checks, after the options and before the port is opened, that the
    // output can be written; prints the failure and returns false when not.
    virtual bool Check_Output() { return true; }
    // Whether the command takes --json.
    virtual bool Has_Json() const { return true; }
    bool Json() const { return json_; }
    void Set_Json(bool json) { json_ = json; }
    virtual int Run_On(Cli_Board &board) = 0;

private:
    QCommandLineOption port_option{QStringLiteral("port"),
                                   QStringLiteral("Serial port of the board (required)."),
                                   QStringLiteral("P")};
    QCommandLineOption baud_option{QStringLiteral("baud"),
                                   QStringLiteral("Baud rate of the line (default 115200)."),
                                   QStringLiteral("N"), QString::number(DEFAULT_BAUD)};
    QCommandLineOption timeout_option{
        QStringLiteral("timeout"),
        QStringLiteral("Seconds to wait for each answer of the board (default 1)."),
        QStringLiteral("SECONDS"), QStringLiteral("1")};
    QCommandLineOption settle_option{
        QStringLiteral("settle"),
        QStringLiteral("Seconds the board is given to restart after the port opens; 0 for a "
                       "board that does not restart (default 2)."),
        QStringLiteral("SECONDS"), QStringLiteral("2")};
    QCommandLineOption json_option{
        QStringLiteral("json"),
        QStringLiteral("Print JSON lines (the objects a session answers with) instead of text.")};
    QString timeout_text_ = QStringLiteral("1");
    int timeout_ms_ = 1000;
    bool json_ = false;
};
