/*
 * Builds a text editor with the kit's basic settings, then the alignment, which QTextEdit applies
 * to the current paragraph.
 */
#include "APP/GUI_Lib/TextEdit_Class.h"

TextEditClass::TextEditClass(QWidget *parent, const QString &name, QPoint location_xy,
                             QSize size_wl, const QString &style, Qt::Alignment alignment) {
    apply_basics(parent, name, location_xy, size_wl, style);
    _set_alignment(alignment);
}

void TextEditClass::_set_alignment(Qt::Alignment alignment) {
    setAlignment(alignment);
}

void TextEditClass::_set_read_only(bool read_only) {
    setReadOnly(read_only);
}
