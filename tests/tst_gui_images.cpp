// The pictures that the windows load from GUI_Images: present in the source tree
// and in the build folder, real drawings, shaped for where they are shown, and
// disabled looks that are grey versions of their enabled twins.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QSet>
#include <QtTest>

class tst_gui_images : public QObject {
    Q_OBJECT

private slots:
    void picture_is_drawn_and_copied_data();
    void picture_is_drawn_and_copied();
    void grey_variant_of_its_twin_data();
    void grey_variant_of_its_twin();

private:
    static QString source_image(const QString &file);
};

QString tst_gui_images::source_image(const QString &file) {
    return QDir(qEnvironmentVariable("KOLVANE_SOURCE_DIR")).filePath("GUI_Images/" + file);
}

void tst_gui_images::picture_is_drawn_and_copied_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("shown_at");

    const QSize button(40, 40);
    const QSize logbox(23, 23);
    const QSize window(32, 32);
    const QList<QPair<QString, QSize>> pictures = {
        {"Window_Icon.png", window},
        {"Connect_Icon.png", button},
        {"Connect_Icon_Disabled.png", button},
        {"Disconnect_Icon.png", button},
        {"Disconnect_Icon_Disabled.png", button},
        {"Sweep_Icon.png", button},
        {"Sweep_Icon_Disabled.png", button},
        {"Load_Icon.png", button},
        {"Load_Icon_Disabled.png", button},
        {"Clear_Icon.png", logbox},
        {"Verbose_Icon.png", logbox},
        {"Export_Icon.png", logbox},
        {"Connect_Icon_Gray.png", window},
        {"Load_Icon_Gray.png", window},
        {"Kolvane_LOGO2.png", QSize(120, 50)},
        {"Halvern_Logo.png", QSize(120, 50)},
        {"arrow.png", QSize(10, 25)},
    };
    for (const auto &picture : pictures) {
        QTest::newRow(qPrintable(picture.first)) << picture.first << picture.second;
    }
}

void tst_gui_images::picture_is_drawn_and_copied() {
    QFETCH(QString, file);
    QFETCH(QSize, shown_at);

    const QImage image(source_image(file));
    QVERIFY2(!image.isNull(), qPrintable(source_image(file) + " does not load"));

    // The program runs from the build folder and reads its copy there.
    const QString copy =
        QDir(qEnvironmentVariable("KOLVANE_BUILD_DIR")).filePath("GUI_Images/" + file);
    const QImage copied(copy);
    QVERIFY2(!copied.isNull(), qPrintable(copy + " does not load"));
    QCOMPARE(copied.convertToFormat(QImage::Format_ARGB32),
             image.convertToFormat(QImage::Format_ARGB32));

    // Labels and buttons scale without keeping the aspect: the shape must match,
    // and the picture must hold at least twice the pixels, so that it is only ever scaled
    // down, on a screen of double density too.
    QCOMPARE(image.width() * shown_at.height(), image.height() * shown_at.width());
    QVERIFY2(image.width() >= 2 * shown_at.width(), "sharp on a screen of double density");

    int transparent = 0;
    int opaque = 0;
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            transparent += qAlpha(pixel) == 0 ? 1 : 0;
            opaque += qAlpha(pixel) == 255 ? 1 : 0;
            colours.insert(pixel);
        }
    }
    const int pixels = argb.width() * argb.height();
    QVERIFY2(transparent > pixels / 10, "the background must stay transparent");
    QVERIFY2(opaque > pixels / 50, "too little is drawn");
    QVERIFY2(colours.size() > 8, "no antialiased drawing");
}

void tst_gui_images::grey_variant_of_its_twin_data() {
    QTest::addColumn<QString>("grey");
    QTest::addColumn<QString>("twin");

    for (const char *name : {"Connect", "Disconnect", "Sweep", "Load"}) {
        const QString base = QString(name) + "_Icon";
        QTest::newRow(qPrintable(base + "_Disabled")) << base + "_Disabled.png" << base + ".png";
    }
    QTest::newRow("Connect_Icon_Gray") << "Connect_Icon_Gray.png"
                                       << "Connect_Icon.png";
    QTest::newRow("Load_Icon_Gray") << "Load_Icon_Gray.png"
                                    << "Load_Icon.png";
}

void tst_gui_images::grey_variant_of_its_twin() {
    QFETCH(QString, grey);
    QFETCH(QString, twin);

    const QImage variant = QImage(source_image(grey)).convertToFormat(QImage::Format_ARGB32);
    const QImage original = QImage(source_image(twin)).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!variant.isNull() && !original.isNull());
    QCOMPARE(variant.size(), original.size());

    int drawn = 0;
    qint64 difference = 0;
    for (int y = 0; y < variant.height(); ++y) {
        for (int x = 0; x < variant.width(); ++x) {
            const QRgb v = variant.pixel(x, y);
            const QRgb o = original.pixel(x, y);
            // Same drawing: the shape, carried by alpha, is unchanged.
            QCOMPARE(qAlpha(v), qAlpha(o));
            if (qAlpha(v) == 0) {
                continue;
            }
            QVERIFY2(QColor::fromRgb(v).hsvSaturation() <= 16,
                     qPrintable(QString("coloured pixel at %1,%2").arg(x).arg(y)));
            if (qAlpha(v) == 255) {
                ++drawn;
                difference += qAbs(qRed(v) - qRed(o)) + qAbs(qGreen(v) - qGreen(o)) +
                              qAbs(qBlue(v) - qBlue(o));
            }
        }
    }
    QVERIFY(drawn > 0);
    // Visibly different from the twin, not a copy of it.
    QVERIFY2(difference / drawn >= 60, qPrintable(QString::number(difference / drawn)));
}

QTEST_GUILESS_MAIN(tst_gui_images)
#include "tst_gui_images.moc"
