#ifndef LABEL_CLASS_H
#define LABEL_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QSizePolicy>
#include <QString>
#include <QVariant>
#include <optional>

// A label. No font (std::nullopt) keeps the inherited font; an empty image path shows no picture.
class LabelClass : public KitWidget<QLabel> {
    Q_OBJECT
public:
    explicit LabelClass(QWidget *parent = nullptr,
                        const QString &name = QStringLiteral("New_Label"),
                        QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(0, 0),
                        const QString &style = QString(), const QString &text = QString(),
                        Qt::Alignment alignment = Qt::AlignLeft,
                        const std::optional<QFont> &font = std::nullopt,
                        const QString &image = QString(), bool b_scale = true);

    // Any value: shown in its text form (QVariant::toString()).
    void _set_text(const QVariant &value);
    void _set_alignment(Qt::Alignment alignment);
    void _set_pix_map(const QString &path);
    void _set_pix_map(const QPixmap &picture);
    void _set_scaled_content(bool scaled);
    void _clear();
};

#endif // LABEL_CLASS_H
