/*
 * Reads the command line into Sim_Options, prints usage and exits 0 for help, reports a parse
 * error with exit code 2, and otherwise returns the result of running Board_Simulator.
 */
#include "Board_Simulator.h"
#include "Sim_Options.h"

#include <cstdio>

int main(int argc, char **argv) {
    Sim_Options options;
    std::string error;
    switch (Sim_Options::parse(argc, argv, options, error)) {
    case Sim_Options::Parse_Result::Help:
        std::fputs(Sim_Options::usage(argv[0]).c_str(), stdout);
        return 0;
    case Sim_Options::Parse_Result::Error:
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", argv[0], error.c_str(), argv[0]);
        return 2;
    case Sim_Options::Parse_Result::Run:
        break;
    }
    Board_Simulator simulator(options);
    return simulator.run();
}
