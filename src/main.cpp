#include "MainWindow_Form.h"
#include "APP/GUI_Lib/Screen_Fit.h"
#include "Evaluation/Interrupt_Watch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

// --help and --version are answered before the window system is reached, so that they work
// without a display. The window system's own options (-platform, -style, ...) are left to it.
bool Answered_From_Command_Line(int argc, char *argv[]) {
    QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Evaluates the Kolvane power-management chip through its board on a serial port."));
    // "-platform" is one unknown option, not the letters p, l, a, t, f, o, r and m.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    QTextStream out(stdout);
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return true;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText();
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[]) {
    // The fixed pixel layout scales as a whole on high-density screens, and
    // pictures are drawn from their full-size files instead of upscaled.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane PPC Control"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    if (Answered_From_Command_Line(argc, argv)) {
        return 0;
    }
    QApplication app(argc, argv);
    MainWindow_Form window;
    Interrupt_Watch interrupts;
    QObject::connect(&interrupts, &Interrupt_Watch::interrupted, &window,
                     &MainWindow_Form::Quit_On_Signal);
    Screen_Fit::Fit(&window);
    window.show();
    return app.exec();
}
