#ifndef ICON_CLASS_H
#define ICON_CLASS_H

#include <QIcon>
#include <QString>

// An icon with one image file per mode. An empty path registers nothing.
class IconClass : public QIcon {
public:
    explicit IconClass(const QString &active_icon = QString(),
                       const QString &disable_icon = QString(),
                       const QString &normal_icon = QString(),
                       const QString &selected_icon = QString());

    void _set_active_icon(const QString &path);
    void _set_disable_icon(const QString &path);
    void _set_normal_icon(const QString &path);
    void _set_selected_icon(const QString &path);

private:
    void add_mode_file(const QString &path, QIcon::Mode mode);
};

#endif // ICON_CLASS_H
