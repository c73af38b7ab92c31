#pragma once

// A sweep of PPC codes, free of widgets: writes the codes from first to last
// through the board session, each one only after the answer to the one
// before, keeps every answer with its round-trip time, and ends on the last
// answer (after a short quiet time in which no surplus answer may come), on
// an error answer, after a time limit without an answer, on an answer that no
// write was waiting for, when the port is lost, or when stopped. The window
// and the command-line tool both drive it and show what it gives back.

#include "Common/Link_Types.h"
#include "Evaluation/Board_Session.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <optional>

class QIODevice;

class Sweep_Run : public QObject {
    Q_OBJECT
public:
    // What the board gave for one code.
    struct Result {
        int code = 0;
        std::optional<Response_Record> record; // empty for an error answer or none
        int error = 0;                         // error byte of an error answer, else 0
        double round_trip_ms = 0;              // from the write to the answer
        // false from the code where answers may have shifted on: such a row
        // may carry another code's answer. Every output keeps only the rows
        // before the first untrusted one (Kept).
        bool trusted = true;
        // An answer the program can vouch for (Board_Session::Write_Outcome).
        bool vouched = false;
        // Whether the board answered it at all (with a record or an error).
        bool Has_Answer() const { return record.has_value() || error != 0; }
    };

    enum class Outcome {
        Idle,
        Running,
        Done,
        Stopped,
        Error_Answer,
        No_Answer,
        Unexpected,
        Port_Lost
    };

    static constexpr int DEFAULT_TIME_LIMIT_MS = 1000;

    explicit Sweep_Run(Board_Session &session, QObject *parent = nullptr);

    // Codes first..last, both from 0 to 255, first <= last.
    void Set_Range(int first, int last);
    void Set_Time_Limit(int ms);

    // Forgets the last sweep's results and writes the first code.
    void Start();
    // Ends a running sweep once the code in flight has its answer or its
    // time-out, so that nothing is written over it; that code is in the
    // results. No further code is written.
    void Stop();
    // Ends a running sweep at once (the program is ending): a code still in
    // flight gets a row without an answer.
    void Abandon();

    bool Running() const { return outcome_ == Outcome::Running; }
    Outcome outcome() const { return outcome_; }
    const QVector<Result> &results() const { return results_; }
    // From the first write to the last answer; while running, so far.
    double Elapsed_Seconds() const;
    // How many codes the sweep writes.
    int Total() const { return last_ - first_ + 1; }
    // Wall-clock (UTC) times of the last sweep's start and end; the end is
    // null while it runs.
    QDateTime Started_UTC() const { return started_utc_; }
    QDateTime Ended_UTC() const { return ended_utc_; }
    // A short name of how a sweep ended: "done", "stopped", "error answer"...
    static QString Outcome_Name(Outcome outcome);

    // The one line that says why a sweep ended early (error answer, no
    // answer, unexpected answer, port lost, stopped); empty otherwise.
    QString Stop_Message() const;
    // Codes answered, how many without ACK, median and slowest round trip.
    QString Summary() const;
    // The first code whose row cannot be trusted, if any.
    std::optional<int> First_Untrusted() const;
    // The rows that every output keeps: those before the first untrusted one.
    static int Kept(const QVector<Result> &results);
    // Header row and one row per trusted result; VOUT1 at full scale fs.
    static QString CSV(const QVector<Result> &results, double fs);
    bool Write_CSV(QIODevice &out, double fs) const;

    // One CSV row (no line end) for one result.
    static QString CSV_Header();
    static QString CSV_Row(const Result &result, double fs);

signals:
    // A sweep starts: its first code is about to be written.
    void started();
    // Every code's result as it comes.
    void code_done(const Sweep_Run::Result &result);
    // Once per sweep, when it stops running for whatever reason.
    void finished(Sweep_Run::Outcome outcome);

private:
    void Write_Next();
    void Answered();
    void Surplus_Between_Writes();
    void Take(const Board_Session::Write_Outcome &outcome);
    void Add(const Result &result);
    void Finish(Outcome outcome);
    void Untrust_From_Shift();

    Board_Session &session_;
    int first_ = 0;
    int last_ = 255;
    int time_limit_ms_ = DEFAULT_TIME_LIMIT_MS;
    int next_code_ = 0;
    int stopped_at_ = -1;
    // Writes whose outcome has not come yet; a sweep's own callbacks carry
    // its number, so that a late one never lands in the next sweep.
    int in_flight_ = 0;
    int sweeps_ = 0;
    int flight_code_ = -1;
    bool stop_asked_ = false;
    QString unexpected_;
    Outcome outcome_ = Outcome::Idle;
    QVector<Result> results_;
    QMetaObject::Connection unexpected_watch_;
    QMetaObject::Connection loss_watch_;
    QElapsedTimer since_start_;
    double elapsed_s_ = 0;
    QDateTime started_utc_;
    QDateTime ended_utc_;
};
