/*
 * Keeps named setups as subgroups of one settings group, each holding the port path, the adapter
 * serial, optional numbers and the verbose flag, and keeps a separate list of recently used names.
 * Every call opens a fresh settings object for the same fixed organisation and application, so
 * calls share only what the store holds. Save checks the name, replaces the whole subgroup and
 * moves the name to the front of the recent list. Load and Remove first check that a subgroup of
 * that name exists, and Recent is filtered against the existing names on every read.
 */
#include "Evaluation/Setup_Store.h"

#include <QSettings>
#include <QVariant>

namespace {
const QString GROUP = QStringLiteral("setups");
const QString RECENT_KEY = QStringLiteral("setups_recent");

// QSettings cannot be copied; the returned object is built in place by guaranteed copy elision,
// and its changes are written back when it is destroyed.
QSettings Settings() {
    return QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
}

// An absent value removes the key, so a later load gives none rather than a stale number.
void Put(QSettings &settings, const QString &key, const std::optional<double> &value) {
    if (value) {
        settings.setValue(key, *value);
    } else {
        settings.remove(key);
    }
}

// Gives none when the key is missing or its value does not convert to a double: a stored "abc"
// yields none, not 0.
std::optional<double> Get(const QSettings &settings, const QString &key) {
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    return settings.contains(key) && ok ? std::optional<double>(value) : std::nullopt;
}
} // namespace

// The checks run in this order: blank, leading or trailing space, length above MAX_NAME_LENGTH
// (counted in UTF-16 units), then slashes and non-printable characters. The first problem found is
// returned, so " " reports a missing name rather than a space.
QString Setup_Store::Name_Problem(const QString &name) {
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("a setup needs a name");
    }
    if (name != name.trimmed()) {
        return QStringLiteral("a setup's name neither starts nor ends with a space");
    }
    if (name.size() > MAX_NAME_LENGTH) {
        return QStringLiteral("a setup's name has at most %1 characters").arg(MAX_NAME_LENGTH);
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || !c.isPrint()) {
            return QStringLiteral("a setup's name holds no \"/\", \"\\\" or control characters");
        }
    }
    return QString();
}

bool Setup_Store::Save(const Setup &setup, QString *error) {
    const QString problem = Name_Problem(setup.name);
    if (!problem.isEmpty()) {
        if (error) {
            *error = problem;
        }
        return false;
    }
    QSettings settings = Settings();
    settings.beginGroup(GROUP);
    // Removing the old group first drops keys that an earlier save held and this one leaves out,
    // such as a number that is now none.
    settings.remove(setup.name);
    settings.beginGroup(setup.name);
    settings.setValue(QStringLiteral("port"), setup.port);
    settings.setValue(QStringLiteral("port_serial"), setup.port_serial);
    Put(settings, QStringLiteral("full_scale"), setup.full_scale);
    Put(settings, QStringLiteral("max_vout"), setup.max_vout);
    Put(settings, QStringLiteral("timeout_s"), setup.timeout_s);
    settings.setValue(QStringLiteral("verbose"), setup.verbose);
    settings.endGroup();
    settings.endGroup();
    // sync() is needed so that status() reports this write; without it a failure would show only
    // later, or never.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error) {
            *error = QStringLiteral("the settings store could not be written (%1)")
                         .arg(settings.fileName());
        }
        return false;
    }
    // Only a save that was written counts as use.
    Note_Used(setup.name);
    return true;
}

std::optional<Setup_Store::Setup> Setup_Store::Load(const QString &name) {
    // Invalid names are refused before they reach the store, where a slash would address a nested
    // group.
    if (!Name_Problem(name).isEmpty() || !Names().contains(name)) {
        return std::nullopt;
    }
    QSettings settings = Settings();
    settings.beginGroup(GROUP);
    settings.beginGroup(name);
    Setup setup;
    setup.name = name;
    setup.port = settings.value(QStringLiteral("port")).toString();
    setup.port_serial = settings.value(QStringLiteral("port_serial")).toString();
    setup.full_scale = Get(settings, QStringLiteral("full_scale"));
    setup.max_vout = Get(settings, QStringLiteral("max_vout"));
    setup.timeout_s = Get(settings, QStringLiteral("timeout_s"));
    // A missing verbose key loads as false.
    setup.verbose = settings.value(QStringLiteral("verbose"), false).toBool();
    return setup;
}

bool Setup_Store::Remove(const QString &name) {
    if (!Names().contains(name)) {
        return false;
    }
    QSettings settings = Settings();
    settings.beginGroup(GROUP);
    settings.remove(name);
    settings.endGroup();
    QStringList recent = Recent();
    recent.removeAll(name);
    // The recent list is stored again without the removed name.
    settings.setValue(RECENT_KEY, QVariant(recent));
    return true;
}

QStringList Setup_Store::Names() {
    QSettings settings = Settings();
    settings.beginGroup(GROUP);
    // The child groups of the setups group are the names. Sorting ignores case, so "beta" comes
    // before "Gamma".
    QStringList names = settings.childGroups();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QStringList Setup_Store::Recent() {
    const QStringList names = Names();
    QStringList recent;
    // Stored names that no longer have a setup, and repeated names, are skipped; the stored order
    // is kept.
    for (const QString &name : Settings().value(RECENT_KEY).toStringList()) {
        if (names.contains(name) && !recent.contains(name)) {
            recent << name;
        }
    }
    return recent;
}

void Setup_Store::Note_Used(const QString &name) {
    QStringList recent = Recent();
    recent.removeAll(name);
    recent.prepend(name);
    // At most RECENT_COUNT names are kept: with 8 already listed and a new name used, the oldest
    // one drops off.
    Settings().setValue(RECENT_KEY, QVariant(recent.mid(0, RECENT_COUNT)));
}

// The port always comes first and the adapter serial is appended to it. Voltages show three
// decimals, while the time-out uses default number formatting, so 1.0 prints as "1".
QString Setup_Store::Describe(const Setup &setup) {
    QStringList parts;
    parts << (setup.port.isEmpty() ? QStringLiteral("no port")
                                   : QStringLiteral("port ") + setup.port);
    if (!setup.port_serial.isEmpty()) {
        parts.last() += QStringLiteral(" (adapter %1)").arg(setup.port_serial);
    }
    if (setup.full_scale) {
        parts << QStringLiteral("full scale %1 V").arg(*setup.full_scale, 0, 'f', 3);
    }
    parts << (setup.max_vout ? QStringLiteral("VOUT1 limit %1 V").arg(*setup.max_vout, 0, 'f', 3)
                             : QStringLiteral("no VOUT1 limit"));
    if (setup.timeout_s) {
        parts << QStringLiteral("time-out %1 s").arg(*setup.timeout_s);
    }
    parts << (setup.verbose ? QStringLiteral("verbose") : QStringLiteral("not verbose"));
    return parts.join(QStringLiteral(", "));
}

QString Setup_Store::Port_Now(const Setup &setup, const Port_List &ports, QString *error) {
    // With a serial, the current path of the first listed port carrying that serial wins over the
    // saved path.
    if (!setup.port_serial.isEmpty()) {
        for (const Port_Descriptor &port : ports) {
            if (port.serial_number == setup.port_serial) {
                return port.device;
            }
        }
        if (error) {
            *error = QStringLiteral("setup \"%1\": its adapter (serial number %2, last on %3) is "
                                    "not plugged in")
                         .arg(setup.name, setup.port_serial, setup.port);
        }
        return QString();
    }
    // Without a serial, the saved path comes back unchecked; an empty one sets the error only when
    // an error string is given.
    if (setup.port.isEmpty() && error) {
        *error = QStringLiteral("setup \"%1\" names no port").arg(setup.name);
    }
    // A port without a serial number is known by its path alone; opening it
    // says whether it is there.
    return setup.port;
}
