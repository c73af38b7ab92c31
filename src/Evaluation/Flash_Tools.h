#pragma once

// Where the flashing programs live and what they are called on each
// platform, shared by the uploader window and the command-line companion.

#include "Evaluation/Board_Limits.h"

#include <QString>

// The flashing programs' file names and default locations: the only
// platform-specific values of the uploader.
namespace Flash_Tools {
#if defined(Q_OS_WIN)
inline const QString AVRDUDE_NAME = QStringLiteral("avrdude.exe");
inline const QString MERROW_NAME = QStringLiteral("wfsfp.exe");
inline const QString AVRDUDE_PATH = QString::fromUtf8(Board_Limits::AVRDUDE_DEFAULT_PATH);
inline const QString AVRDUDE_CONF_PATH = QString::fromUtf8(Board_Limits::AVRDUDE_CONF_DEFAULT_PATH);
inline const QString MERROW_PATH =
    QStringLiteral("C:\\Program Files (x86)\\Wrenfield\\Serial Flash Programmer\\wfsfp.exe");
#elif defined(Q_OS_MACOS)
inline const QString AVRDUDE_NAME = QStringLiteral("avrdude");
inline const QString MERROW_NAME = QStringLiteral("wfsfp");
inline const QString AVRDUDE_PATH = QStringLiteral("/opt/homebrew/bin/avrdude");
inline const QString AVRDUDE_CONF_PATH = QStringLiteral("/opt/homebrew/etc/avrdude.conf");
inline const QString MERROW_PATH = QStringLiteral("/usr/local/bin/wfsfp");
#else
inline const QString AVRDUDE_NAME = QStringLiteral("avrdude");
inline const QString MERROW_NAME = QStringLiteral("wfsfp");
inline const QString AVRDUDE_PATH = QStringLiteral("/usr/bin/avrdude");
inline const QString AVRDUDE_CONF_PATH = QStringLiteral("/etc/avrdude.conf");
inline const QString MERROW_PATH = QStringLiteral("/usr/local/bin/wfsfp");
#endif

// avrdude's configuration file is called the same everywhere.
inline const QString AVRDUDE_CONF_NAME = QStringLiteral("avrdude.conf");

// File-dialog filter that shows the flashing program exe_name.
inline QString Executable_Filter(const QString &exe_name) {
#if defined(Q_OS_WIN)
    Q_UNUSED(exe_name)
    return QStringLiteral("Executable (*.exe)");
#else
    return QStringLiteral("Executable (%1)").arg(exe_name);
#endif
}
} // namespace Flash_Tools
