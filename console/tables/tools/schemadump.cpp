// schemadump: prints one of the console's parameter trees with its defaults.
//
//   schemadump [--choices] [--attributes] [--lang FILE.lng] [--layout 10|11|20] TREE [NUMBER]
//
// TREE: system, email, translation, vps, language, trunk, security, hardware,
// port (NUMBER 1..24, or -1 for the all-ports template); where the unit's
// table models are built too: service (the service settings), holiday (a new
// holiday) and cos (a new class of service). --layout chooses the
// table layout whose e-mail subtree the system and email trees hold (default
// 11: the flat list of layouts 1.0/1.1; 20: the SMTP and POP groups). The
// language file defaults to English.lng in $VP_LANG_DIR. Password values are
// masked.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/schema/hardware_trees.h"
#include "console/schema/schema_dump.h"
#include "console/schema/schema_text.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_trees.h"
#include "outside/mlengine/mlengine.h"

#ifdef VP_SCHEMADUMP_TABLES
#include "console/tables/cos_parameters.h"
#include "console/tables/holidays.h"
#include "console/tables/service_trees.h"
#endif

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: schemadump [--choices] [--attributes] [--lang FILE.lng] [--layout 10|11|20] "
                 "system|email|translation|vps|language|trunk|security|hardware"
#ifdef VP_SCHEMADUMP_TABLES
                 "|service|holiday|cos"
#endif
                 "|port [NUMBER]\n");
    return 2;
}

std::unique_ptr<CParametersTree> MakeTree(const std::string& name, int number, schema::EmailLayout email) {
    if (name == "system") return std::make_unique<CSystemParametersTree>(email);
    if (name == "email") return std::make_unique<CEmailIntegrationTree>(email);
    if (name == "translation") return std::make_unique<CTranslationTablesTree>();
    if (name == "vps") return std::make_unique<CVpsPortExtensionTree>();
    if (name == "language") return std::make_unique<CSelectLanguageTree>();
    if (name == "trunk") return std::make_unique<CTrunkGroupTree>();
    if (name == "security") return std::make_unique<CSystemSecurityTree>();
    if (name == "hardware") return std::make_unique<CHardwareSettingsTree>();
    if (name == "port" && ((number >= 1 && number <= schema::kPortCount) || number == schema::kAllPortsTemplate))
        return std::make_unique<CHardwarePortTree>(number);
#ifdef VP_SCHEMADUMP_TABLES
    if (name == "service") return std::make_unique<CServiceSettingsTree>();
    if (name == "holiday") return std::make_unique<CHolidayTree>();
    if (name == "cos") return std::make_unique<CCOSTree>();
#endif
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    schema::DumpOptions options;
    std::string lang;
    std::string treeName;
    int number = 1;
    schema::EmailLayout email = schema::EmailLayout::kFlat;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--choices") {
            options.choices = true;
        } else if (arg == "--attributes") {
            options.attributes = true;
        } else if (arg == "--lang" && i + 1 < argc) {
            lang = argv[++i];
        } else if (arg == "--layout" && i + 1 < argc) {
            const std::string version = argv[++i];
            const auto layout = schema::EmailLayoutForTable(version == "10"   ? 10
                                                            : version == "11" ? 11
                                                            : version == "20" ? 20
                                                                              : 0);
            if (!layout) return Usage();
            email = *layout;
        } else if (treeName.empty()) {
            treeName = arg;
        } else {
            char* end = nullptr;
            number = static_cast<int>(std::strtol(arg.c_str(), &end, 10));
            if (!end || *end) return Usage();
        }
    }
    if (treeName.empty()) return Usage();
    if (lang.empty()) {
        const char* dir = std::getenv("VP_LANG_DIR");
        lang = std::string(dir ? dir : ".") + "/English.lng";
    }

    IQMORVMultilanguageEngine* engine = CreateMultilanguageEngine();
    engine->Initialize(0, 0);
    if (engine->OpenLanguageFile(lang) != mlengine::kOk) {
        std::fprintf(stderr, "schemadump: cannot open the language file %s (texts show as markers)\n", lang.c_str());
    }
    schema::RegisterSchemaIds(engine);
    schema::SetMultilanguageEngine(engine);

    int rc = 0;
    if (auto tree = MakeTree(treeName, number, email)) {
        std::fputs(schema::DumpTree(*tree, options).c_str(), stdout);
    } else {
        rc = Usage();
    }
    schema::SetMultilanguageEngine(nullptr);
    engine->Uninitialize();
    engine->Release();
    return rc;
}
