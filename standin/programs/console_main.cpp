// The player's console tool: records "installapk" and "modify" commands in "qvconsole.record" beside
// itself. installapk fails (exit 1) when the APK it names does not exist.

#include <unistd.h>

#include <string>

#include "standin/programs/record_file.h"

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string command = argv[1];
    std::string value;
    for (int i = 2; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--filename" || option == "--resolution")
            value = argv[i + 1];
    }
    if (command == "installapk") {
        const bool exists = ::access(value.c_str(), R_OK) == 0;
        standin::appendRecord("qvconsole.record",
                              "installapk " + value + (exists ? " ok" : " missing") + "\n");
        return exists ? 0 : 1;
    }
    if (command == "modify") {
        standin::appendRecord("qvconsole.record", "modify " + value + "\n");
        return 0;
    }
    return 2;
}
