#include "Evaluation/Whole_File.h"

#include <QFileInfo>

Whole_File::Whole_File(const QString &path)
    : path_(path) {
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

bool Whole_File::Open() {
    if (QFileInfo(path_).isDir()) {
        error_ = QStringLiteral("is a folder");
        return false;
    }
    if (!Device().open(QIODevice::WriteOnly)) {
        error_ = Device().errorString();
        return false;
    }
    return true;
}

bool Whole_File::Write(const QByteArray &bytes) {
    if (!error_.isEmpty()) {
        return false;
    }
    if (Device().write(bytes) != bytes.size()) {
        error_ = Device().errorString();
        if (save_) {
            save_->cancelWriting();
        }
        return false;
    }
    return true;
}

bool Whole_File::Commit() {
    if (!error_.isEmpty()) {
        return false;
    }
    if (save_) {
        if (!save_->commit()) {
            error_ = save_->errorString();
            return false;
        }
        return true;
    }
    // A device takes the bytes as they are flushed; its error shows then.
    if (!direct_->flush() || direct_->error() != QFileDevice::NoError) {
        error_ = direct_->errorString();
        direct_->close();
        return false;
    }
    direct_->close();
    return true;
}

bool Whole_File::Replace(const QString &path, const QByteArray &bytes, QString *error) {
    Whole_File file(path);
    if (file.Open() && file.Write(bytes) && file.Commit()) {
        return true;
    }
    if (error) {
        *error = path + QStringLiteral(": ") + file.Error();
    }
    return false;
}
