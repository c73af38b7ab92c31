/*
 * Builds one record per sweep from a Sweep_Run's started, code_done and finished signals, and
 * holds records added from files next to them. open_ points at the entry being filled: rows are
 * appended to it as they arrive, and at the finish the record takes the run's own results and
 * times and open_ is cleared. Entries live behind unique pointers, so an entry's address stays
 * fixed while the vector grows or shrinks.
 */
#include "Evaluation/Sweep_History.h"

Sweep_History::Sweep_History(Sweep_Run &sweep, Context_Source source, QObject *parent)
    : QObject(parent)
    , sweep_(sweep)
    , source_(std::move(source)) {
    connect(&sweep_, &Sweep_Run::started, this, &Sweep_History::Open);
    connect(&sweep_, &Sweep_Run::code_done, this, [this](const Sweep_Run::Result &result) {
        // A row arriving with no open record opens one first, so a result is not dropped when
        // started was not seen.
        if (!open_) {
            Open();
        }
        Sweep_Record &record = open_->record;
        record.rows.append(result);
        emit row_added(Index_Of(open_), record.rows.size() - 1);
    });
    connect(&sweep_, &Sweep_Run::finished, this, [this] {
        if (!open_) {
            Open();
        }
        Entry *entry = open_;
        open_ = nullptr;
        // Take replaces the rows gathered so far with the run's complete results.
        entry->record.Take(sweep_);
        emit sweep_finished(Index_Of(entry));
    });
}

void Sweep_History::Open() {
    auto entry = std::make_unique<Entry>();
    // Without a source, the context stays at a full scale of zero and empty texts.
    const Context context = source_ ? source_() : Context();
    Sweep_Record &record = entry->record;
    record.full_scale = context.full_scale;
    record.port = context.port;
    record.firmware = context.firmware;
    record.started = sweep_.Started_UTC();
    open_ = entry.get();
    records_.push_back(std::move(entry));
    emit sweep_added(Count() - 1);
}

// Searched each time because indices shift when earlier records are removed; gives -1 once the
// entry is gone.
int Sweep_History::Index_Of(const Entry *entry) const {
    for (int i = 0; i < Count(); ++i) {
        if (records_[static_cast<std::size_t>(i)].get() == entry) {
            return i;
        }
    }
    return -1;
}

bool Sweep_History::Running(int i) const {
    return open_ && i >= 0 && i < Count() && records_[static_cast<std::size_t>(i)].get() == open_;
}

const Sweep_Record *Sweep_History::Last() const {
    for (auto entry = records_.crbegin(); entry != records_.crend(); ++entry) {
        // Records read from files carry an origin and are skipped.
        if ((*entry)->origin.isEmpty()) {
            return &(*entry)->record;
        }
    }
    return nullptr;
}

int Sweep_History::Add(const Sweep_Record &record, const QString &origin) {
    // Added records never become open_, so Running is false for them and they can always be
    // removed.
    records_.push_back(std::make_unique<Entry>(Entry{record, origin}));
    emit sweep_added(Count() - 1);
    return Count() - 1;
}

bool Sweep_History::Remove(int i) {
    if (i < 0 || i >= Count() || Running(i)) {
        return false;
    }
    // The record goes after the signal: a view still showing it lets go first.
    const std::unique_ptr<Entry> gone = std::move(records_[static_cast<std::size_t>(i)]);
    records_.erase(records_.begin() + i);
    emit sweep_removed(i);
    return true;
}
