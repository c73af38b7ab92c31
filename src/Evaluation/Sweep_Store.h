#pragma once

// Every sweep that ran is kept, however it ended: its record as a file in
// the user's data folder (Kolvane/sweeps, private to the user), in the CSV
// with context lines that the exports write, so that one reader serves
// both. Each file is whole or absent. The file name starts with the sweep's
// start time (UTC), so that names sort oldest first; a short random part
// keeps sweeps started in the same millisecond apart. The files together
// take at most the space the settings allow (sweeps/keep_mib); the oldest
// go first.

#include "Evaluation/Sweep_Record.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Sweep_Store {
public:
    static const QString KEEP_MIB_KEY;
    static constexpr int DEFAULT_KEEP_MIB = 50;

    // A kept sweep as listed: its file and its context (rows not read).
    struct Entry {
        QString path;
        Sweep_Record context;
    };

    // Where the sweeps are kept.
    static QString Folder();
    // The space the kept sweeps may take, from the settings.
    static qint64 Limit_Bytes();
    // Writes the record as a new file and then lets the oldest go while
    // the files take more than the limit (never the new one). false, with a
    // one-line reason in error, when it could not be written; nothing is
    // left behind then. path, when given, is the new file.
    static bool Keep(const Sweep_Record &record, QString *error, QString *path = nullptr);
    // The kept files, oldest first.
    static QStringList Files();
    // The kept sweeps with their context, newest first; files that are not
    // sweep records are left out.
    static QVector<Entry> List();
};
