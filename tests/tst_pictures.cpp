// Pictures wherever the program is started: the working folder's GUI_Images
// first, and the copies compiled into the program when no folder has them,
// for the icons, the labels and the list's arrow alike.

#include "APP/GUI_Lib/ComboBox_Class.h"
#include "APP/GUI_Lib/Icon_Class.h"
#include "APP/GUI_Lib/Label_Class.h"
#include "APP/GUI_Lib/Picture_Finder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString Source_Picture(const QString &file) {
    return QDir(qEnvironmentVariable("KOLVANE_SOURCE_DIR")).filePath("GUI_Images/" + file);
}

QStringList Picture_Files() {
    return QDir(QDir(qEnvironmentVariable("KOLVANE_SOURCE_DIR")).filePath("GUI_Images"))
        .entryList({"*.png"}, QDir::Files);
}

// Runs in folder as the working folder, then returns to where it was.
class In_Folder {
public:
    explicit In_Folder(const QString &folder)
        : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~In_Folder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};
} // namespace

class tst_pictures : public QObject {
    Q_OBJECT
private slots:
    void compiled_in_when_no_folder_has_it_data();
    void compiled_in_when_no_folder_has_it();
    void working_folder_comes_first();
    void widgets_show_pictures_from_an_empty_folder();
};

void tst_pictures::compiled_in_when_no_folder_has_it_data() {
    QTest::addColumn<QString>("file");
    QVERIFY(!Picture_Files().isEmpty());
    for (const QString &file : Picture_Files()) {
        QTest::newRow(qPrintable(file)) << file;
    }
}

void tst_pictures::compiled_in_when_no_folder_has_it() {
    QFETCH(QString, file);
    // This test program lies in a folder with no pictures beside it and no
    // data folder above it: only the compiled-in copy is left.
    QTemporaryDir empty;
    In_Folder here(empty.path());
    const QString found = Picture_Finder::Find("GUI_Images/" + file);
    QCOMPARE(found, ":/GUI_Images/" + file);
    const QImage compiled(found);
    QVERIFY(!compiled.isNull());
    QCOMPARE(compiled.convertToFormat(QImage::Format_ARGB32),
             QImage(Source_Picture(file)).convertToFormat(QImage::Format_ARGB32));
}

void tst_pictures::working_folder_comes_first() {
    // A user's own picture in the working folder wins over every other copy.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("GUI_Images"));
    QImage own(16, 16, QImage::Format_ARGB32);
    own.fill(Qt::magenta);
    QVERIFY(own.save(QDir(folder.path()).filePath("GUI_Images/Connect_Icon.png")));
    In_Folder here(folder.path());
    QCOMPARE(Picture_Finder::Find("GUI_Images/Connect_Icon.png"),
             QString("GUI_Images/Connect_Icon.png"));
    QCOMPARE(QImage(Picture_Finder::Find("GUI_Images/Connect_Icon.png")).pixel(8, 8),
             QColor(Qt::magenta).rgba());
    // The others still come from elsewhere.
    QCOMPARE(Picture_Finder::Find("GUI_Images/Load_Icon.png"),
             QString(":/GUI_Images/Load_Icon.png"));
    // The list's arrow keeps its style sheet as written when the working folder has it.
    QFile::copy(Source_Picture("arrow.png"), QDir(folder.path()).filePath("GUI_Images/arrow.png"));
    ComboBoxClass box;
    QCOMPARE(box.styleSheet(), QString::fromUtf8(ComboBoxClass::FIXED_STYLE));
}

void tst_pictures::widgets_show_pictures_from_an_empty_folder() {
    QTemporaryDir empty;
    In_Folder here(empty.path());
    IconClass icon("GUI_Images/Connect_Icon.png", "GUI_Images/Connect_Icon_Disabled.png");
    QVERIFY(!icon.pixmap(QSize(40, 40)).isNull());
    QVERIFY(!icon.pixmap(QSize(40, 40), QIcon::Disabled).isNull());
    LabelClass logo(nullptr, "Logo", QPoint(0, 0), QSize(120, 50), QString(), QString(),
                    Qt::AlignLeft, std::nullopt, "GUI_Images/Halvern_Logo.png", true);
    QVERIFY(!logo.pixmap(Qt::ReturnByValue).isNull());
    ComboBoxClass box;
    QVERIFY2(box.styleSheet().contains("url(:/GUI_Images/arrow.png)"),
             qPrintable(box.styleSheet()));
    QVERIFY(!QImage(":/GUI_Images/arrow.png").isNull());
}

QTEST_MAIN(tst_pictures)
#include "tst_pictures.moc"
