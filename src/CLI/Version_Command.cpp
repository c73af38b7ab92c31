/*
 * Asks the session for the firmware version and finishes the step on the first of two signals: the
 * version answer or its failure. Both connections are made before Read_Version is called, and
 * either handler calls End, which drops both, before it reports to done. A later answer therefore
 * reaches no finished step.
 */
#include "CLI/Version_Command.h"

#include "Evaluation/Board_Session.h"

QString Version_Command::Summary() const {
    return QStringLiteral("ask the board for its firmware version; prints e.g. 1.2.3");
}

void Version_Command::Start(Board_Session &session, Done done) {
    answer_watch_ = QObject::connect(
        &session, &Board_Session::version, [this, done](int major, int feature, int minor) {
            const QString version = QStringLiteral("%1.%2.%3").arg(major).arg(feature).arg(minor);
            const bool printed = Json() ? Print_Json({{QStringLiteral("command"), Name()},
                                                      {QStringLiteral("version"), version}})
                                        : Print(version);
            const Done finish = done; // the watch that holds done goes now
            End(SUCCESS);
            // A version that cannot be printed still ends the step with OUTPUT_ERROR and the
            // output failure text, even though the board answered.
            finish(printed ? SUCCESS : OUTPUT_ERROR, printed ? QString() : Output_Failure());
        });
    failure_watch_ = QObject::connect(&session, &Board_Session::version_failed,
                                      [this, done](const QString &why) {
                                          const Done finish = done;
                                          End(SUCCESS);
                                          finish(NO_ANSWER, why);
                                      });
    // The answer or failure may be emitted as soon as the request goes out, and both watches are
    // already in place to receive it.
    session.Read_Version();
}

int Version_Command::End(int exit_code) {
    // A later handshake belongs to a later step.
    QObject::disconnect(answer_watch_);
    QObject::disconnect(failure_watch_);
    return exit_code;
}
