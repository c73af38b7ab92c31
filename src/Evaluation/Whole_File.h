#pragma once

// A file that is written whole or not at all. A regular file (or one that
// does not exist yet) is written to a temporary file in the same folder,
// which replaces it only at Commit, once every byte reached the disk without
// error; an existing target that is no regular file (a device, a FIFO) is
// written directly, since it cannot be replaced. Every write and the commit
// are checked.
//
// Writes are buffered: the device keeps up to 16 KiB, and a larger write
// goes straight to the file. A write that fails fails the file at once, with
// the system's reason. Commit flushes the rest and checks the flush, the
// device's error and the temporary file's size itself before the rename:
// QSaveFile::commit() alone renames the temporary file over the target even
// when writing the buffered last part failed (a full disk, a file size
// limit), so a cut file would take the place of a whole one.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

class Whole_File {
public:
    // text: line ends as the system writes them in text files.
    explicit Whole_File(const QString &path, bool text = false);
    ~Whole_File();
    Whole_File(const Whole_File &) = delete;
    Whole_File &operator=(const Whole_File &) = delete;

    // Whether the target could be written, with nothing created or changed:
    // a name, not a folder, and a folder that exists and can be written (or
    // a device that can). false with the reason in Error(). files_only
    // refuses an existing target that is no regular file: opening a pipe
    // waits until someone reads it, which a window cannot.
    bool Check(bool files_only = false);
    // Starts the temporary file (or opens the device). Write opens on its
    // first call when this was not called.
    bool Open();
    bool Is_Open() const;
    // false once any write failed; later writes do nothing. What the buffer
    // keeps reaches the file, or fails, at Commit.
    bool Write(const QByteArray &bytes);
    // Puts the file in place; false (and the target untouched, where it can
    // be replaced) when anything failed.
    bool Commit();
    // Why the last step failed.
    QString Error() const { return error_; }
    QString Path() const { return path_; }
    qint64 Written() const { return written_; }

    // Opens, writes and commits in one go; on failure error says
    // "path: reason" and the target is untouched where it can be replaced.
    static bool Replace(const QString &path, const QByteArray &bytes, QString *error);
    // The same for a window: an existing target that is no regular file (a
    // FIFO, a device) is refused at once instead of opened, since opening it
    // could wait for a reader and hold up the window.
    static bool Replace_File_Only(const QString &path, const QByteArray &bytes, QString *error);

private:
    static bool Write_Whole(const QString &path, const QByteArray &bytes, bool files_only,
                            QString *error);
    QFileDevice &Device();
    bool Flush();
    bool Fail(const QString &reason);

    QString path_;
    bool text_ = false;
    std::unique_ptr<QSaveFile> save_;
    std::unique_ptr<QFile> direct_;
    qint64 written_ = 0;
    QString error_;
};
