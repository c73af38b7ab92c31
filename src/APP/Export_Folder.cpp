/*
 * Keeps the last export folder in QSettings under SETTINGS_KEY. It answers that folder while it is
 * still a directory, else the documents location, else the home folder.
 */
#include "APP/Export_Folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString SETTINGS_ORGANISATION = QStringLiteral("Kolvane");
const QString SETTINGS_APPLICATION = QStringLiteral("Kolvane");

// An empty string counts as no folder; writableLocation returns one when the location cannot be
// determined.
bool Is_Folder(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}
} // namespace

const QString Export_Folder::SETTINGS_KEY = QStringLiteral("export/last_folder");

QString Export_Folder::Folder() {
    const QString last =
        QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION).value(SETTINGS_KEY).toString();
    if (Is_Folder(last)) {
        return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return Is_Folder(documents) ? documents : QDir::homePath();
}

QString Export_Folder::Start_Path(const QString &file_name) {
    return QDir(Folder()).filePath(file_name);
}

void Export_Folder::Remember(const QString &chosen_path) {
    if (chosen_path.isEmpty()) {
        return;
    }
    // absolutePath drops the file name, so the folder that holds the chosen file is stored, not
    // the file itself.
    QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION)
        .setValue(SETTINGS_KEY, QFileInfo(chosen_path).absolutePath());
}
