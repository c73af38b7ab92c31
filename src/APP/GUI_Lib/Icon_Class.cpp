/*
 * Builds one icon from up to four picture files, one each for the active, disabled, normal and
 * selected modes. Each file is located through Picture_Finder and added for the Off state.
 */
#include "APP/GUI_Lib/Icon_Class.h"

#include "APP/GUI_Lib/Picture_Finder.h"

IconClass::IconClass(const QString &active_icon, const QString &disable_icon,
                     const QString &normal_icon, const QString &selected_icon) {
    _set_active_icon(active_icon);
    _set_disable_icon(disable_icon);
    _set_normal_icon(normal_icon);
    _set_selected_icon(selected_icon);
}

void IconClass::_set_active_icon(const QString &path) {
    add_mode_file(path, QIcon::Active);
}

void IconClass::_set_disable_icon(const QString &path) {
    add_mode_file(path, QIcon::Disabled);
}

void IconClass::_set_normal_icon(const QString &path) {
    add_mode_file(path, QIcon::Normal);
}

void IconClass::_set_selected_icon(const QString &path) {
    add_mode_file(path, QIcon::Selected);
}

void IconClass::add_mode_file(const QString &path, QIcon::Mode mode) {
    // An empty path adds nothing, so that mode falls back to what QIcon derives from the other
    // modes.
    if (!path.isEmpty())
        addFile(Picture_Finder::Find(path), QSize(), mode, QIcon::Off);
}
