#pragma once

// The threads of this process as Linux shows them in /proc/self/task: name,
// voluntary context switches (each one a wake-up after a wait) and CPU time.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <unistd.h>

struct ThreadStat {
    int tid = 0;
    QString name;
    long long voluntarySwitches = 0;
    double cpuSeconds = 0; // user + system
};

inline QList<ThreadStat> processThreads() {
    QList<ThreadStat> threads;
    const QString root = QStringLiteral("/proc/self/task/");
    const double ticks = double(sysconf(_SC_CLK_TCK));
    for (const QString &tid : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadStat t;
        t.tid = tid.toInt();
        QFile comm(root + tid + "/comm");
        QFile status(root + tid + "/status");
        QFile stat(root + tid + "/stat");
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly) ||
            !stat.open(QIODevice::ReadOnly)) {
            continue; // ended meanwhile
        }
        t.name = QString::fromUtf8(comm.readAll()).trimmed();
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:")) {
                t.voluntarySwitches = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
        // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            t.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
        }
        threads.append(t);
    }
    return threads;
}

// Threads now running under one of these names.
inline int threadsNamed(const QStringList &names) {
    int count = 0;
    for (const ThreadStat &t : processThreads()) {
        count += names.contains(t.name) ? 1 : 0;
    }
    return count;
}

// The device link's own threads: the port thread and the device module's reader.
inline int linkThreads() {
    return threadsNamed({QStringLiteral("kolvane-port"), QStringLiteral("kolvane-module")});
}
