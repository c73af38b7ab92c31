/*
 * Builds a label from its constructor arguments through the kit's setters, each forwarding to one
 * QLabel call. The font is applied only when one is passed, a picture only when its path is not
 * empty, and the text is set last.
 */
#include "APP/GUI_Lib/Label_Class.h"

#include "APP/GUI_Lib/Picture_Finder.h"

LabelClass::LabelClass(QWidget *parent, const QString &name, QPoint location_xy, QSize size_wl,
                       const QString &style, const QString &text, Qt::Alignment alignment,
                       const std::optional<QFont> &font, const QString &image, bool b_scale) {
    apply_basics(parent, name, location_xy, size_wl, style);
    _set_alignment(alignment);
    if (font)
        _set_font(*font);
    if (!image.isEmpty())
        _set_pix_map(image);
    _set_scaled_content(b_scale);
    _set_text(text);
}

void LabelClass::_set_text(const QVariant &value) {
    setText(value.toString());
}

void LabelClass::_set_alignment(Qt::Alignment alignment) {
    setAlignment(alignment);
}

// The path goes through Picture_Finder::Find first, so a relative name loads from the first place
// that has the picture.
void LabelClass::_set_pix_map(const QString &path) {
    setPixmap(QPixmap(Picture_Finder::Find(path)));
}

void LabelClass::_set_pix_map(const QPixmap &picture) {
    setPixmap(picture);
}

void LabelClass::_set_scaled_content(bool scaled) {
    setScaledContents(scaled);
}

void LabelClass::_clear() {
    clear();
}
