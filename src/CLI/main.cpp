// kolvane-ppc: the command-line companion of Kolvane PPC Control.

#include "CLI/Cli_App.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kolvane-ppc"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    Cli_App cli;
    return cli.Run(QCoreApplication::arguments());
}
