// mlcompile <source.txt> <out.lng>: compiles a language source into the engine's
// compiled form. Exit code 0 on success; otherwise a message on stderr and 1.
#include <cstdio>
#include <string>

#include "outside/mlengine/langfile.h"
#include "outside/mlengine/mlengine.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source.txt> <out.lng>\n", argc > 0 ? argv[0] : "mlcompile");
        return 2;
    }
    std::string error;
    const int32_t rc = mlengine::CompileLanguageSourceFile(argv[1], argv[2], error);
    if (rc != mlengine::kOk) {
        std::fprintf(stderr, "mlcompile: %s: %s\n", mlengine::StatusName(rc), error.c_str());
        return 1;
    }
    return 0;
}
