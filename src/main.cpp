#include "MainWindow_Form.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The pictures are read from GUI_Images in the working folder. An installed
// program started elsewhere (from a desktop menu, say) works from its data
// folder instead, where the installation put them.
void Find_Pictures() {
    if (QFileInfo(QStringLiteral("GUI_Images")).isDir()) {
        return;
    }
    const QDir data(QCoreApplication::applicationDirPath() +
                    QStringLiteral("/../share/kolvane-ppc-control"));
    if (data.exists(QStringLiteral("GUI_Images"))) {
        QDir::setCurrent(data.absolutePath());
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane PPC Control"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    Find_Pictures();
    MainWindow_Form window;
    window.show();
    return app.exec();
}
