#pragma once

// A port locked as terminal programs lock one: a file in /var/lock named
// after the device ("LCK..pts_3" for /dev/pts/3) that holds the PID of a
// running process ("sleep") as ten characters of text. Qt takes such a file
// for stale; the companion's own checks must not.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

class Terminal_Lock {
public:
    explicit Terminal_Lock(const QString &port)
        : path_("/var/lock/LCK.." + QString(port).remove(0, 5).replace('/', '_')) {
        if (!port.startsWith(QLatin1String("/dev/")) ||
            !QFileInfo(QStringLiteral("/var/lock")).isWritable()) {
            return;
        }
        holder_.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QFile lock(path_);
        if (!holder_.waitForStarted() || !lock.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return;
        }
        lock.write(QByteArray::number(holder_.processId()).rightJustified(10, ' ') + '\n');
        written_ = lock.flush();
    }
    ~Terminal_Lock() {
        End_Holder();
        if (written_) {
            QFile::remove(path_);
        }
    }
    // false where /var/lock cannot be written (or the holder did not start).
    bool Held() const { return written_; }
    qint64 Pid() const { return pid_ ? pid_ : holder_.processId(); }
    // The holder ends; its lock file stays behind, stale.
    void End_Holder() {
        if (holder_.state() != QProcess::NotRunning) {
            pid_ = holder_.processId();
            holder_.kill();
            holder_.waitForFinished();
        }
    }

private:
    QString path_;
    QProcess holder_;
    qint64 pid_ = 0;
    bool written_ = false;
};
