#include "Evaluation/Sweep_History.h"

Sweep_History::Sweep_History(Sweep_Run &sweep, Context_Source source, QObject *parent)
    : QObject(parent)
    , sweep_(sweep)
    , source_(std::move(source)) {
    connect(&sweep_, &Sweep_Run::started, this, &Sweep_History::Open);
    connect(&sweep_, &Sweep_Run::code_done, this, [this](const Sweep_Run::Result &result) {
        if (!open_) {
            Open();
        }
        Sweep_Record &record = *records_.back();
        record.rows.append(result);
        emit row_added(Count() - 1, record.rows.size() - 1);
    });
    connect(&sweep_, &Sweep_Run::finished, this, [this] {
        if (!open_) {
            Open();
        }
        open_ = false;
        records_.back()->Take(sweep_);
        emit sweep_finished(Count() - 1);
    });
}

void Sweep_History::Open() {
    auto record = std::make_unique<Sweep_Record>();
    const Context context = source_ ? source_() : Context();
    record->full_scale = context.full_scale;
    record->port = context.port;
    record->firmware = context.firmware;
    record->started = sweep_.Started_UTC();
    records_.push_back(std::move(record));
    open_ = true;
    emit sweep_added(Count() - 1);
}

bool Sweep_History::Remove(int i) {
    if (i < 0 || i >= Count() || Running(i)) {
        return false;
    }
    // The record goes after the signal: a view still showing it lets go first.
    const std::unique_ptr<Sweep_Record> gone = std::move(records_[static_cast<std::size_t>(i)]);
    records_.erase(records_.begin() + i);
    emit sweep_removed(i);
    return true;
}
