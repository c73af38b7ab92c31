#pragma once

// A board command that also runs as one step of a session: it starts on a
// ready board session and says once how it ended, so that the single command
// and the session run the same code, and a session line's options are
// checked as the command line's are.

#include "CLI/Board_Command.h"

#include <functional>

class Board_Session;

class Step_Command : public Board_Command {
public:
    using Done = std::function<void(int exit_code, const QString &error_line)>;

    // The options a session line takes as well.
    virtual void Add_Step_Options(QCommandLineParser &parser) = 0;
    // Checks them; prints the failure and returns false when not usable.
    virtual bool Check_Step_Options(const QCommandLineParser &parser) = 0;
    // Starts on a ready session; done follows once, unless the wait ends
    // otherwise first (port lost, interrupted). It may follow at once.
    virtual void Start(Board_Session &session, Done done) = 0;
    // Ends the step however its wait ended and gives the final status;
    // prints the failure it adds.
    virtual int End(int exit_code) { return exit_code; }
    virtual QString Interrupted_Line() const { return QStringLiteral("interrupted"); }
    // Writes nothing more; what is in flight goes on to its end.
    virtual void Stop_Writing() {}
    // Set by a session: told when the step's write has its answer, before
    // the answer is confirmed, so that the next line can go out meanwhile.
    std::function<void()> line_free;

    // In a session the answers are JSON lines, and the line is listened to
    // between the steps, so that a step need not wait for surplus answers.
    void Set_In_Session(int timeout_ms, const QString &timeout_text);

protected:
    bool In_Session() const { return in_session_; }
    // Options of the single command only.
    virtual void Add_Output_Options(QCommandLineParser &) {}
    virtual bool Check_Output_Options(const QCommandLineParser &) { return true; }

private:
    void Add_Command_Options(QCommandLineParser &parser) final;
    bool Check_Command_Options(const QCommandLineParser &parser) final;
    int Run_On(Cli_Board &board) final;

    bool in_session_ = false;
};
