// gantrel: reports whether the unattended backup program runs (see presence.h).
#include "presence/presence.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return gantrel::Run(args);
}
