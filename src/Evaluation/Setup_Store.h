#pragma once

// Named setups: what a user sets before working (the port, by its adapter's
// serial number where it has one, the full scale, the VOUT1 limit, the
// answer time-out and verbose mode), kept in the toolkit's settings store
// for the window and kolvane-ppc alike, with the names used most recently.

#include "Common/Link_Types.h"

#include <QString>
#include <QStringList>

#include <optional>

class Setup_Store {
public:
    struct Setup {
        QString name;
        QString port;        // the path it was saved with
        QString port_serial; // the adapter's serial number; empty when it has none
        std::optional<double> full_scale;
        std::optional<double> max_vout; // the VOUT1 limit, when on
        std::optional<double> timeout_s;
        bool verbose = false;
    };

    static constexpr int MAX_NAME_LENGTH = 64;
    static constexpr int RECENT_COUNT = 8;

    // Why a name cannot be a setup's, or empty when it can: names are kept
    // as keys of the settings store, where "/" and "\" would nest groups.
    static QString Name_Problem(const QString &name);

    // false, with why in error, when the name is refused.
    static bool Save(const Setup &setup, QString *error);
    // The setup of that name; empty when there is none.
    static std::optional<Setup> Load(const QString &name);
    static bool Remove(const QString &name);
    static QStringList Names();
    // Names of setups used or saved most recently, newest first.
    static QStringList Recent();
    static void Note_Used(const QString &name);

    // The port the setup means among the ports there are: the adapter with
    // its serial number on whatever path it has now, else the saved path.
    // Empty, with why in error, when its adapter is not plugged in or it
    // names no port.
    // "port /dev/ttyUSB0 (adapter A50285BI), full scale 12.000 V, VOUT1 limit
    // 10.000 V, time-out 1 s, verbose"
    static QString Describe(const Setup &setup);
    static QString Port_Now(const Setup &setup, const Port_List &ports, QString *error);
};
