// Constructor defaults of the kit's widgets, the push button's click hook and rotated painting.
#include "APP/GUI_Lib/Button_Class.h"
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "APP/GUI_Lib/DoubleSpinbox_Class.h"
#include "APP/GUI_Lib/Font_Class.h"
#include "APP/GUI_Lib/Frame_Class.h"
#include "APP/GUI_Lib/Icon_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/LineEdit_Class.h"
#include "APP/GUI_Lib/MainWIndow_Class.h"
#include "APP/GUI_Lib/SpinBox_Class.h"
#include "APP/GUI_Lib/TextEdit_Class.h"
#include "APP/GUI_Lib/Widget_Class.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One row of expected construction results for a kit widget class: kit_class names the data row,
// make builds the widget under the given parent, and the other three fields are the expected
// object name, size and style sheet. An empty name or style means the constructor is expected to
// leave that property empty.
struct WidgetDefaults {
    const char *kit_class;
    std::function<QWidget *(QWidget *)> make;
    QString name;
    QSize size;
    QString style;
};

// White, with the orange of the focus outline.
const QString white = QStringLiteral(
    "background-color: rgb(255, 255, 255); selection-background-color: rgb(255, 140, 0);");

// The table is a function-local static, so it is built on the first call and shared by every later
// call. The data-driven test passes only an int index per row and looks the row up again here.
const QList<WidgetDefaults> &widget_defaults() {
    static const QList<WidgetDefaults> rows = {
        {"FrameClass", [](QWidget *p) { return new FrameClass(p); }, "New_Frame", {20, 20}, ""},
        {"LabelClass", [](QWidget *p) { return new LabelClass(p); }, "New_Label", {0, 0}, ""},
        {"WidgetClass", [](QWidget *p) { return new WidgetClass(p); }, "New_Widget", {20, 20}, ""},
        {"TextEditClass", [](QWidget *p) { return new TextEditClass(p); }, "", {20, 20}, ""},
        {"ButtonClass",
         [](QWidget *p) { return new ButtonClass(p); },
         "New_Button",
         {20, 20},
         "QPushButton{ background-color: rgb(200, 200, 200) color: black; }"},
        {"LineEditClass",
         [](QWidget *p) { return new LineEditClass(p); },
         "New_LineEdit",
         {20, 20},
         ""},
        {"ComboBoxClass",
         [](QWidget *p) { return new ComboBoxClass(p); },
         "New_ComboBox",
         {20, 20},
         "QComboBox{border: 1px solid #333333; border-color: rgb(150, 150, 150); border-radius: "
         "3px;padding-top: 3px; padding-bottom: 3px;padding-left: 2px; background-color: rgb(255, "
         "255, 255);}QComboBox::drop-down { border-left: 1px solid #333333; border-color: "
         "rgb(150, 150, 150); border-radius: 1px; width: 20px; background-color: rgb(230, 230, "
         "230);}QComboBox:down-arrow {image: url(GUI_Images/arrow.png); width: 10px; height: "
         "25px; }QComboBox:focus{border-style: solid; border-width: 2px; border-color: rgb(255, "
         "140, 0);}QComboBox QAbstractItemView{border: 1px solid gray; background-color: white; "
         "color: black; selection-background-color: rgb(0, 80, 145); selection-color: white;}"
         "QToolTip{color: black; background-color: white; border: 1px solid gray;}"},
        {"SpinBoxClass", [](QWidget *p) { return new SpinBoxClass(p); }, "", {20, 20}, white},
        {"DoubleSpinBoxClass",
         [](QWidget *p) { return new DoubleSpinBoxClass(p); },
         "",
         {20, 20},
         white},
    };
    return rows;
}

// Bounding box of the dark pixels of an image.
QRect ink_box(const QImage &image) {
    // The box starts as a null QRect and grows by union with each pixel whose gray value is below
    // 128. For dark pixels only at (3,5) and (7,9) it ends as QRect(3,5,5,5). An image with no
    // dark pixel returns a null, invalid box, which callers test with isValid().
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Difference in darkness between two images of the same size, summed over bands of four rows:
// small for the same text in the same place, whatever the anti-aliasing.
int profile_distance(const QImage &a, const QImage &b) {
    // Differences are summed with their sign inside each band, and only the band total is made
    // absolute. Ink that anti-aliasing shifts by a pixel within a band therefore cancels out,
    // while ink in the wrong band does not. b is read at a's coordinates, so it must be at least
    // a's size. qMin trims the last band, e.g. rows 196 to 199 for height 200.
    int distance = 0;
    for (int top = 0; top < a.height(); top += 4) {
        int band = 0;
        for (int y = top; y < qMin(top + 4, a.height()); ++y) {
            for (int x = 0; x < a.width(); ++x)
                band += qGray(b.pixel(x, y)) - qGray(a.pixel(x, y));
        }
        distance += qAbs(band);
    }
    return distance;
}

// A white, borderless button, so that only the text leaves dark pixels.
std::unique_ptr<ButtonClass> plain_button(QSize size, bool rotated) {
    // The button has no parent, so the unique_ptr alone owns it and deletes it when the caller
    // drops the pointer.
    auto button = std::make_unique<ButtonClass>(
        nullptr, QStringLiteral("Plain"), QPoint(0, 0), size,
        QStringLiteral("QPushButton{background-color: white; border: none; color: black;}"),
        std::nullopt, QSize(10, 10), true, std::nullopt, QStringLiteral("Rotate me"));
    // A fixed family, pixel size and weight make the rotated and unrotated buttons render the same
    // glyph sizes, which the ink comparisons rely on.
    button->_set_font(FontClass(QStringLiteral("Arial"), 16, 50));
    button->_set_rotated(rotated);
    return button;
}

} // namespace

// Receiver whose member function is hooked through the object-and-method overload of _clicked;
// hits counts the calls.
class Counter : public QObject {
    Q_OBJECT
public:
    int hits = 0;
    void hit() { ++hits; }
};

class tst_kit_widgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void constructor_defaults_data();
    void constructor_defaults();
    void class_specific_defaults();
    void font_uses_pixel_size();
    void icon_registers_one_file_per_mode();
    void label_keeps_picture_given_to_constructor();
    void click_hook_adds_a_connection_per_call();
    void rotated_button_paints_text_turned();
    void rotated_button_ignores_icon_and_pressed_state();

private:
    // The directory lives as long as the test object, so the PNGs written in initTestCase stay
    // readable for every test function.
    QTemporaryDir dir;
    QString red_png;
    QString blue_png;
};

// Runs once before all tests. One 16 by 8 image is saved red, then refilled and saved blue, giving
// two files that differ only in colour.
void tst_kit_widgets::initTestCase() {
    QVERIFY(dir.isValid());
    red_png = dir.filePath(QStringLiteral("red.png"));
    blue_png = dir.filePath(QStringLiteral("blue.png"));
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(red_png));
    image.fill(Qt::blue);
    QVERIFY(image.save(blue_png));
}

// One data row per table entry, named by its kit class, so a failure names the widget.
void tst_kit_widgets::constructor_defaults_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < widget_defaults().size(); ++i)
        QTest::newRow(widget_defaults().at(i).kit_class) << i;
}

// The widget is a child of the stack-allocated parent and is deleted with it at the end of the
// function.
void tst_kit_widgets::constructor_defaults() {
    QFETCH(int, row);
    const WidgetDefaults &expected = widget_defaults().at(row);
    QWidget parent;
    QWidget *widget = expected.make(&parent);
    QCOMPARE(widget->parentWidget(), &parent);
    QCOMPARE(widget->objectName(), expected.name);
    QCOMPARE(widget->pos(), QPoint(0, 0));
    QCOMPARE(widget->size(), expected.size);
    QCOMPARE(widget->styleSheet(), expected.style);
}

// Each widget is built with only a parent, so every other constructor argument takes its default.
void tst_kit_widgets::class_specific_defaults() {
    QWidget parent;
    FrameClass frame(&parent);
    QCOMPARE(frame.frameShape(), QFrame::StyledPanel);
    QCOMPARE(frame.frameShadow(), QFrame::Raised);

    LabelClass label(&parent);
    QVERIFY(label.text().isEmpty());
    QCOMPARE(label.alignment(), Qt::Alignment(Qt::AlignLeft));
    QVERIFY(label.hasScaledContents());
    QVERIFY(label.pixmap(Qt::ReturnByValue).isNull());

    TextEditClass text_edit(&parent);
    QCOMPARE(text_edit.alignment(), Qt::Alignment(Qt::AlignLeft));

    ButtonClass button(&parent);
    QVERIFY(button.isEnabled());
    QVERIFY(!button._get_rotated());
    QVERIFY(button.text().isEmpty());
    QVERIFY(button.toolTip().isEmpty());
    QVERIFY(button.icon().isNull());
    QCOMPARE(button.iconSize(), QSize(10, 10));
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    // Calling _set_text with no argument is expected to set a single space rather than an empty
    // string.
    button._set_text();
    QCOMPARE(button.text(), QStringLiteral(" "));

    // The trailing true and 90 are expected to switch rotation on with an angle of 90.
    ButtonClass turned(&parent, QStringLiteral("Turned"), QPoint(0, 0), QSize(20, 20), QString(),
                       std::nullopt, QSize(10, 10), true, std::nullopt, std::nullopt, {},
                       QCursor(Qt::PointingHandCursor), true, 90);
    QVERIFY(turned._get_rotated());
    QCOMPARE(turned._get_rotation_angle(), 90.0);

    MainWindowClass window;
    QCOMPARE(window.objectName(), QStringLiteral("New_MainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("New_Window"));
    QCOMPARE(window.size(), QSize(500, 500));
    QCOMPARE(window.minimumSize(), QSize(20, 20));
    // The test expects the 20 by 20 minimum set by the constructor to win over a request for 5 by
    // 5.
    window._set_size(5, 5);
    QCOMPARE(window._get_width(), 20);
    QCOMPARE(window._get_height(), 20);

    DoubleSpinBoxClass volts(&parent);
    QCOMPARE(volts.decimals(), 3);
    QCOMPARE(volts.suffix(), QStringLiteral(" V"));
    // With value 0, three decimals and the " V" suffix, the displayed text is "0.000 V".
    QCOMPARE(volts.text(), QStringLiteral("0.000 V"));
    SpinBoxClass code(&parent);
    QVERIFY(code.suffix().isEmpty());
}

// A font sized in pixels reports a point size of -1, which tells the two kinds of size apart. The
// weight 50 passed in is expected to read back as QFont::Normal; a default-built font is 12 pixels
// and bold.
void tst_kit_widgets::font_uses_pixel_size() {
    const FontClass font(QStringLiteral("Arial"), 14, 50);
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    QCOMPARE(font.pixelSize(), 14);
    QCOMPARE(font.pointSize(), -1);
    QCOMPARE(font.weight(), int(QFont::Normal));
    const FontClass defaults;
    QCOMPARE(defaults.pixelSize(), 12);
    QCOMPARE(defaults.weight(), int(QFont::Bold));
}

// The first path is expected to be registered only for Active mode and the second only for
// Disabled. The pixel check shows the disabled pixmap comes from the blue file, not from a greyed
// version of the red one.
void tst_kit_widgets::icon_registers_one_file_per_mode() {
    QVERIFY(IconClass().isNull());
    const IconClass icon(red_png, blue_png);
    QCOMPARE(icon.availableSizes(QIcon::Active), QList<QSize>{QSize(16, 8)});
    QCOMPARE(icon.availableSizes(QIcon::Disabled), QList<QSize>{QSize(16, 8)});
    QVERIFY(icon.availableSizes(QIcon::Normal).isEmpty());
    QVERIFY(icon.availableSizes(QIcon::Selected).isEmpty());
    const QImage disabled = icon.pixmap(QSize(16, 8), QIcon::Disabled).toImage();
    QCOMPARE(QColor(disabled.pixel(4, 4)), QColor(Qt::blue));
}

// The last constructor argument is the red PNG's path. _clear is expected to remove the picture,
// not only the text.
void tst_kit_widgets::label_keeps_picture_given_to_constructor() {
    QWidget parent;
    LabelClass logo(&parent, QStringLiteral("Logo"), QPoint(5, 6), QSize(32, 16), QString(),
                    QString(), Qt::AlignLeft, std::nullopt, red_png);
    QVERIFY(!logo.pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(logo.hasScaledContents());
    logo._clear();
    QVERIFY(logo.pixmap(Qt::ReturnByValue).isNull());
}

// Hooks add up rather than replace each other. The handler registered twice runs twice per click,
// the constructor's callback and the member hook once each. A real mouse click and click() both
// count, so after two clicks runs is 4.
void tst_kit_widgets::click_hook_adds_a_connection_per_call() {
    int from_constructor = 0;
    int runs = 0;
    ButtonClass button(nullptr, QStringLiteral("B"), QPoint(0, 0), QSize(20, 20), QString(),
                       std::nullopt, QSize(10, 10), true, std::nullopt, std::nullopt,
                       [&from_constructor] { ++from_constructor; });
    const auto handler = [&runs] { ++runs; };
    button._clicked(handler);
    button._clicked(handler);
    Counter counter;
    button._clicked(&counter, &Counter::hit);

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(from_constructor, 1);
    QCOMPARE(runs, 2);
    QCOMPARE(counter.hits, 1);
    button.click();
    QCOMPARE(from_constructor, 2);
    QCOMPARE(runs, 4);
}

// A 40 by 200 rotated button must show text whose ink is over twice as tall as it is wide. A 200
// by 40 unrotated grab turned by 270 degrees must give exactly the same ink box. Its band distance
// must be under a third of the distance to the 90 degree image: 100 against 400 passes, 150
// against 400 fails.
void tst_kit_widgets::rotated_button_paints_text_turned() {
    const QSize size(40, 200);
    auto rotated = plain_button(size, true);
    const QImage turned = rotated->grab().toImage();
    QCOMPARE(turned.size(), size);
    const QRect turned_ink = ink_box(turned);
    QVERIFY(turned_ink.isValid());
    QVERIFY2(turned_ink.height() > 2 * turned_ink.width(), "text should run vertically");

    // The same button, not rotated and with width and height exchanged, turned afterwards by
    // 270 degrees (text from the bottom edge upwards) and by 90 (the wrong way). Glyphs drawn
    // turned differ from turned glyphs in their anti-aliasing, so the rows' ink is compared.
    const QImage unturned = plain_button(size.transposed(), false)->grab().toImage();
    const QImage expected = unturned.transformed(QTransform().rotate(270));
    const QImage wrong_way = unturned.transformed(QTransform().rotate(90));
    QCOMPARE(expected.size(), size);
    QCOMPARE(ink_box(expected), turned_ink);
    const int to_expected = profile_distance(turned, expected);
    const int to_wrong_way = profile_distance(turned, wrong_way);
    QVERIFY2(to_expected * 3 < to_wrong_way,
             qPrintable(QStringLiteral("%1 against %2").arg(to_expected).arg(to_wrong_way)));
}

// Grabs are compared pixel for pixel, so setting an icon, resizing it or pressing the button while
// rotated must not change a single pixel.
void tst_kit_widgets::rotated_button_ignores_icon_and_pressed_state() {
    auto button = plain_button(QSize(40, 200), true);
    const QImage plain = button->grab().toImage();
    button->_set_icon(IconClass(red_png));
    button->_set_icon_size(QSize(16, 8));
    QCOMPARE(button->grab().toImage(), plain);
    button->setDown(true);
    QCOMPARE(button->grab().toImage(), plain);
    // Not rotated, the icon shows.
    button->_set_rotated(false);
    QVERIFY(button->grab().toImage() != plain);
}

// QTEST_MAIN creates the application object that widget construction and grab() need before any
// test runs.
QTEST_MAIN(tst_kit_widgets)
#include "tst_kit_widgets.moc"
