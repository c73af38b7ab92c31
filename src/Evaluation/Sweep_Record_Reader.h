#pragma once

// Reads a sweep record back from the CSV that the program writes: the
// window's export and kept sweeps, and kolvane-ppc sweep with or without
// --csv-context (the context lines before the header, or, as standard
// output gives them, partly after the rows), in either form of the CSV (","
// and ".", or ";" and "," for comma-decimal spreadsheets, as its header
// tells). The file is checked like any outside input: every line must be as
// the program writes it, so that the record read writes the same bytes
// again. A file that is not such a record gives one line naming the line of
// the file at fault, and no record.

#include "Evaluation/Sweep_Record.h"

#include <QByteArray>
#include <QString>

#include <optional>

class Sweep_Record_Reader {
public:
    // Larger files are refused unread: no sweep record comes near it.
    static constexpr qint64 MAX_BYTES = 4 * 1024 * 1024;

    // The record in bytes; none, with "line N: reason" in error, when they
    // hold no sweep record. with_context tells whether the context lines
    // were there (the record's CSV(true) then gives the bytes again).
    static std::optional<Sweep_Record> Parse(const QByteArray &bytes, QString *error,
                                             bool *with_context = nullptr);
    // The record in a regular file of at most MAX_BYTES; anything else (a
    // folder, a FIFO, a device) is refused without being opened. error says
    // "path: line N: reason" or "path: reason".
    static std::optional<Sweep_Record> Read_File(const QString &path, QString *error,
                                                 bool *with_context = nullptr);
    // Only the context of a record whose context lines come first (rows
    // left empty, unread): enough to list it. None when it has no context
    // or it is not a sweep record.
    static std::optional<Sweep_Record> Read_Context(const QString &path);

private:
    static constexpr qint64 CONTEXT_BYTES = 8192;
};
