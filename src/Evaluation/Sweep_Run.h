#pragma once

// A sweep of PPC codes, free of widgets: writes the codes from first to last,
// each one only after an answer to the one before, keeps every answer with
// its round-trip time, and ends on the last answer, on an error answer, after
// a time limit without an answer, or when stopped. The window and the
// command-line tool both drive it; they forward the response worker's signals
// to Take_Answer and Take_Error and show what it gives back.

#include "APP/APP_Wrapper.h"
#include "Common/Link_Types.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <optional>

class QIODevice;

class Sweep_Run : public QObject {
    Q_OBJECT
public:
    // What the board gave for one code.
    struct Result {
        int code = 0;
        std::optional<Response_Record> record; // empty for an error answer
        int error = 0;                         // error byte of an error answer, else 0
        double round_trip_ms = 0;              // from the write to the answer
    };

    enum class Outcome { Idle, Running, Done, Stopped, Error_Answer, No_Answer };

    static constexpr int DEFAULT_TIME_LIMIT_MS = 1000;

    explicit Sweep_Run(APP_Wrapper &link, QObject *parent = nullptr);

    // Codes first..last, both from 0 to 255, first <= last.
    void Set_Range(int first, int last);
    void Set_Time_Limit(int ms);

    // Forgets the last sweep's results and writes the first code at once.
    void Start();
    // Ends a running sweep without a message; no further code is written.
    void Stop();
    // One call per answer the response worker delivered; record is what the
    // read queue held (none when it was empty). Releases the next code.
    void Take_Answer(const std::optional<Response_Record> &record);
    // An answer carried a non-zero error byte: the sweep ends.
    void Take_Error(int error_byte);

    bool Running() const { return outcome_ == Outcome::Running; }
    Outcome outcome() const { return outcome_; }
    const QVector<Result> &results() const { return results_; }
    // From the first write to the last answer.
    double Elapsed_Seconds() const { return elapsed_s_; }

    // The one line that says why a sweep ended early (error answer or no
    // answer); empty otherwise.
    QString Stop_Message() const;
    // Codes answered, how many without ACK, median and slowest round trip.
    QString Summary() const;
    // Header row and one row per result; VOUT1 at full scale fs.
    static QString CSV(const QVector<Result> &results, double fs);
    bool Write_CSV(QIODevice &out, double fs) const;

signals:
    // Once per sweep, when it stops running for whatever reason.
    void finished(Sweep_Run::Outcome outcome);

private:
    void Write_Next();
    void Finish(Outcome outcome);
    void No_Answer();
    Result &Current_Result();

    APP_Wrapper &link_;
    int first_ = 0;
    int last_ = 255;
    int time_limit_ms_ = DEFAULT_TIME_LIMIT_MS;
    int next_code_ = 0;
    Outcome outcome_ = Outcome::Idle;
    QVector<Result> results_;
    QTimer answer_limit_;
    QElapsedTimer since_write_;
    QElapsedTimer since_start_;
    double elapsed_s_ = 0;
};
