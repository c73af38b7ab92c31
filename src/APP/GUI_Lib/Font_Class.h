#ifndef FONT_CLASS_H
#define FONT_CLASS_H

#include <QFont>
#include <QString>

// A font built from family, pixel size and weight (Qt 5 scale: 50 regular, 75 bold).
class FontClass : public QFont {
public:
    explicit FontClass(const QString &style = QString(), int size = 12, int weight = 75);

    void _set_style(const QString &family);
    void _set_size(int pixels);
    void _set_weight(int weight);
};

#endif // FONT_CLASS_H
