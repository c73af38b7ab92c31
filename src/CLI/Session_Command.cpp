#include "CLI/Session_Command.h"

#include "CLI/Cli_App.h"
#include "CLI/Cli_Board.h"
#include "CLI/Line_Reader.h"
#include "CLI/Sweep_Command.h"
#include "CLI/Version_Command.h"
#include "CLI/Write_Command.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>
#include <deque>
#include <optional>

namespace {

// One session on an open board: takes the lines as they come and runs one
// step at a time; a step that fails is answered with an error object and the
// session goes on.
class Session_Run : public QObject {
public:
    Session_Run(Cli_Board &board, int timeout_ms, const QString &timeout_text)
        : board_(board) {
        for (Step_Command *step : Steps()) {
            step->Set_In_Session(timeout_ms, timeout_text);
        }
        board_.interrupted_line = [this] {
            return current_ ? current_->Interrupted_Line() : QStringLiteral("interrupted");
        };
        board_.board_failure = [this](int exit_code, const QString &line) {
            Board_Failure(exit_code, line);
        };
        board_.stop_writing = [this] {
            if (current_) {
                current_->Stop_Writing();
            }
        };
        // A sweep's context names the firmware a version step read.
        connect(&board_.session(), &Board_Session::version, this,
                [this](int major, int feature, int minor) {
                    sweep_.Set_Known_Firmware(
                        QStringLiteral("%1.%2.%3").arg(major).arg(feature).arg(minor));
                });
    }

    int Run() {
        const int exit_code = board_.Run([this] {
            Line_Reader::Start(
                this, [this](const QString &line) { Take(line); },
                [this] {
                    input_ended_ = true;
                    Next();
                });
        });
        if (current_) {
            // Interrupted or lost the port: the step keeps what it has.
            const Cli_Command::Error_Capture quiet([](const QString &) {});
            current_->End(exit_code);
        }
        return exit_code;
    }

private:
    std::array<Step_Command *, 3> Steps() { return {&version_, &write_, &sweep_}; }

    Step_Command *Find(const QString &name) {
        for (Step_Command *step : Steps()) {
            if (step->Name() == name) {
                return step;
            }
        }
        return nullptr;
    }

    void Take(const QString &line) {
        lines_.push_back(line);
        Next();
    }

    // Runs the next command that waits, unless one runs or the session ends.
    void Next() {
        while (!current_ && !ending_ && !board_.Finished() && !lines_.empty()) {
            const QString line = lines_.front().trimmed();
            lines_.pop_front();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
                continue;
            }
            const QStringList words = QProcess::splitCommand(line);
            const QString name = words.value(0);
            if (name == QStringLiteral("quit")) {
                End_Session();
                return;
            }
            Step_Command *step = Find(name);
            if (!detached_.empty() && step != &write_) {
                // Answers come in the order of the lines: this one waits
                // until the writes before it are confirmed.
                lines_.push_front(line);
                return;
            }
            if (!step) {
                Answer_Failure(name, Cli_Command::USAGE,
                               QStringLiteral("session: unknown command \"%1\"; give version, "
                                              "write, sweep or quit")
                                   .arg(name));
                continue;
            }
            QString error;
            bool usable = false;
            {
                const Cli_Command::Error_Capture capture([&error](const QString &text) {
                    if (error.isEmpty()) {
                        error = text;
                    }
                });
                QCommandLineParser parser;
                step->Add_Step_Options(parser);
                usable = Cli_App::Parse(parser, *step, words) && step->Check_Step_Options(parser);
            }
            if (!usable && !detached_.empty()) {
                lines_.push_front(line);
                return;
            }
            if (!usable) {
                Answer_Failure(name, Cli_Command::USAGE, error);
                continue;
            }
            Start(*step);
        }
        if (!current_ && input_ended_ && lines_.empty()) {
            End_Session();
        }
    }

    void Start(Step_Command &step) {
        current_ = &step;
        last_name_ = step.Name();
        step_error_.clear();
        const int started = ++steps_;
        // Once the input has ended and nothing waits, this write is the
        // session's last: it listens as long as the board could answer again.
        write_.Set_Listen_To_End(input_ended_ && lines_.empty());
        // A write frees the line as soon as its answer came; its own answer
        // is printed once confirmed, while the next line already runs.
        step.line_free = [this, started] {
            if (started == steps_ && current_ && !step_status_) {
                current_ = nullptr;
                detached_.push_back(started);
                QMetaObject::invokeMethod(
                    this, [this] { Next(); }, Qt::QueuedConnection);
            }
        };
        step.Start(board_.session(), [this, started](int exit_code, const QString &line) {
            if (std::find(detached_.begin(), detached_.end(), started) != detached_.end()) {
                detached_.erase(std::find(detached_.begin(), detached_.end(), started));
                Detached_Done(exit_code, line);
                return;
            }
            // The first word counts; the step ends once the board session is
            // done with the callback that said it.
            if (started != steps_ || step_status_) {
                return;
            }
            step_status_ = exit_code;
            step_error_ = line;
            QMetaObject::invokeMethod(
                this, [this] { Step_Done(); }, Qt::QueuedConnection);
        });
    }

    // A write that had freed the line is confirmed, or found in doubt.
    void Detached_Done(int exit_code, const QString &line) {
        if (exit_code == Cli_Command::OUTPUT_ERROR) {
            board_.Finish(exit_code, line);
            return;
        }
        if (exit_code != Cli_Command::SUCCESS) {
            Answer_Failure(write_.Name(), exit_code, line);
        }
        if (ending_ && detached_.empty() && !current_) {
            QMetaObject::invokeMethod(
                this, [this] { board_.Finish(status_); }, Qt::QueuedConnection);
        } else if (detached_.empty()) {
            // A line that waited for the writes before it.
            QMetaObject::invokeMethod(
                this, [this] { Next(); }, Qt::QueuedConnection);
        }
    }

    void Step_Done() {
        if (!current_ || !step_status_ || board_.Finished()) {
            return;
        }
        Step_Command &step = *current_;
        current_ = nullptr;
        const int said = *step_status_;
        step_status_.reset();
        // What the step left waiting (the rest of a handshake) is not for the next.
        board_.session().Drop_Waiting();
        int exit_code = said;
        {
            const Cli_Command::Error_Capture capture([this](const QString &text) {
                if (step_error_.isEmpty()) {
                    step_error_ = text;
                }
            });
            exit_code = step.End(said);
        }
        if (exit_code == Cli_Command::OUTPUT_ERROR) {
            board_.Finish(exit_code, step_error_);
            return;
        }
        if (exit_code != Cli_Command::SUCCESS) {
            Answer_Failure(step.Name(), exit_code, step_error_);
        }
        Next();
    }

    // A lost port ends the session; an answer that nothing waited for fails
    // the step in progress, or is said on its own between steps.
    void Board_Failure(int exit_code, const QString &line) {
        if (exit_code == Cli_Command::PORT_ERROR) {
            // Lost while idle: the session's failure, not the last command's.
            // Said once, by the failure's own line.
            Answer_Failure(current_ ? current_->Name() : QStringLiteral("session"), exit_code,
                           line);
            board_.Finish(exit_code);
            return;
        }
        if (current_) {
            if (!step_status_) {
                step_status_ = exit_code;
                step_error_ = line;
                QMetaObject::invokeMethod(
                    this, [this] { Step_Done(); }, Qt::QueuedConnection);
            }
            return;
        }
        Answer_Failure(last_name_, exit_code, line);
    }

    void Answer_Failure(const QString &command, int exit_code, const QString &line) {
        // Untrusted results mark the whole session, whatever failed after.
        if (status_ != Cli_Command::UNEXPECTED_ANSWER) {
            status_ = exit_code;
        }
        Cli_Command::Print_Error(line);
        const bool printed = Cli_Command::Print_Json(
            {{QStringLiteral("command"), command.isEmpty() ? QStringLiteral("session") : command},
             {QStringLiteral("error"), line},
             {QStringLiteral("status"), exit_code}});
        if (!printed) {
            board_.Finish(Cli_Command::OUTPUT_ERROR, Cli_Command::Output_Failure());
        }
    }

    void End_Session() {
        if (ending_) {
            return;
        }
        ending_ = true;
        if (!detached_.empty()) {
            return; // the last writes end the session once confirmed
        }
        // A surplus answer to the last command still counts against it.
        QTimer::singleShot(board_.session().Final_Listen_Ms(), this, [this] {
            if (detached_.empty()) {
                board_.Finish(status_);
            }
        });
    }

    Cli_Board &board_;
    Version_Command version_;
    Write_Command write_;
    Sweep_Command sweep_;
    std::deque<QString> lines_;
    Step_Command *current_ = nullptr;
    std::optional<int> step_status_;
    QString step_error_;
    QString last_name_;
    int steps_ = 0;
    // Writes that freed the line and wait to be confirmed, by step number.
    std::vector<int> detached_;
    int status_ = Cli_Command::SUCCESS;
    bool input_ended_ = false;
    bool ending_ = false;
};

} // namespace

QString Session_Command::Summary() const {
    return QStringLiteral("run the commands on standard input on one open port; JSON answers");
}

int Session_Command::Run_On(Cli_Board &board) {
    Session_Run session(board, Timeout_Ms(), Timeout_Text());
    return session.Run();
}
