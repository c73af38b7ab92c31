#pragma once

// Where a window's export dialog starts: in the folder the user last saved
// an export to, while it exists, else in the user's documents folder (else
// the home folder). The folder is kept in the settings store, shared by
// every window that exports.

#include <QString>

class Export_Folder {
public:
    static const QString SETTINGS_KEY;

    // The folder a dialog starts in.
    static QString Folder();
    // The suggested file name in that folder, for a save dialog.
    static QString Start_Path(const QString &file_name);
    // Keeps the folder of a file the user chose to save to.
    static void Remember(const QString &chosen_path);
};
