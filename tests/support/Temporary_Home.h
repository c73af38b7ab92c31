#pragma once

// Points HOME, the settings store and the data folder at a fresh folder while
// it lives, so that a test never reads or writes the user's own settings or
// kept sweeps. Create it before the
// application object: the store reads these variables once.

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

class Temporary_Home {
public:
    Temporary_Home() {
        qputenv("HOME", dir_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(dir_.path()).filePath(".config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", QDir(dir_.path()).filePath(".local/share").toLocal8Bit());
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};
