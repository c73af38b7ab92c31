#pragma once

// Where the windows' pictures come from. A picture named by its path relative
// to the working folder ("GUI_Images/Connect_Icon.png") is taken from the
// first place that has it: the working folder (so a user may replace
// pictures there), the folder beside the program (a build folder), the
// installed data folder (bin/../share/kolvane-ppc-control), and last the
// copies compiled into the program, so that no button is ever blank.
// Each lookup is reported in the logging category "kolvane.pictures".

#include <QString>
#include <QStringList>

class Picture_Finder {
public:
    // The path to load: relative as given when the working folder has it,
    // else absolute or a ":/" resource path. Absolute and resource paths
    // come back unchanged.
    static QString Find(const QString &relative);
    // The style sheet with every url(...) pointing where Find() finds it.
    static QString Style(const QString &style);
    // The folders tried after the working folder, in order; the last is the
    // compiled-in copy (":/").
    static QStringList Folders();
};
