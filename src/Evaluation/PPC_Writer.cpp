#include "Evaluation/PPC_Writer.h"

PPC_Writer::PPC_Writer(Board_Session &session, QObject *parent)
    : QObject(parent)
    , session_(session) {}

void PPC_Writer::Reset() {
    chip_.Reset();
    emit changed();
}

void PPC_Writer::Nothing_Waiting() {
    chip_.Nothing_Waiting();
    emit changed();
}

void PPC_Writer::Write(int code) {
    // Told as on its way when the code goes out: a wish replaced before
    // then never does.
    const int write = chip_.Next_Write();
    session_.Write_Code(
        code, 0,
        [this, write](const Board_Session::Write_Outcome &outcome) {
            Answered(outcome, chip_.Ended(write));
        },
        {},
        [this, code, write] {
            chip_.Sent(write, code);
            emit written(code);
            emit changed();
        });
}

// What the chip acknowledged is its code; a write that failed puts the boxes
// back to the last code the chip took.
void PPC_Writer::Answered(const Board_Session::Write_Outcome &outcome, bool sent) {
    using Result = Board_Session::Result;
    switch (outcome.result) {
    case Result::Answered:
        chip_.Acknowledged(outcome.code);
        emit acknowledged(*outcome.record);
        emit changed();
        return;
    case Result::Port_Lost:
    case Result::Stopped:
        // A code that went out and was cut off may or may not have been taken.
        if (sent) {
            chip_.In_Doubt();
        }
        emit changed();
        return;
    default:
        break;
    }
    const QString cause = Board_Session::Cause_Text(outcome, session_.Answer_Timeout_Ms());
    if (outcome.result == Result::Error_Answer) {
        // The board said it did not apply the code.
        const QString keeps = chip_.Code() >= 0 ? QStringLiteral("code %1").arg(chip_.Code())
                                                : QStringLiteral("its code");
        emit failed(QStringLiteral("PPC code %1 not applied: %2; the chip keeps %3.")
                        .arg(outcome.code)
                        .arg(cause)
                        .arg(keeps));
    } else {
        // No answer, or one that may be another write's: nobody knows
        // whether the chip took the code.
        chip_.In_Doubt();
        emit failed(QStringLiteral("PPC code %1 not confirmed: %2; the chip's code is not known.")
                        .arg(outcome.code)
                        .arg(cause));
    }
    if (!session_.Busy()) {
        emit boxes_back(chip_.Code());
    }
    emit changed();
}

void PPC_Writer::Sweep_Started(int wished) {
    code_before_sweep_ = chip_.Code() >= 0 ? chip_.Code() : wished;
}

void PPC_Writer::Swept(int code) {
    chip_.Swept(code);
}

void PPC_Writer::Sweep_Ended(const QVector<Sweep_Run::Result> &rows, Sweep_Run::Outcome outcome) {
    chip_.Sweep_Ended(rows, outcome);
    emit changed();
}

void PPC_Writer::Write_Back() {
    const int code = code_before_sweep_;
    const int write = chip_.Next_Write();
    session_.Write_Code(
        code, 0,
        [this, code, write](const Board_Session::Write_Outcome &outcome) {
            const bool sent = chip_.Ended(write);
            if (outcome.result == Board_Session::Result::Answered) {
                chip_.Acknowledged(code);
                emit restored(code);
                emit changed();
            } else {
                Answered(outcome, sent);
            }
            emit boxes_back(chip_.Code());
        },
        {},
        [this, code, write] {
            chip_.Sent(write, code);
            emit changed();
        });
}
