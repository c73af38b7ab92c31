#pragma once

// A file that is written whole or not at all. A regular file (or one that
// does not exist yet) is written to a temporary file in the same folder,
// which replaces it only at Commit, once every write succeeded; an existing
// target that is no regular file (a device, a FIFO) is written directly,
// since it cannot be replaced. Every write and the commit are checked.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

class Whole_File {
public:
    explicit Whole_File(const QString &path);
    ~Whole_File();

    bool Open();
    // false once any write failed; later writes do nothing.
    bool Write(const QByteArray &bytes);
    // Puts the file in place; false (and the target untouched, where it can
    // be replaced) when anything failed.
    bool Commit();
    // Why the last step failed.
    QString Error() const { return error_; }
    QString Path() const { return path_; }

    // Opens, writes and commits in one go; on failure error says
    // "path: reason" and the target is untouched where it can be replaced.
    static bool Replace(const QString &path, const QByteArray &bytes, QString *error);

private:
    QFileDevice &Device();

    QString path_;
    std::unique_ptr<QSaveFile> save_;
    std::unique_ptr<QFile> direct_;
    QString error_;
};
