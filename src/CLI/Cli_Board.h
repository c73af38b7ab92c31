#pragma once

// A connected board for one command of kolvane-ppc: opens the port through
// the device link, runs the response worker on its own thread and lets a
// command wait, without a window, until it has what it needs or gives up.

#include "APP/APP_Wrapper.h"
#include "Common/Link_Types.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

class gui_worker;

class Cli_Board : public QObject {
    Q_OBJECT
public:
    Cli_Board();
    ~Cli_Board() override;

    // Opens the port at the baud rate and starts the worker; on failure
    // prints why and returns false.
    bool Open(const QString &port, int baud);

    APP_Wrapper &link() { return *link_; }
    gui_worker &worker() { return *worker_; }

    // Takes every finished record from the read queue; gives the last one.
    std::optional<Response_Record> Take_Records();

    // Ends Run_Until_Finished with the exit status; a non-empty line goes to
    // standard error. Only the first call counts.
    void Finish(int exit_code, const QString &error_line = QString());
    // Starts (or restarts) the wait for the next answer: once timeout_ms pass
    // without a call to Finish or another Await_Answer, finishes with
    // NO_ANSWER and the line.
    void Await_Answer(int timeout_ms, const QString &line_if_silent);
    void Stop_Awaiting() { answer_limit_.stop(); }
    int Run_Until_Finished();

private:
    void Stop_Worker();

    std::unique_ptr<APP_Wrapper> link_;
    std::unique_ptr<gui_worker> worker_;
    QThread worker_thread_;
    QEventLoop loop_;
    QTimer answer_limit_;
    QString silent_line_;
    std::optional<int> exit_code_;
    bool opened_ = false;
};
