/*
 * Declares the kit's text editor: by default 20 by 20 pixels and left aligned, with setters for
 * alignment and read-only mode, each forwarding to one QTextEdit call.
 */
#ifndef TEXTEDIT_CLASS_H
#define TEXTEDIT_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTextEdit>

class TextEditClass : public KitWidget<QTextEdit> {
    Q_OBJECT
public:
    explicit TextEditClass(QWidget *parent = nullptr, const QString &name = QString(),
                           QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                           const QString &style = QString(),
                           Qt::Alignment alignment = Qt::AlignLeft);

    void _set_alignment(Qt::Alignment alignment);
    void _set_read_only(bool read_only);
};

#endif // TEXTEDIT_CLASS_H
