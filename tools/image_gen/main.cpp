// kolvane-make-images OUTPUT_FOLDER: draws every GUI_Images picture into the folder.

#include "Image_Painter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[]) {
    // Fonts need a GUI application, but the generator must run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Offscreen is only the default; a platform the caller already set is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("kolvane-make-images");

    QCommandLineParser parser;
    parser.setApplicationDescription("Draws the pictures of Kolvane PPC Control.");
    parser.addHelpOption();
    parser.addPositionalArgument("output", "Folder that receives the PNG files.");
    // On --help or an unknown option, process() prints a message and exits the program itself.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList args = parser.positionalArguments();
    // Usage mistakes return 2 and runtime failures return 1, matching the board simulator's code 2
    // for bad arguments.
    if (args.size() != 1) {
        err << "usage: kolvane-make-images OUTPUT_FOLDER\n";
        return 2;
    }
    const QString folder = args.first();
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        err << "cannot create " << folder << "\n";
        return 1;
    }

    QStringList written;
    const bool ok = Image_Painter::write_all(folder, &written);
    QTextStream out(stdout);
    // Paths are printed even after a failure, so the output shows which pictures were written
    // before the one that failed.
    for (const QString &path : written) {
        out << path << "\n";
    }
    if (!ok) {
        err << "failed to write every picture into " << folder << "\n";
        return 1;
    }
    return 0;
}
