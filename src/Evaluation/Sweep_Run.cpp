#include "Evaluation/Sweep_Run.h"

#include "Evaluation/PPC_Calculator.h"
#include "MW/Frame_Protocol_Parser.h"

#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {
QString Milliseconds(double ms, int decimals) {
    return QString::number(ms, 'f', decimals);
}

QString Optional_Field(const std::optional<Response_Record> &record, int Response_Record::*field) {
    return record ? QString::number((*record).*field) : QString();
}
} // namespace

Sweep_Run::Sweep_Run(APP_Wrapper &link, QObject *parent)
    : QObject(parent)
    , link_(link) {
    answer_limit_.setSingleShot(true);
    connect(&answer_limit_, &QTimer::timeout, this, &Sweep_Run::No_Answer);
}

void Sweep_Run::Set_Range(int first, int last) {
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
    elapsed_s_ = 0;
    outcome_ = Outcome::Running;
    since_start_.start();
    Write_Next();
}

void Sweep_Run::Stop() {
    if (Running()) {
        Finish(Outcome::Stopped);
    }
}

void Sweep_Run::Take_Answer(const std::optional<Response_Record> &record) {
    if (!Running()) {
        return;
    }
    results_.append(Result{next_code_ - 1, record, 0, since_write_.nsecsElapsed() / 1e6});
    Write_Next();
}

void Sweep_Run::Take_Error(int error_byte) {
    if (!Running()) {
        return;
    }
    results_.append(
        Result{next_code_ - 1, std::nullopt, error_byte, since_write_.nsecsElapsed() / 1e6});
    Finish(Outcome::Error_Answer);
}

void Sweep_Run::Write_Next() {
    if (next_code_ > last_) {
        Finish(Outcome::Done);
        return;
    }
    // The limit runs from the write, so a slow answer to one code never
    // shortens the time the next one gets.
    answer_limit_.start(time_limit_ms_);
    since_write_.start();
    link_.APP_IF_Writeline(Frame_Protocol_Parser::CMD_PPC_WRITE, next_code_);
    ++next_code_;
}

void Sweep_Run::No_Answer() {
    if (Running()) {
        Finish(Outcome::No_Answer);
    }
}

void Sweep_Run::Finish(Outcome outcome) {
    answer_limit_.stop();
    elapsed_s_ = since_start_.nsecsElapsed() / 1e9;
    outcome_ = outcome;
    emit finished(outcome);
}

QString Sweep_Run::Stop_Message() const {
    const int code = next_code_ - 1;
    switch (outcome_) {
    case Outcome::Error_Answer:
        return QStringLiteral("PPC code %1: the board answered with error 0x%2; sweep stopped.")
            .arg(code)
            .arg(results_.isEmpty() ? 0 : results_.last().error, 2, 16, QLatin1Char('0'));
    case Outcome::No_Answer:
        return QStringLiteral("No answer to PPC code %1 within %2 s; sweep stopped.")
            .arg(code)
            .arg(QString::number(time_limit_ms_ / 1000.0));
    default:
        return QString();
    }
}

QString Sweep_Run::Summary() const {
    int answered = 0;
    int without_ack = 0;
    std::vector<double> trips;
    for (const Result &result : results_) {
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

QString Sweep_Run::CSV(const QVector<Result> &results, double fs) {
    QString text = QStringLiteral(
        "code,vout1_v,ack,parity,manual_data,address,auto_crc,error,round_trip_ms\n");
    for (const Result &r : results) {
        const QStringList row = {QString::number(r.code),
                                 PPC_Calculator::Compute_VOUT(fs, r.code),
                                 Optional_Field(r.record, &Response_Record::ack),
                                 Optional_Field(r.record, &Response_Record::parity),
                                 Optional_Field(r.record, &Response_Record::manual_data),
                                 Optional_Field(r.record, &Response_Record::address),
                                 Optional_Field(r.record, &Response_Record::auto_crc),
                                 QString::number(r.error),
                                 Milliseconds(r.round_trip_ms, 3)};
        text += row.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

bool Sweep_Run::Write_CSV(QIODevice &out, double fs) const {
    const QByteArray bytes = CSV(results_, fs).toUtf8();
    return out.write(bytes) == bytes.size();
}
