#include "console/shell/retranslate.h"

#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"

#include <mutex>
#include <vector>

namespace radurad {

namespace {

std::mutex g_stepsLock;
std::vector<std::function<void()>>& steps() {
    static std::vector<std::function<void()>> s;
    return s;
}

}  // namespace

void AddRetranslationStep(std::function<void()> step) {
    std::lock_guard lk(g_stepsLock);
    steps().push_back(std::move(step));
}

void RetranslateDocument(CRaduradDoc* doc) {
    if (!doc) return;
    AdminSets& sets = doc->Sets();
    if (CSystemParameters* system = sets.System()) {
        system->GetMainTree().TranslateTree();
        system->GetTranslationTablesTree().TranslateTree();
        system->GetVpsPortExtensionTree().TranslateTree();
        for (int i = 0; i < schema::kLanguageTreeCount; ++i) system->GetSelectLanguageTree(i).TranslateTree();
        for (int i = 0; i < schema::kTrunkGroupCount; ++i) system->GetTrunkGroupTree(i).TranslateTree();
    }
    if (CSystemSecurity* security = sets.Security()) security->GetTree().TranslateTree();
    if (CParametersTree* hardware = sets.Hardware()) hardware->TranslateTree();
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lk(g_stepsLock);
        run = steps();
    }
    for (const auto& step : run) step();
}

}  // namespace radurad
