/*
 * Keeps each sweep record as its own CSV file in a private folder, and trims that folder to a size
 * limit. Keep makes both the parent folder and the sweep folder private. It then picks an unused
 * name from the start time and a random part, writes the file whole through Whole_File, and
 * deletes the oldest other files while the total exceeds Limit_Bytes. Files lists the matching
 * names in name order, which is time order because of the timestamp prefix. List walks that list
 * backwards and keeps only the files whose context can be read.
 */
#include "Evaluation/Sweep_Store.h"

#include "Evaluation/Sweep_Record_Reader.h"
#include "Evaluation/Whole_File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {
const QString SETTINGS_ORGANISATION = QStringLiteral("Kolvane");
const QString SETTINGS_APPLICATION = QStringLiteral("Kolvane");
const QString NAME_FILTER = QStringLiteral("sweep-*.csv");
// Read, write and search for the owner only, so other users cannot list or open the kept records.
const QFileDevice::Permissions PRIVATE_FOLDER =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folder made where it is missing, and made private to the user.
bool Make_Private(const QString &folder, QString *error) {
    QDir dir(folder);
    // mkpath also makes any missing parent folders on the way.
    if (!dir.exists() && !QDir().mkpath(folder)) {
        *error = folder + QStringLiteral(": the folder cannot be created");
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        *error = folder + QStringLiteral(": not a folder");
        return false;
    }
    // Where the platform has no such permissions this changes nothing.
    QFile::setPermissions(folder, PRIVATE_FOLDER);
    return true;
}

QString File_Name(const Sweep_Record &record) {
    // A record without a valid start time is named after the moment it is kept, so it still sorts
    // among the others.
    const QDateTime start =
        record.started.isValid() ? record.started : QDateTime::currentDateTimeUtc();
    return QStringLiteral("sweep-%1-%2.csv")
        .arg(start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'")))
        .arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16, QLatin1Char('0'));
}
} // namespace

const QString Sweep_Store::KEEP_MIB_KEY = QStringLiteral("sweeps/keep_mib");

QString Sweep_Store::Folder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Kolvane/sweeps"));
}

qint64 Sweep_Store::Limit_Bytes() {
    bool ok = false;
    const qint64 mib = QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION)
                           .value(KEEP_MIB_KEY, DEFAULT_KEEP_MIB)
                           .toLongLong(&ok);
    // A value that is not a number, or is negative, falls back to the default: 50 * 1024 * 1024 =
    // 52428800 bytes. A setting of 0 lets every file but the new one go.
    return (ok && mib >= 0 ? mib : DEFAULT_KEEP_MIB) * 1024 * 1024;
}

QStringList Sweep_Store::Files() {
    QStringList files;
    const QDir dir(Folder());
    // Sorting by name is sorting by start time, since every name shares the same prefix followed
    // by a fixed-width UTC timestamp.
    for (const QString &name : dir.entryList({NAME_FILTER}, QDir::Files, QDir::Name)) {
        files << dir.filePath(name);
    }
    return files;
}

bool Sweep_Store::Keep(const Sweep_Record &record, QString *error, QString *path) {
    QString reason;
    const QString folder = Folder();
    // The parent folder is made private as well as the sweep folder itself; if either step fails,
    // nothing is written.
    if (!Make_Private(QFileInfo(folder).path(), &reason) || !Make_Private(folder, &reason)) {
        if (error) {
            *error = reason;
        }
        return false;
    }
    QString target = QDir(folder).filePath(File_Name(record));
    // The random part is drawn again until the name is unused, so an existing record is never
    // replaced.
    while (QFileInfo::exists(target)) {
        target = QDir(folder).filePath(File_Name(record));
    }
    if (!Whole_File::Replace_File_Only(target, record.CSV(true).toUtf8(), &reason)) {
        if (error) {
            *error = reason;
        }
        return false;
    }
    if (path) {
        *path = target;
    }
    // The oldest go first while the kept sweeps take more than allowed.
    QStringList files = Files();
    qint64 total = 0;
    for (const QString &file : files) {
        total += QFileInfo(file).size();
    }
    const qint64 limit = Limit_Bytes();
    // Removal stops as soon as the total is within the limit. The new file is skipped, so if it
    // alone exceeds the limit the folder stays above it. A file that cannot be removed leaves the
    // total unchanged, and the next one is tried.
    for (const QString &file : files) {
        if (total <= limit) {
            break;
        }
        if (file == target) {
            continue;
        }
        const qint64 size = QFileInfo(file).size();
        if (QFile::remove(file)) {
            total -= size;
        }
    }
    return true;
}

QVector<Sweep_Store::Entry> Sweep_Store::List() {
    QVector<Entry> entries;
    const QStringList files = Files();
    // Walking the oldest-first list backwards gives newest first; files whose context Read_Context
    // rejects are left out.
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        if (std::optional<Sweep_Record> context = Sweep_Record_Reader::Read_Context(*file)) {
            entries.append({*file, std::move(*context)});
        }
    }
    return entries;
}
