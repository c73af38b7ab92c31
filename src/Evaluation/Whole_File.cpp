#include "Evaluation/Whole_File.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The device's own reason, or what a short write without one means.
QString Reason(const QFileDevice &device) {
    const QString text = device.errorString();
    if (device.error() == QFileDevice::NoError || text.isEmpty() ||
        text == QStringLiteral("Unknown error")) {
        return QStringLiteral("not every byte could be written (disk full or file too large)");
    }
    return text;
}
} // namespace

Whole_File::Whole_File(const QString &path, bool text)
    : path_(path)
    , text_(text) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        direct_ = std::make_unique<QFile>(path);
    } else {
        save_ = std::make_unique<QSaveFile>(path);
    }
}

// Without a commit the temporary file goes and the target stays as it was.
Whole_File::~Whole_File() = default;

QFileDevice &Whole_File::Device() {
    if (save_) {
        return *save_;
    }
    return *direct_;
}

bool Whole_File::Is_Open() const {
    return save_ ? save_->isOpen() : direct_->isOpen();
}

bool Whole_File::Fail(const QString &reason) {
    error_ = reason;
    if (save_ && save_->isOpen()) {
        save_->cancelWriting();
    }
    return false;
}

// A flush cut short (the disk filled up on the way) fails without a reason;
// flushing what is left fails again, with it.
bool Whole_File::Flush() {
    return Device().flush() || Device().flush();
}

bool Whole_File::Check(bool files_only) {
    if (path_.trimmed().isEmpty()) {
        return Fail(QStringLiteral("no file name given"));
    }
    const QFileInfo target(path_);
    if (target.isDir()) {
        return Fail(QStringLiteral("is a folder"));
    }
    if (target.exists() && !target.isFile()) {
        if (files_only) {
            return Fail(QStringLiteral("not a regular file"));
        }
        return target.isWritable() ? true : Fail(QStringLiteral("cannot be written"));
    }
    if (path_.endsWith(QLatin1Char('/'))) {
        return Fail(QStringLiteral("no such folder"));
    }
    // The temporary file is made beside the target and renamed over it.
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists()) {
        return Fail(QStringLiteral("no such folder"));
    }
    if (!folder.isDir()) {
        return Fail(folder.filePath() + QStringLiteral(" is not a folder"));
    }
    if (!folder.isWritable()) {
        return Fail(QStringLiteral("the folder cannot be written"));
    }
    return true;
}

bool Whole_File::Open() {
    if (QFileInfo(path_).isDir()) {
        return Fail(QStringLiteral("is a folder"));
    }
    if (path_.isEmpty()) {
        return Fail(QStringLiteral("no file name given"));
    }
    // Buffered: small writes are gathered, and what is left goes at Commit.
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (text_) {
        mode |= QIODevice::Text;
    }
    if (!Device().open(mode)) {
        return Fail(Device().errorString());
    }
    return true;
}

bool Whole_File::Write(const QByteArray &bytes) {
    if (!error_.isEmpty()) {
        return false;
    }
    if (!Is_Open() && !Open()) {
        return false;
    }
    // A write cut short (the disk filled up) says nothing; the next one
    // fails with the reason.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 wrote = Device().write(bytes.constData() + done, bytes.size() - done);
        if (wrote <= 0) {
            // The buffer's flush before a write can be what failed.
            Flush();
            return Fail(Reason(Device()));
        }
        done += wrote;
    }
    written_ += bytes.size();
    return true;
}

bool Whole_File::Commit() {
    if (!error_.isEmpty()) {
        return false;
    }
    if (!Is_Open() && !Open()) {
        return false;
    }
    // Whatever is still buffered goes now, and its failure counts: the
    // commit that follows would not say so.
    if (!Flush() || Device().error() != QFileDevice::NoError) {
        const QString reason = Reason(Device());
        if (direct_) {
            direct_->close();
        }
        return Fail(reason);
    }
    if (save_) {
        // Text mode may write more than it was given (line ends), never less.
        // size() flushes first and answers 0 when that fails; nothing is
        // left in the buffer by now.
        if (save_->size() < written_ || (!text_ && save_->size() != written_)) {
            return Fail(QStringLiteral("not every byte could be written (disk full or file too "
                                       "large)"));
        }
        if (!save_->commit()) {
            error_ = save_->errorString();
            return false;
        }
        return true;
    }
    direct_->close();
    return true;
}

bool Whole_File::Replace(const QString &path, const QByteArray &bytes, QString *error) {
    return Write_Whole(path, bytes, false, error);
}

bool Whole_File::Replace_File_Only(const QString &path, const QByteArray &bytes, QString *error) {
    return Write_Whole(path, bytes, true, error);
}

bool Whole_File::Write_Whole(const QString &path, const QByteArray &bytes, bool files_only,
                             QString *error) {
    Whole_File file(path);
    if ((!files_only || file.Check(true)) && file.Open() && file.Write(bytes) && file.Commit()) {
        return true;
    }
    if (error) {
        *error = path + QStringLiteral(": ") + file.Error();
    }
    return false;
}
