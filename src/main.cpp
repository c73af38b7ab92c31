#include "MainWindow_Form.h"
#include "APP/GUI_Lib/Screen_Fit.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // The fixed pixel layout scales as a whole on high-density screens, and
    // pictures are drawn from their full-size files instead of upscaled.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane PPC Control"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    MainWindow_Form window;
    Screen_Fit::Fit(&window);
    window.show();
    return app.exec();
}
