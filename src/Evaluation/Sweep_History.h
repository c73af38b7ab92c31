#pragma once

// The sweeps of one program run, each a record fixed when it ran: filled from
// a sweep run's signals as it runs (the context is taken when it starts), so
// that the window's views and exports read the record and not the boxes.

#include "Evaluation/Sweep_Record.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class Sweep_History : public QObject {
    Q_OBJECT
public:
    // What a sweep is run with, asked for when it starts.
    struct Context {
        double full_scale = 0;
        QString port;
        QString firmware;
    };
    using Context_Source = std::function<Context()>;

    Sweep_History(Sweep_Run &sweep, Context_Source source, QObject *parent = nullptr);

    int Count() const { return static_cast<int>(records_.size()); }
    // Records stay where they are until removed.
    const Sweep_Record &At(int i) const { return records_.at(static_cast<std::size_t>(i))->record; }
    // The newest sweep of this run (not one read back); null when none ran.
    const Sweep_Record *Last() const;
    // Whether record i is still being filled by a running sweep.
    bool Running(int i) const;
    // Adds a finished record read back from a file (a sweep of an earlier
    // run, an export), after the others: it is shown like this run's.
    // Gives its index; sweep_added follows, not sweep_finished.
    int Add(const Sweep_Record &record, const QString &origin);
    // The file an added record was read from; empty for this run's sweeps.
    QString Origin(int i) const { return records_.at(static_cast<std::size_t>(i))->origin; }
    // Forgets record i; the later ones move up by one. false for an index
    // out of range or the record of a running sweep, which is kept.
    bool Remove(int i);

signals:
    void sweep_added(int index);
    // Record index got its row number row.
    void row_added(int index, int row);
    void sweep_finished(int index);
    // Record index is gone; the records after it moved up by one.
    void sweep_removed(int index);

private:
    void Open();

    struct Entry {
        Sweep_Record record;
        QString origin;
    };
    int Index_Of(const Entry *entry) const;

    Sweep_Run &sweep_;
    Context_Source source_;
    std::vector<std::unique_ptr<Entry>> records_;
    // The record a running sweep fills; null when none runs.
    Entry *open_ = nullptr;
};
