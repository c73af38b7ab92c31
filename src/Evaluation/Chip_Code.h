#pragma once

// What is known of the chip's PPC code in one connection: the code the board
// acknowledged last (none at first), whether the chip surely still holds it,
// the code acknowledged before it, and the write on its way. A write that
// went out and ended without a clear answer leaves the code in doubt; so does
// a sweep that ends on rows it cannot vouch for.

#include "Evaluation/Sweep_Run.h"

#include <QVector>

class Chip_Code {
public:
    // A new connection: nothing is known.
    void Reset();

    // The code acknowledged last, -1 while none was.
    int Code() const { return code_; }
    // Whether the chip still holds Code() for sure.
    bool Confirmed() const { return confirmed_; }
    // The code acknowledged before Code(), -1 when none.
    int Earlier() const { return earlier_; }
    // The code written and not answered yet, -1 when none.
    int Waiting() const { return waiting_code_; }

    // A number for a new write, to tell its end from a later write's.
    int Next_Write() { return ++writes_; }
    // The write went out with code.
    void Sent(int write, int code);
    // The write ended: true when it was the one on its way (it had gone out).
    bool Ended(int write);
    // Nothing is on its way any more (the connection ended).
    void Nothing_Waiting();

    // The board acknowledged code.
    void Acknowledged(int code);
    // A sweep's row the program vouches for: the chip took its code.
    void Swept(int code);
    // A code that went out may or may not have been taken.
    void In_Doubt() { confirmed_ = false; }
    // What a sweep leaves: the code of its last row that every output keeps;
    // after rows that may carry other codes' answers, or a code without its
    // answer, the code is in doubt.
    void Sweep_Ended(const QVector<Sweep_Run::Result> &rows, Sweep_Run::Outcome outcome);

private:
    int code_ = -1;
    bool confirmed_ = true;
    int earlier_ = -1;
    int waiting_code_ = -1;
    int waiting_write_ = 0;
    int writes_ = 0;
};
