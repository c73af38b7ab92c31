/*
 * Builds a QFont from a family, a pixel size and a weight, each applied by its own setter.
 */
#include "APP/GUI_Lib/Font_Class.h"

FontClass::FontClass(const QString &style, int size, int weight) {
    _set_style(style);
    _set_size(size);
    _set_weight(weight);
}

void FontClass::_set_style(const QString &family) {
    setFamily(family);
}

void FontClass::_set_size(int pixels) {
    setPixelSize(pixels);
}

void FontClass::_set_weight(int weight) {
    setWeight(weight);
}
