#include "MainWindow_Form.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    MainWindow_Form window;
    window.show();
    return app.exec();
}
