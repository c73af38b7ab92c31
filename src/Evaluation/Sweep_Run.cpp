/*
 * Runs a sweep over a range of codes through a Board_Session, one write at a time, and turns the
 * sweep into rows, a stop message, a summary and CSV. Start resets the state, bumps sweeps_ and
 * writes the first code. Each write reports twice: its outcome goes to Take, which adds a row and
 * may Finish, and its answered callback goes to Answered, which writes the next code. Both
 * callbacks carry the sweep number, so those of an earlier sweep are ignored. Finish fixes the
 * times and the stop code, and after an unexpected answer marks rows untrusted back to the last
 * vouched one; CSV output stops at the first untrusted row.
 */
#include "Evaluation/Sweep_Run.h"

#include "Evaluation/PPC_Calculator.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {
QString Milliseconds(double ms, int decimals) {
    return QString::number(ms, 'f', decimals);
}

// The member pointer picks one answer field. An empty string when there is no record gives the
// empty answer columns that the reader accepts only all together.
QString Optional_Field(const std::optional<Response_Record> &record, int Response_Record::*field) {
    return record ? QString::number((*record).*field) : QString();
}
} // namespace

Sweep_Run::Sweep_Run(Board_Session &session, QObject *parent)
    : QObject(parent)
    , session_(session) {}

void Sweep_Run::Set_Range(int first, int last) {
    // Set_Range(-5, 300) gives 0 to 255. Set_Range(10, 3) gives 10 to 10, since last is clamped to
    // at least first.
    first_ = std::clamp(first, 0, 255);
    last_ = std::clamp(last, first_, 255);
}

void Sweep_Run::Set_Time_Limit(int ms) {
    time_limit_ms_ = std::max(1, ms);
}

void Sweep_Run::Start() {
    results_.clear();
    results_.reserve(last_ - first_ + 1);
    next_code_ = first_;
    stopped_at_ = -1;
    in_flight_ = 0;
    flight_code_ = -1;
    stop_asked_ = false;
    // Makes every callback still pending from an earlier sweep compare unequal and be dropped.
    ++sweeps_;
    unexpected_.clear();
    elapsed_s_ = 0;
    outcome_ = Outcome::Running;
    session_.Set_Answer_Timeout_Ms(time_limit_ms_);
    // Only a surplus answer reported with told_to_write false ends the sweep here; otherwise the
    // text is just kept.
    unexpected_watch_ = connect(&session_, &Board_Session::unexpected_answer, this,
                                [this](const QString &text, bool told_to_write) {
                                    unexpected_ = text;
                                    if (!told_to_write) {
                                        Surplus_Between_Writes();
                                    }
                                });
    started_utc_ = QDateTime::currentDateTimeUtc();
    ended_utc_ = QDateTime();
    since_start_.start();
    emit started();
    Write_Next();
}

// With a write in flight, only the flag is set. Write_Next then sends nothing more, and Take
// finishes the sweep as stopped when that write's outcome arrives.
void Sweep_Run::Stop() {
    if (!Running()) {
        return;
    }
    stop_asked_ = true;
    if (in_flight_ == 0) {
        Finish(Outcome::Stopped);
    }
}

// Ends at once without waiting for the write in flight; that code gets a row with no answer.
void Sweep_Run::Abandon() {
    if (!Running()) {
        return;
    }
    if (flight_code_ >= 0) {
        Result unanswered;
        unanswered.code = flight_code_;
        Add(unanswered);
    }
    Finish(Outcome::Stopped);
}

// The next code goes out as soon as the one before has its answer; that
// answer is confirmed (and its row added) once the next answer has come.
void Sweep_Run::Write_Next() {
    if (next_code_ > last_ || stop_asked_) {
        return;
    }
    const int code = next_code_++;
    const int sweep = sweeps_;
    ++in_flight_;
    // The last code passes LISTEN_TO_END and the others 0, so only the last write keeps listening
    // after its answer before the sweep is done.
    flight_code_ = code;
    // The last code listens after its answer as long as the board could
    // take to answer once more, before the sweep says it is done.
    session_.Write_Code(
        code, code == last_ ? Board_Session::LISTEN_TO_END : 0,
        [this, sweep](const Board_Session::Write_Outcome &outcome) {
            if (sweep == sweeps_) {
                Take(outcome);
            }
        },
        [this, sweep] {
            if (sweep == sweeps_) {
                Answered();
            }
        });
}

// Clears the code in flight and sends the next one, so codes go out strictly one after another.
void Sweep_Run::Answered() {
    flight_code_ = -1;
    if (Running()) {
        Write_Next();
    }
}

// A surplus that came after a row was confirmed: that row may be the
// shifted one after all. The sweep stops, and its last row is not trusted.
void Sweep_Run::Surplus_Between_Writes() {
    if (!Running()) {
        return;
    }
    if (!results_.isEmpty()) {
        results_.last().trusted = false;
    }
    Finish(Outcome::Unexpected);
}

void Sweep_Run::Add(const Result &result) {
    results_.append(result);
    emit code_done(result);
}

// For example, an Answered outcome for last_ finishes the sweep as Done. With stop_asked_ set and
// no write left in flight, it finishes as Stopped. Otherwise the sweep keeps going through
// Answered.
void Sweep_Run::Take(const Board_Session::Write_Outcome &outcome) {
    --in_flight_;
    if (outcome.code == flight_code_) {
        flight_code_ = -1;
    }
    if (!Running()) {
        return;
    }
    using R = Board_Session::Result;
    Result result;
    result.code = outcome.code;
    result.record = outcome.result == R::Answered ? outcome.record : std::nullopt;
    result.error = outcome.error;
    // Rows without an answer keep a round trip of 0, and CSV_Row writes that column empty for
    // them.
    result.round_trip_ms = outcome.Has_Answer() ? outcome.round_trip_ms : 0;
    result.vouched = outcome.vouched;
    if (outcome.result == R::Unexpected) {
        // Its answer may be another code's: kept for the record, not trusted.
        result.record = outcome.record;
        result.trusted = false;
    }
    Add(result);
    switch (outcome.result) {
    case R::Answered:
        if (outcome.code == last_ || (stop_asked_ && in_flight_ == 0)) {
            Finish(outcome.code == last_ ? Outcome::Done : Outcome::Stopped);
        }
        break;
    case R::Error_Answer:
        Finish(Outcome::Error_Answer);
        break;
    case R::No_Answer:
        // Stopped by hand while its last code waited: it ends as stopped.
        Finish(stop_asked_ ? Outcome::Stopped : Outcome::No_Answer);
        break;
    case R::Unexpected:
        Finish(Outcome::Unexpected);
        break;
    case R::Port_Lost:
        Finish(Outcome::Port_Lost);
        break;
    case R::Stopped:
        Finish(Outcome::Stopped);
        break;
    }
}

// Answers shifted somewhere at or before the first untrusted row, and after
// the last answer the program can vouch for (Board_Session::Write_Outcome):
// every row from the one after it on is untrusted. A row whose answer came
// outside the board's timing is never vouched for, so the shift's start is
// never past it.
void Sweep_Run::Untrust_From_Shift() {
    // For example, with rows for codes 0 to 9, where rows 3 and 6 are vouched and row 8 is the
    // first untrusted, the backward scan from row 7 finds row 6, so rows 7 to 9 are untrusted.
    // With no vouched row before the first untrusted one, every row is untrusted.
    const int first = Kept(results_);
    if (first == results_.size()) {
        return;
    }
    int tail = 0;
    for (int i = first - 1; i >= 0; --i) {
        if (results_[i].vouched) {
            tail = i + 1;
            break;
        }
    }
    for (int i = tail; i < results_.size(); ++i) {
        results_[i].trusted = false;
    }
}

// The count of trusted rows before the first untrusted one; 0 for an empty list.
int Sweep_Run::Kept(const QVector<Result> &results) {
    int kept = 0;
    while (kept < results.size() && results[kept].trusted) {
        ++kept;
    }
    return kept;
}

double Sweep_Run::Elapsed_Seconds() const {
    return Running() ? since_start_.nsecsElapsed() / 1e9 : elapsed_s_;
}

void Sweep_Run::Finish(Outcome outcome) {
    disconnect(unexpected_watch_);
    if (outcome == Outcome::Unexpected) {
        Untrust_From_Shift();
    }
    elapsed_s_ = since_start_.nsecsElapsed() / 1e9;
    ended_utc_ = QDateTime::currentDateTimeUtc();
    // The stop code is the last row's code, or first_ when there are no rows. The first untrusted
    // code replaces it when there is one.
    stopped_at_ = results_.isEmpty() ? first_ : results_.last().code;
    if (const std::optional<int> untrusted = First_Untrusted()) {
        stopped_at_ = *untrusted;
    }
    outcome_ = outcome;
    emit finished(outcome);
}

std::optional<int> Sweep_Run::First_Untrusted() const {
    for (const Result &result : results_) {
        if (!result.trusted) {
            return result.code;
        }
    }
    return std::nullopt;
}

QString Sweep_Run::Stop_Message() const {
    const int code = stopped_at_;
    switch (outcome_) {
    case Outcome::Error_Answer:
        // The error reported is the last row's, or 0 when there are none.
        return Board_Session::Error_Answer_Text(code,
                                                results_.isEmpty() ? 0 : results_.last().error) +
               QStringLiteral("; sweep stopped.");
    case Outcome::No_Answer:
        return Board_Session::No_Answer_Text(code, time_limit_ms_) +
               QStringLiteral("; sweep stopped.");
    case Outcome::Unexpected:
        return QStringLiteral("PPC code %1: the board sent an answer that no write was waiting "
                              "for; the results from here on cannot be trusted; sweep stopped.")
            .arg(code);
    case Outcome::Port_Lost:
        return QStringLiteral("PPC code %1: the port was lost; sweep stopped.").arg(code);
    case Outcome::Stopped:
        return QStringLiteral("Sweep stopped at PPC code %1.").arg(code);
    default:
        return QString();
    }
}

QString Sweep_Run::Outcome_Name(Outcome outcome) {
    switch (outcome) {
    case Outcome::Idle:
        return QStringLiteral("not run");
    case Outcome::Running:
        return QStringLiteral("running");
    case Outcome::Done:
        return QStringLiteral("done");
    case Outcome::Stopped:
        return QStringLiteral("stopped");
    case Outcome::Error_Answer:
        return QStringLiteral("error answer");
    case Outcome::No_Answer:
        return QStringLiteral("no answer");
    case Outcome::Unexpected:
        return QStringLiteral("unexpected answer");
    case Outcome::Port_Lost:
        return QStringLiteral("port lost");
    }
    return QString();
}

// Only trusted rows with an answer count. Every such row adds its round trip, but only rows with a
// record count as answered. Round trips 1, 2, 4 and 9 give a median of (2 + 4) / 2 = 3.
QString Sweep_Run::Summary() const {
    int answered = 0;
    int without_ack = 0;
    std::vector<double> trips;
    for (const Result &result : results_) {
        if (!result.trusted || !result.Has_Answer()) {
            continue;
        }
        trips.push_back(result.round_trip_ms);
        if (result.record) {
            ++answered;
            without_ack += result.record->ack == 0 ? 1 : 0;
        }
    }
    double median = 0;
    double slowest = 0;
    if (!trips.empty()) {
        std::sort(trips.begin(), trips.end());
        const std::size_t half = trips.size() / 2;
        median = trips.size() % 2 ? trips[half] : (trips[half - 1] + trips[half]) / 2;
        slowest = trips.back();
    }
    return QStringLiteral("%1 codes answered in %2 s, %3 without ACK; round trip median %4 ms, "
                          "slowest %5 ms.")
        .arg(answered)
        .arg(QString::number(elapsed_s_, 'f', 3))
        .arg(without_ack)
        .arg(Milliseconds(median, 2), Milliseconds(slowest, 2));
}

QString Sweep_Run::CSV_Header() {
    return QStringLiteral(
        "code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms");
}

QString Sweep_Run::CSV_Row(const Result &r, double fs) {
    const QStringList row = {QString::number(r.code),
                             PPC_Calculator::Compute_VOUT(fs, r.code),
                             Optional_Field(r.record, &Response_Record::ack),
                             Optional_Field(r.record, &Response_Record::parity),
                             Optional_Field(r.record, &Response_Record::manual_data),
                             Optional_Field(r.record, &Response_Record::address),
                             Optional_Field(r.record, &Response_Record::auto_crc),
                             r.Has_Answer() ? QString::number(r.error) : QString(),
                             r.Has_Answer() ? Milliseconds(r.round_trip_ms, 3) : QString()};
    return row.join(QLatin1Char(','));
}

QString Sweep_Run::CSV(const QVector<Result> &results, double fs) {
    QString text = CSV_Header() + QLatin1Char('\n');
    // From the first untrusted row on, the rows may belong to other codes.
    const int kept = Kept(results);
    for (int i = 0; i < kept; ++i) {
        text += CSV_Row(results[i], fs) + QLatin1Char('\n');
    }
    return text;
}

bool Sweep_Run::Write_CSV(QIODevice &out, double fs) const {
    const QByteArray bytes = CSV(results_, fs).toUtf8();
    // true only when every byte went out in the one write call.
    return out.write(bytes) == bytes.size();
}
