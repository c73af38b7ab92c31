#pragma once

// An export the user asked for (the log, a sweep, a plot), written whole on a
// short-lived thread of its own, so that a slow disk never holds up the
// window. The bytes are made by the caller; the file is replaced only once
// every byte was written, and a FIFO, a device or anything else that is no
// regular file is refused without being opened (Whole_File).

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

class File_Export {
public:
    // failure is empty when the file was written; else it names the path and
    // the reason.
    using Done = std::function<void(const QString &failure)>;
    // done follows on context's thread, never from within the call; not at
    // all when context went first.
    static void Write(QObject *context, const QString &path, QByteArray bytes, Done done);
};
