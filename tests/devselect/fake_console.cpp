// Stands in for the console in the device-selection tests: writes its program
// path and its arguments, one a line, to the file named by FAKE_CONSOLE_RECORD.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("FAKE_CONSOLE_RECORD");
    if (!record) return 2;
    const std::string temp = std::string(record) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return 3;
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return std::rename(temp.c_str(), record) == 0 ? 0 : 4;
}
