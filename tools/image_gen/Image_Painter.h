#pragma once

// Draws the pictures that the windows load from GUI_Images. Every picture is
// painted from code, so the set can be redrawn at any size or colour.

#include <QImage>
#include <QString>
#include <QStringList>

class Image_Painter {
public:
    // File names of every picture, in a fixed order.
    static QStringList file_names();
    // The picture for one file name; a null image for a name not in file_names().
    static QImage draw(const QString &file_name);
    // Writes every picture into folder; false as soon as one cannot be written.
    static bool write_all(const QString &folder, QStringList *written = nullptr);
};
