#include "MainWindow_Form.h"
#include "APP/Results_Window.h"
#include "APP/GUI_Lib/Screen_Fit.h"
#include "Evaluation/Interrupt_Watch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace {

// The options the window system takes itself (-platform, -style, ...): left
// to it, and not shown in the help.
void Add_Window_System_Options(QCommandLineParser &parser) {
    for (const char *name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowtitle", "qwindowicon", "style", "stylesheet", "session", "display", "geometry",
          "title", "name", "visual", "ncols", "cmap", "qmljsdebugger", "graphicssystem"}) {
        QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"}) {
        QCommandLineOption option{QLatin1String(name)};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// --help, --version and a bad command line are answered before the window
// system is reached, so that they work without a display. Gives the exit
// status when the program ends here; the sweep files to open go to open.
std::optional<int> Answered_From_Command_Line(int argc, char *argv[], QStringList *open) {
    QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Evaluates the Kolvane power-management chip through its board on a serial port."));
    // "-platform" is one option, not the letters p, l, a, t, f, o, r and m.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    Add_Window_System_Options(parser);
    const QCommandLineOption open_option(
        QStringLiteral("open"),
        QStringLiteral("Open sweep CSV files (kept, exported or written by kolvane-ppc sweep) in "
                       "the results window; more files may follow the first."),
        QStringLiteral("FILE"));
    parser.addOption(open_option);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("More files to open, after --open."),
                                 QStringLiteral("[FILE…]"));
    const bool parsed = parser.parse(QCoreApplication::arguments());
    QTextStream out(stdout);
    if (parsed && parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return 0;
    }
    if (parsed && (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))) {
        out << parser.helpText();
        return 0;
    }
    QString error;
    if (!parsed) {
        error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty() && !parser.isSet(open_option)) {
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    }
    if (!error.isEmpty()) {
        QTextStream err(stderr);
        err << "kolvane-ppc-control: " << error << '\n' << parser.helpText();
        return 2;
    }
    *open = parser.values(open_option) + parser.positionalArguments();
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[]) {
    // The window's sizes follow the screen's scale factor, and pictures are
    // drawn from their full-size files instead of upscaled.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setApplicationName(QStringLiteral("Kolvane PPC Control"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QStringList open;
    if (const std::optional<int> status = Answered_From_Command_Line(argc, argv, &open)) {
        return *status;
    }
    QApplication app(argc, argv);
    // Watched before anything else is built: a signal that comes while the
    // window is made is handled once the event loop runs, not by default.
    Interrupt_Watch interrupts;
    MainWindow_Form window;
    QObject::connect(&interrupts, &Interrupt_Watch::interrupted, &window,
                     &MainWindow_Form::Quit_On_Signal);
    // The default size where the screen has room for it, else the available area.
    Screen_Fit::Bound(&window);
    window.show();
    if (!open.isEmpty()) {
        window.Show_Results()->Open_Files(open);
    }
    return app.exec();
}
