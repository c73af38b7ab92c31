/*
 * Paints every GUI picture from code with QPainter and returns it as a QImage. A static table
 * pairs each PNG file name with a function that draws it. Icons are drawn in a 100-unit design
 * space and scaled to 128 pixels. Disabled variants repaint the base icon and pass it through
 * greyed(). The logos and the combo arrow are drawn in pixel units instead. The public
 * Image_Painter methods either list that table, look one name up in it, or walk it to save every
 * picture.
 */
#include "Image_Painter.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <QtMath>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Icons are designed on a 100-unit square; 128 pixels keep them sharp when the
// buttons scale them down to 40 and 23 pixels.
constexpr int ICON_PX = 128;
// Shared canvas size of both logos; each logo's pin rows, hexagon and text area are laid out
// inside 240 by 100.
constexpr int LOGO_W = 240;
constexpr int LOGO_H = 100;

const QColor ON_BUTTON(255, 255, 255); // blue and green title-strip buttons
const QColor ON_GREY(60, 60, 60);      // light-grey log-box buttons
const QColor WINDOW_GREY(100, 100, 100);
const QColor KOLVANE_BLUE(0, 80, 145);
const QColor PIN_GREY(125, 140, 155);
const QColor BOLT_YELLOW(255, 200, 40);
const QColor HALVERN_RED(190, 60, 30);
const QColor HALVERN_INK(40, 48, 60);
const QColor ARROW_GREY(80, 80, 80);

using Drawing = void (*)(QPainter &, const QColor &);

// Premultiplied ARGB cleared to transparent, so anything left unpainted stays see-through in the
// saved PNG.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Round caps reach half the width past each endpoint, so a width-10 line ends 5 units beyond its
// given points.
QPen stroke(const QColor &colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Pen and brush are set together because they persist on the painter; each shape group then fills
// only, or strokes only.
void fill_with(QPainter &painter, const QColor &colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
}

void outline_with(QPainter &painter, const QColor &colour, qreal width) {
    painter.setPen(stroke(colour, width));
    painter.setBrush(Qt::NoBrush);
}

// A scale of 1.28 maps design units to pixels, so the design point (50, 50) lands on pixel (64,
// 64).
QImage icon(Drawing drawing, const QColor &colour) {
    QImage image = blank(ICON_PX, ICON_PX);
    QPainter painter(&image);
    prepare(painter);
    painter.scale(ICON_PX / 100.0, ICON_PX / 100.0);
    drawing(painter, colour);
    return image;
}

// Disabled look: every pixel turned to a light grey of its own brightness, alpha kept.
QImage greyed(const QImage &source) {
    // Converts to straight ARGB32 so each QRgb read from scanLine holds unpremultiplied colour and
    // qRgba can write it back directly.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The result always stays between 90 and 192: black gives 90, and white gives 90 + 255
            // * 2 / 5 = 192, with integer division truncating.
            const int grey = 90 + qGray(line[x]) * 2 / 5;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return image;
}

void plug(QPainter &painter, const QColor &colour) {
    fill_with(painter, colour);
    painter.drawRoundedRect(QRectF(34, 4, 11, 26), 3, 3);
    painter.drawRoundedRect(QRectF(55, 4, 11, 26), 3, 3);
    QPainterPath head;
    head.addRoundedRect(QRectF(22, 26, 56, 28), 7, 7);
    QPainterPath neck;
    neck.addPolygon(QPolygonF({{25, 46}, {75, 46}, {61, 70}, {39, 70}}));
    neck.closeSubpath();
    // Head and neck overlap, so they are merged into one path and filled once, which leaves no
    // antialiased seam where they meet.
    painter.drawPath(head.united(neck));

    outline_with(painter, colour, 10);
    QPainterPath cable(QPointF(50, 66));
    cable.cubicTo(QPointF(50, 84), QPointF(66, 80), QPointF(68, 95));
    painter.drawPath(cable);
}

// Plug and socket pulled apart along the diagonal, with sparks in the gap.
void cut_plug(QPainter &painter, const QColor &colour) {
    // All later coordinates are relative to the icon centre and turned 45 degrees. The transform
    // is never restored, because icon() draws nothing after this function returns.
    painter.translate(50, 50);
    painter.rotate(45);
    fill_with(painter, colour);
    painter.drawRoundedRect(QRectF(-19, -40, 38, 24), 5, 5);
    painter.drawRoundedRect(QRectF(-13, -2, 8, 14), 2, 2);
    painter.drawRoundedRect(QRectF(5, -2, 8, 14), 2, 2);
    painter.drawRoundedRect(QRectF(-19, 10, 38, 24), 5, 5);
    outline_with(painter, colour, 9);
    painter.drawLine(QPointF(0, -40), QPointF(0, -60));
    painter.drawLine(QPointF(0, 34), QPointF(0, 60));
    outline_with(painter, colour, 5);
    // The sparks are mirrored on both sides of the gap between the prongs and the lower body.
    for (const qreal side : {-1.0, 1.0}) {
        painter.drawLine(QPointF(side * 26, -8), QPointF(side * 38, -12));
        painter.drawLine(QPointF(side * 26, 0), QPointF(side * 38, 2));
    }
}

// Draws a staircase that climbs from bottom left to top right. The last step's top at y 22 runs
// into the base of the arrowhead at y 26.
void sweep(QPainter &painter, const QColor &colour) {
    outline_with(painter, colour, 8);
    painter.drawPolyline(QPolygonF(
        {{6, 92}, {24, 92}, {24, 74}, {42, 74}, {42, 56}, {60, 56}, {60, 38}, {78, 38}, {78, 22}}));
    fill_with(painter, colour);
    painter.drawPolygon(QPolygonF({{64, 26}, {92, 26}, {78, 4}}));
}

void upload(QPainter &painter, const QColor &colour) {
    fill_with(painter, colour);
    painter.drawRoundedRect(QRectF(30, 4, 40, 38), 4, 4);
    for (int i = 0; i < 3; ++i) {
        const qreal y = 9 + i * 12;
        painter.drawRoundedRect(QRectF(18, y, 14, 6), 2, 2);
        painter.drawRoundedRect(QRectF(68, y, 14, 6), 2, 2);
    }
    // The Clear mode punches a transparent hole of radius 4 into the chip body. Save and restore
    // keep that mode from erasing the arrow drawn next.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QPointF(39, 13), 4, 4);
    painter.restore();

    outline_with(painter, colour, 11);
    painter.drawLine(QPointF(50, 94), QPointF(50, 66));
    fill_with(painter, colour);
    // The head's base at y 70 covers the stem's round cap, which reaches 5.5 units past y 66.
    painter.drawPolygon(QPolygonF({{30, 70}, {70, 70}, {50, 48}}));
}

void bin(QPainter &painter, const QColor &colour) {
    outline_with(painter, colour, 9);
    painter.drawLine(QPointF(12, 24), QPointF(88, 24));
    painter.drawPolyline(QPolygonF({{38, 22}, {38, 10}, {62, 10}, {62, 22}}));
    painter.drawPolyline(QPolygonF({{22, 36}, {28, 92}, {72, 92}, {78, 36}}));
    // The two inner ribs are thinner than the outline.
    outline_with(painter, colour, 7);
    for (const qreal x : {40.0, 60.0}) {
        painter.drawLine(QPointF(x, 46), QPointF(x, 80));
    }
}

void detail_list(QPainter &painter, const QColor &colour) {
    for (int i = 0; i < 4; ++i) {
        // Rows sit 22.5 units apart, at y 16, 38.5, 61 and 83.5. Even rows run to x 90 and odd
        // rows stop at 76.
        const qreal y = 16 + i * 22.5;
        fill_with(painter, colour);
        painter.drawEllipse(QPointF(14, y), 7, 7);
        outline_with(painter, colour, 9);
        painter.drawLine(QPointF(32, y), QPointF(i % 2 == 0 ? 90 : 76, y));
    }
}

void export_box(QPainter &painter, const QColor &colour) {
    outline_with(painter, colour, 9);
    painter.drawPolyline(QPolygonF({{48, 14}, {14, 14}, {14, 86}, {86, 86}, {86, 52}}));
    painter.drawLine(QPointF(40, 60), QPointF(84, 16));
    painter.drawPolyline(QPolygonF({{58, 12}, {88, 12}, {88, 42}}));
}

// Pins are drawn first so the body, from 17 to 83, covers their inner 3 units. Pins and bolt keep
// fixed colours; only the body uses the argument. Pin centres fall at about 30, 43.3, 56.6 and
// 69.9.
void chip_with_bolt(QPainter &painter, const QColor &body) {
    outline_with(painter, PIN_GREY, 6);
    for (int i = 0; i < 4; ++i) {
        const qreal v = 30 + i * 13.3;
        painter.drawLine(QPointF(6, v), QPointF(20, v));
        painter.drawLine(QPointF(80, v), QPointF(94, v));
        painter.drawLine(QPointF(v, 6), QPointF(v, 20));
        painter.drawLine(QPointF(v, 80), QPointF(v, 94));
    }
    fill_with(painter, body);
    painter.drawRoundedRect(QRectF(17, 17, 66, 66), 8, 8);
    fill_with(painter, BOLT_YELLOW);
    painter.drawPolygon(
        QPolygonF({{58, 23}, {34, 54}, {48, 54}, {41, 77}, {67, 44}, {53, 44}, {61, 23}}));
}

// Uses pixel coordinates on the 20 by 50 arrow image. The downward triangle is centred on (10,
// 25).
void combo_arrow(QPainter &painter, const QColor &colour) {
    fill_with(painter, colour);
    painter.drawPolygon(QPolygonF({{2, 20}, {18, 20}, {10, 30}}));
}

// The largest bold font, at most max_px high, in which text fits width.
QFont fitted_font(const QString &text, qreal width, int max_px) {
    // The style hint lets Qt substitute another sans-serif face if this family is absent.
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // Sizes are tried from max_px down one pixel at a time. If nothing fits, the font ends at 9
    // pixels even when the text is still too wide. With a max_px of 8 or less, the loop never runs
    // and the font keeps its default size.
    for (int px = max_px; px > 8; --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) {
            break;
        }
    }
    return font;
}

QImage kolvane_logo() {
    QImage image = blank(LOGO_W, LOGO_H);
    QPainter painter(&image);
    prepare(painter);
    fill_with(painter, PIN_GREY);
    // Nine pins per row, from x 30 to 210, are centred on the body's middle at x 120.
    for (int i = 0; i < 9; ++i) {
        const qreal x = 30 + i * 22.5;
        painter.drawRoundedRect(QRectF(x - 4, 6, 8, 16), 2, 2);
        painter.drawRoundedRect(QRectF(x - 4, 78, 8, 16), 2, 2);
    }
    // The body is drawn after the pins so its border hides their inner ends: the top pins end at
    // 22 against a body top of 20. The nearly opaque white fill has an alpha of 225.
    const QRectF body(12, 20, 216, 60);
    painter.setPen(QPen(KOLVANE_BLUE, 5));
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRoundedRect(body, 8, 8);

    const QString word = "Kolvane";
    // A width of 176 leaves 20 units of margin on each side inside the 216-wide body.
    painter.setFont(fitted_font(word, 176, 48));
    painter.setPen(KOLVANE_BLUE);
    painter.drawText(body, Qt::AlignCenter, word);
    return image;
}

QImage halvern_logo() {
    QImage image = blank(LOGO_W, LOGO_H);
    QPainter painter(&image);
    prepare(painter);
    // Radius 40 around (44, 50), starting at -90 degrees, so the first vertex is at the top (44,
    // 10). The hexagon spans x from about 9.4 to 78.6.
    const QPointF centre(44, 50);
    QPolygonF hexagon;
    for (int i = 0; i < 6; ++i) {
        const qreal angle = qDegreesToRadians(60.0 * i - 90.0);
        hexagon << centre + QPointF(40 * std::cos(angle), 40 * std::sin(angle));
    }
    fill_with(painter, HALVERN_RED);
    painter.drawPolygon(hexagon);
    outline_with(painter, Qt::white, 9);
    painter.drawLine(QPointF(31, 31), QPointF(31, 69));
    painter.drawLine(QPointF(57, 31), QPointF(57, 69));
    painter.drawLine(QPointF(31, 50), QPointF(57, 50));

    const QString word = "Halvern";
    // Starts right of the hexagon and runs to x 238, two pixels short of the image edge.
    const QRectF text_area(92, 0, 146, LOGO_H);
    painter.setFont(fitted_font(word, text_area.width(), 52));
    painter.setPen(HALVERN_INK);
    painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, word);
    return image;
}

QImage window_icon() {
    return icon(chip_with_bolt, KOLVANE_BLUE);
}

QImage arrow() {
    QImage image = blank(20, 50);
    QPainter painter(&image);
    prepare(painter);
    combo_arrow(painter, ARROW_GREY);
    return image;
}

// std::function lets the table hold both plain functions and capture-free lambdas.
struct Entry {
    const char *file_name;
    std::function<QImage()> draw;
};

// Built once on first call; C++ makes that static initialisation thread-safe. Its order sets the
// order of file_names() and of writing.
const std::vector<Entry> &entries() {
    static const std::vector<Entry> table = {
        {"Window_Icon.png", window_icon},
        {"Connect_Icon.png", [] { return icon(plug, ON_BUTTON); }},
        {"Connect_Icon_Disabled.png", [] { return greyed(icon(plug, ON_BUTTON)); }},
        {"Disconnect_Icon.png", [] { return icon(cut_plug, ON_BUTTON); }},
        {"Disconnect_Icon_Disabled.png", [] { return greyed(icon(cut_plug, ON_BUTTON)); }},
        {"Sweep_Icon.png", [] { return icon(sweep, ON_BUTTON); }},
        {"Sweep_Icon_Disabled.png", [] { return greyed(icon(sweep, ON_BUTTON)); }},
        {"Load_Icon.png", [] { return icon(upload, ON_BUTTON); }},
        {"Load_Icon_Disabled.png", [] { return greyed(icon(upload, ON_BUTTON)); }},
        {"Clear_Icon.png", [] { return icon(bin, ON_GREY); }},
        {"Verbose_Icon.png", [] { return icon(detail_list, ON_GREY); }},
        {"Export_Icon.png", [] { return icon(export_box, ON_GREY); }},
        {"Connect_Icon_Gray.png", [] { return icon(plug, WINDOW_GREY); }},
        {"Load_Icon_Gray.png", [] { return icon(upload, WINDOW_GREY); }},
        {"Kolvane_LOGO2.png", kolvane_logo},
        {"Halvern_Logo.png", halvern_logo},
        {"arrow.png", arrow},
    };
    return table;
}

} // namespace

QStringList Image_Painter::file_names() {
    QStringList names;
    for (const Entry &entry : entries()) {
        names << QString::fromLatin1(entry.file_name);
    }
    return names;
}

// A linear search that repaints on every call. With a duplicate name the first entry would win.
QImage Image_Painter::draw(const QString &file_name) {
    for (const Entry &entry : entries()) {
        if (file_name == QLatin1String(entry.file_name)) {
            return entry.draw();
        }
    }
    return QImage();
}

// Files saved before a failure stay on disk and stay listed in written. Entries are appended, so
// written is never cleared first.
bool Image_Painter::write_all(const QString &folder, QStringList *written) {
    const QDir dir(folder);
    for (const Entry &entry : entries()) {
        const QString path = dir.filePath(QString::fromLatin1(entry.file_name));
        if (!entry.draw().save(path, "PNG")) {
            return false;
        }
        if (written != nullptr) {
            *written << path;
        }
    }
    return true;
}
