/*
 * Tracks the chip's PPC code through one connection. A newly acknowledged code that differs pushes
 * the old one into Earlier(). A write in flight is matched to its end by its number. A sweep's end
 * sets the code from its last recorded row and decides whether that code can be confirmed.
 */
#include "Evaluation/Chip_Code.h"

void Chip_Code::Reset() {
    code_ = -1;
    earlier_ = -1;
    confirmed_ = true;
    Nothing_Waiting();
}

void Chip_Code::Sent(int write, int code) {
    waiting_write_ = write;
    waiting_code_ = code;
}

bool Chip_Code::Ended(int write) {
    if (write != waiting_write_) {
        return false;
    }
    Nothing_Waiting();
    return true;
}

void Chip_Code::Nothing_Waiting() {
    waiting_write_ = 0;
    waiting_code_ = -1;
}

void Chip_Code::Acknowledged(int code) {
    confirmed_ = true;
    // Only a different code shifts the old one into earlier_; the same code acknowledged again
    // leaves earlier_ as it was.
    if (code != code_) {
        earlier_ = code_;
    }
    code_ = code;
}

void Chip_Code::Swept(int code) {
    code_ = code;
    confirmed_ = true;
}

void Chip_Code::Sweep_Ended(const QVector<Sweep_Run::Result> &rows, Sweep_Run::Outcome outcome) {
    const int kept = Sweep_Run::Kept(rows);
    bool known = kept == rows.size() &&
                 (outcome == Sweep_Run::Outcome::Done || outcome == Sweep_Run::Outcome::Stopped ||
                  outcome == Sweep_Run::Outcome::Error_Answer);
    int last = -1;
    for (int i = 0; i < kept; ++i) {
        if (rows[i].record) {
            last = rows[i].code;
        } else if (!rows[i].Has_Answer()) {
            known = false;
        }
    }
    if (last >= 0) {
        code_ = last;
    }
    confirmed_ = known;
}
