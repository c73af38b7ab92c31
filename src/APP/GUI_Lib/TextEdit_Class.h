#ifndef TEXTEDIT_CLASS_H
#define TEXTEDIT_CLASS_H

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTextEdit>

class TextEditClass : public QTextEdit {
    Q_OBJECT
public:
    explicit TextEditClass(QWidget *parent = nullptr, const QString &name = QString(),
                           QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                           const QString &style = QString(),
                           Qt::Alignment alignment = Qt::AlignLeft);

    void _set_name(const QString &name);
    void _set_parent(QWidget *parent);
    void _set_location(int x, int y);
    void _set_size(int width, int height);
    void _set_style(const QString &style);
    void _set_alignment(Qt::Alignment alignment);
    void _set_read_only(bool read_only);
};

#endif // TEXTEDIT_CLASS_H
