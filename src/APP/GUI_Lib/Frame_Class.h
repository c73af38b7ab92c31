#ifndef FRAME_CLASS_H
#define FRAME_CLASS_H

#include <QFrame>
#include <QPoint>
#include <QSize>
#include <QString>

class FrameClass : public QFrame {
    Q_OBJECT
public:
    explicit FrameClass(QWidget *parent = nullptr,
                        const QString &name = QStringLiteral("New_Frame"),
                        QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20),
                        const QString &style = QString(), QFrame::Shape shape = QFrame::StyledPanel,
                        QFrame::Shadow shadow = QFrame::Raised);

    void _set_name(const QString &name);
    void _set_parent(QWidget *parent);
    void _set_location(int x, int y);
    void _set_size(int width, int height);
    void _set_style(const QString &style);
    void _set_shape(QFrame::Shape shape);
    void _set_shadow(QFrame::Shadow shadow);
    void _set_visible(bool visible);
    void _set_enabled(bool enabled);
    void _set_fixed_width(int width);
    void _set_maximum_height(int height);
    void _set_minimum_height(int height);
};

#endif // FRAME_CLASS_H
