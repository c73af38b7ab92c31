#include "CLI/Ports_Command.h"

#include "APP/APP_Wrapper.h"

QString Ports_Command::Summary() const {
    return QStringLiteral("list the serial ports: device, a tab, description");
}

int Ports_Command::Run(const QCommandLineParser &) {
    APP_Wrapper link(DEV_PERIPH_UART);
    const Port_List ports =
        link.APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("PORTS")})
            .value<Port_List>();
    for (const Port_Descriptor &port : ports) {
        Print(port.device + QLatin1Char('\t') + port.description);
    }
    link.APP_Teardown();
    return SUCCESS;
}
