#pragma once

// The window's PPC writes, free of widgets: writes the code the user wishes
// through the board session, keeps what is known of the chip's code from the
// answers (Chip_Code), and after a sweep writes back the code the chip had
// before it. It says what happened; the window shows it.

#include "Evaluation/Board_Session.h"
#include "Evaluation/Chip_Code.h"
#include "Evaluation/Sweep_Run.h"

#include <QObject>
#include <QString>

class PPC_Writer : public QObject {
    Q_OBJECT
public:
    explicit PPC_Writer(Board_Session &session, QObject *parent = nullptr);

    const Chip_Code &Chip() const { return chip_; }

    // A new connection: nothing is known of the chip's code.
    void Reset();
    // The connection ended: nothing is on its way any more.
    void Nothing_Waiting();
    // Writes code; a wish replaced before it went out never does.
    void Write(int code);
    // A sweep starts while the boxes hold wished: the chip goes back to its
    // code after it, or to wished when none was acknowledged.
    void Sweep_Started(int wished);
    // A sweep's row the program vouches for.
    void Swept(int code);
    // The sweep ended with rows and outcome.
    void Sweep_Ended(const QVector<Sweep_Run::Result> &rows, Sweep_Run::Outcome outcome);
    // After a sweep, while the port stays open: the chip goes back to the
    // code it had before it.
    void Write_Back();

signals:
    // A code the user wished went out.
    void written(int code);
    // The board acknowledged a write with this answer.
    void acknowledged(const Response_Record &record);
    // The code before a sweep is the chip's again.
    void restored(int code);
    // A write that failed, in one sentence for the log.
    void failed(const QString &line);
    // The boxes go back to the chip's code, without writing it (-1: none known).
    void boxes_back(int code);
    // What is known of the chip's code changed.
    void changed();

private:
    // sent: the code went out (and may have reached the chip).
    void Answered(const Board_Session::Write_Outcome &outcome, bool sent);

    Board_Session &session_;
    Chip_Code chip_;
    // The code in force when a sweep started, written back when it ends.
    int code_before_sweep_ = 0;
};
