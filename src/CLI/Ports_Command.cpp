/*
 * Gets the port list by sending a GET PORTS frame to the UART wrapper, closes the link, and prints
 * each port as a text line or a JSON object, stopping at the first line that cannot be written.
 */
#include "CLI/Ports_Command.h"

#include "APP/APP_Wrapper.h"

QString Ports_Command::Summary() const {
    return QStringLiteral("list the serial ports: device, a tab, description");
}

int Ports_Command::Run(const QCommandLineParser &parser) {
    const bool json = parser.isSet(json_option);
    APP_Wrapper link(DEV_PERIPH_UART);
    const Port_List ports =
        link.APP_Get_Serial_Settings(IO_Frame{QStringLiteral("GET"), QStringLiteral("PORTS")})
            .value<Port_List>();
    // The link is torn down before the loop, so the early return on an output failure needs no
    // teardown of its own.
    link.APP_Teardown();
    for (const Port_Descriptor &port : ports) {
        const bool printed = json ? Print_Json({{QStringLiteral("command"), Name()},
                                                {QStringLiteral("device"), port.device},
                                                {QStringLiteral("description"), port.description}})
                                  : Print(port.device + QLatin1Char('\t') + port.description);
        // An empty list prints nothing and still returns SUCCESS.
        if (!printed) {
            Print_Error(Output_Failure());
            return OUTPUT_ERROR;
        }
    }
    return SUCCESS;
}
