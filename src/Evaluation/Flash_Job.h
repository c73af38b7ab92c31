#pragma once

// One run of an external flashing program (avrdude, or the maker's serial
// flash programmer), with nothing but Qt Core: checks the hex file, shows the
// exact command, runs the program with an argument list, turns its progress
// bars into progress per stage, stops it on request or when it stalls, and
// ends every run with one verdict line.

#include "Evaluation/Connect_Error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>

#include <optional>
#include <QStringList>
#include <QTimer>

struct Flash_Choices {
    enum class Target { ATmega328P, MerrowX };

    Target target = Target::ATmega328P;
    QString program;   // path of the flashing program
    QString config;    // avrdude.conf; unused for MerrowX
    QString port;      // serial port the board is on
    QString baud_rate; // bootloader baud rate, as text
    QString hex_file;  // Intel HEX image
};

class Flash_Job : public QObject {
    Q_OBJECT

public:
    // How a line is meant to look: the command in gray, the program's own
    // output in dark yellow, verdicts in green or red.
    enum class Role { Command, Output, Success, Failure };
    Q_ENUM(Role)

    enum class Outcome {
        Finished,        // exit code 0
        Exit_Code,       // ended with a non-zero exit code
        Not_Started,     // the program could not be started
        Crashed,         // ended by a signal nobody here sent
        Stopped,         // Stop() was called
        Silent_Too_Long, // printed nothing for the silence limit
        Ran_Too_Long,    // ran past the total limit
        Bad_Hex_File,    // the hex file failed its check; nothing was started
    };
    Q_ENUM(Outcome)

    static constexpr int DEFAULT_SILENCE_MS = 30 * 1000;
    static constexpr int DEFAULT_TOTAL_MS = 5 * 60 * 1000;

    explicit Flash_Job(QObject *parent = nullptr);
    // Stops a running program and waits for it, without signalling anyone.
    ~Flash_Job() override;

    // The arguments of the target's command line, each one element.
    static QStringList Arguments(const Flash_Choices &choices);
    // The command as a user would type it in a terminal to repeat it.
    static QString Command_Line(const QString &program, const QStringList &arguments);
    // One stage's progress as a line of 25 cells: "Writing | ####..... | 36%".
    static QString Progress_Text(const QString &stage, int percent);
    // Bytes of application flash the target's image must fit; 0 when unknown.
    static qint64 Flash_Limit(Flash_Choices::Target target);
    // A time limit as the verdicts name it: "30 s", "5 min", "1.5 s".
    static QString Limit_Text(int ms);

    // Checks the hex file, shows the command and starts the program; returns
    // whether it was started. A busy job starts nothing and says so in a line;
    // every other call ends, sooner or later, with exactly one finished().
    bool Start(const Flash_Choices &choices);
    // The verdict that Start gives a hex file it refuses; none for a good one.
    static std::optional<QString> Hex_Refusal(const Flash_Choices &choices);
    // The line that says why the port cannot be flashed now: another program
    // holds it (its lock names a running process, or an open is refused as
    // for a port in use) or the user may not open it. The flashing program
    // heeds no lock and would write over whatever that program is doing.
    // None for a free port, and for one Qt does not see as a terminal.
    static std::optional<QString> Port_Refusal(const QString &port, Connect_Error::Reader reader);
    // Ends the running program; its verdict follows as it exits.
    void Stop();
    // Stops the running program and waits until it has exited (its verdict
    // is emitted before this returns), at most timeout_ms: a program held
    // in the kernel by its device may take longer to go. false when it has
    // not exited by then.
    static constexpr int STOP_WAIT_MS = 3000;
    bool Stop_And_Wait(int timeout_ms = STOP_WAIT_MS);
    bool Running() const;

    void Set_Time_Limits(int silence_ms, int total_ms);
    const Flash_Choices &Choices() const { return choices_; }
    // For inspection: the program and arguments of the last run.
    const QProcess &Process() const { return process_; }

signals:
    void log_line(const QString &text, Flash_Job::Role role);
    // stage as the program names it ("Reading", "Writing"), percent 0..100.
    void progress(const QString &stage, int percent);
    void running_changed(bool running);
    // The last signal of a run; the verdict was also sent as a log_line.
    void finished(Flash_Job::Outcome outcome, const QString &verdict);

private:
    void Read_Output();
    void Take_Line(const QByteArray &line);
    void Show_Partial_Bar();
    void Report_Progress(const QString &stage, int percent);
    // What a verdict adds for a run that did not finish: how far it got, and
    // a hint when the board seems never to have answered.
    QString Where_It_Stopped(Outcome outcome) const;
    void Process_Error(QProcess::ProcessError error);
    void Process_Finished(int exit_code, QProcess::ExitStatus status);
    void Stop_For(Outcome reason);
    void End(Outcome outcome, const QString &verdict);

    QProcess process_;
    QTimer silence_timer_;
    QTimer total_timer_;
    QElapsedTimer clock_;
    Flash_Choices choices_;
    QByteArray pending_; // output after the last line end
    QString bar_stage_;  // stage of the progress bar being drawn, if any
    int bar_percent_ = -1;
    QString stage_;          // the last stage that reported progress, if any
    int percent_ = -1;       // and how far it got
    bool no_answer_ = false; // the program said that the bootloader did not answer
    Outcome stop_reason_ = Outcome::Finished;
    bool stopping_ = false;
    bool running_ = false;
};
