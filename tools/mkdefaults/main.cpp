// mkdefaults: writes the default files the console ships into a program folder.
//
//   mkdefaults --lang FILE.lng FOLDER
//
// The language file gives the enumeration texts that the saved default tree
// holds (the console translates them again when it loads the tree).
#include <cstdio>
#include <string>

#include "console/schema/schema_text.h"
#include "outside/mlengine/mlengine.h"
#include "tools/mkdefaults/default_files.h"

int main(int argc, char** argv) {
    std::string lang, folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lang" && i + 1 < argc)
            lang = argv[++i];
        else
            folder = arg;
    }
    if (lang.empty() || folder.empty()) {
        std::fprintf(stderr, "usage: mkdefaults --lang FILE.lng FOLDER\n");
        return 2;
    }
    IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
    engine->Initialize(0, 0);
    if (engine->OpenLanguageFile(lang) != mlengine::kOk) {
        std::fprintf(stderr, "mkdefaults: cannot open the language file %s\n", lang.c_str());
        engine->Release();
        return 1;
    }
    schema::RegisterSchemaIds(engine);
    schema::SetMultilanguageEngine(engine);

    std::string error;
    const auto files = mkdefaults::BuildDefaultFiles(error);
    const bool written = !files.empty() && mkdefaults::WriteDefaultFiles(folder, files, error);

    schema::SetMultilanguageEngine(nullptr);
    engine->CloseLanguageFile();
    engine->Uninitialize();
    engine->Release();
    if (!written) {
        std::fprintf(stderr, "mkdefaults: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
