// The class-of-service header first: it declares a namespace `cos` that the
// C library's cos would hide (this source goes without precompiled headers).
#include "console/tables/cos_parameters.h"

#include "console/shell/retranslate.h"

#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/tables/call_routing.h"
#include "console/tables/holidays.h"
#include "console/tables/service_settings.h"
#include "console/schema/schema_text.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace radurad {

namespace {

// Ends the re-translation where a tree lacks a node or a list cannot be rebuilt.
struct RetranslationStopped {};

std::mutex g_stepsLock;
std::vector<std::function<void()>>& steps() {
    static std::vector<std::function<void()>> s;
    return s;
}
std::vector<std::function<bool(CRaduradDoc&)>>& documentSteps() {
    static std::vector<std::function<bool(CRaduradDoc&)>> s;
    return s;
}

guidance_inf* Guidance(CRaduradDoc& doc) {
    return reinterpret_cast<guidance_inf*>(doc.AdminTable().data() + costable::kGuidanceOffset);
}

// Refills a prompt-language list in the new language, keeping its entry (the
// codec falls back to the first when the list became shorter).
bool RebuildLanguageNode(CEncoderDecoder& codec, CParametersNode* node, guidance_inf* guidance, int mode1, int mode2,
                         int withNone) {
    if (!node || !node->GetParameterDescriptor()) return false;
    const int selected = std::max(0, node->GetParameterDescriptor()->GetSelectedEnum());
    return codec.SetupLanguageNode(node, guidance, static_cast<unsigned>(selected), mode1, mode2, withNone) != 0;
}

void RetranslateClassesOfService(CRaduradDoc& doc) {
    CCOSParameters& set = doc.Groups().ClassesOfService();
    CEncoderDecoder& codec = doc.Groups().Codec();
    for (int i = 0; i < set.GetCount(); ++i) {
        CParametersTree* tree = set.GetTree(i);
        if (!tree) continue;
        tree->TranslateTree();
        if (!RebuildLanguageNode(codec, tree->GetParameterNodeByID("IDCOS|IDCOSPromptMode"), Guidance(doc), 1, 0, 0))
            throw RetranslationStopped();
    }
    // The two manager classes carry their names as values.
    const struct {
        int index;
        const char* key;
    } managers[] = {{costable::kMessageManagerClass, "IDNewMessagecosparameters00"},
                  {costable::kSystemManagerClass, "IDNewMessagecosparameters01"}};
    for (const auto& m : managers) {
        CParametersTree* tree = set.GetTree(m.index);
        CParametersNode* name = tree ? tree->GetChildItem(tree->GetRootItem()) : nullptr;
        if (name && name->GetParameterDescriptor())
            name->GetParameterDescriptor()->SetValue(schema::GetTranslatedText(m.key));
    }
}

void RetranslateServiceSettings(CServiceSettings& services) {
    services.GetTree().TranslateTree();
    CCallRouting& routing = services.GetCallRouting();
    for (int kind = 0; kind < routing::kKinds; ++kind)
        for (int i = 0; i < routing.GetEntryCount(kind); ++i)
            if (CCallRouteEntry* entry = routing.GetEntry(i, kind)) entry->tree.TranslateTree();
    CHolidaySettings& holidays = services.GetHolidays();
    for (int i = 0; i < holidays.GetCount(); ++i)
        if (CParametersTree* tree = holidays.GetTree(i)) tree->TranslateTree();
    // The trees new routing entries are copied from.
    for (CParametersTree* route : {&g_CallerIdRouteTemplate, &g_DidRouteTemplate, &g_PinRouteTemplate})
        route->TranslateTree();
}

void RetranslateSystemParameters(CRaduradDoc& doc) {
    CSystemParameters* system = doc.Sets().System();
    if (!system) return;
    CParametersTree& main = system->GetMainTree();
    // Retry Times and Busy Delay carry their ranges in their names: they take
    // the new language's names and get their ranges again.
    if (CParametersNode* emd = main.GetParameterNodeByID("IDExtMsgDelivery"))
        if (CParametersNode* retry = main.GetChildItem(emd)) retry->SetName(retry->GetName().str(), false);
    if (CParametersNode* busy = main.GetParameterNodeByID("IDExtMsgDelivery|IDEmdBusyDelay"))
        busy->SetName(busy->GetName().str(), false);
    main.TranslateTree();
    system->SetRetryTimesRange(doc.GetSystemType());
    system->SetBusyDelayRange(doc.GetSystemType());

    if (doc.Sets().Decoded()) {
        CEncoderDecoder& codec = doc.Groups().Codec();
        guidance_inf* guidance = Guidance(doc);
        CParametersNode* node = main.GetParameterNodeByID("IDPromptSetting|IDPrimaryLang");
        if (!RebuildLanguageNode(codec, node, guidance, 0, 0, 0)) throw RetranslationStopped();
        // The five selectable languages follow the primary language, each the
        // first child of its own node (as the codec decodes them).
        for (int n = 0; n < 5; ++n) {
            node = node ? main.GetNextSiblingItem(node) : nullptr;
            CParametersNode* child = node ? main.GetChildItem(node) : nullptr;
            if (!RebuildLanguageNode(codec, child, guidance, 0, 0, 1)) throw RetranslationStopped();
        }
    }
    system->GetTranslationTablesTree().TranslateTree();
    system->GetVpsPortExtensionTree().TranslateTree();
    for (int i = 0; i < schema::kLanguageTreeCount; ++i) system->GetSelectLanguageTree(i).TranslateTree();
    for (int i = 0; i < schema::kTrunkGroupCount; ++i) system->GetTrunkGroupTree(i).TranslateTree();
}

}  // namespace

void AddRetranslationStep(std::function<void()> step) {
    std::lock_guard lk(g_stepsLock);
    steps().push_back(std::move(step));
}

void AddDocumentRetranslationStep(std::function<bool(CRaduradDoc&)> step) {
    std::lock_guard lk(g_stepsLock);
    documentSteps().push_back(std::move(step));
}

void RetranslateDocument(CRaduradDoc* doc) {
    if (!doc) return;
    std::vector<std::function<void()>> run;
    std::vector<std::function<bool(CRaduradDoc&)>> runDocument;
    {
        std::lock_guard lk(g_stepsLock);
        run = steps();
        runDocument = documentSteps();
    }
    try {
        // The mailbox model: the trees every mailbox decoded later is copied
        // from, then the mailboxes held now.
        doc->Groups().InstallMailboxHost();
        mailboxes::RetranslateMailboxGlobals(doc->AdminTable().data() + mailboxes::kGuidanceOffset);
        doc->Groups().Mailboxes().RetranslateHeld();
        if (CMailboxList* pending = doc->Groups().PendingMailboxes()) pending->RetranslateHeld();
        RetranslateClassesOfService(*doc);
        if (CSystemSecurity* security = doc->Sets().Security()) security->GetTree().TranslateTree();
        // The port and trunk service groups belong to their area.
        for (const auto& step : runDocument)
            if (!step(*doc)) throw RetranslationStopped();
        RetranslateServiceSettings(doc->Groups().ServiceSettings());
        RetranslateSystemParameters(*doc);
        if (CParametersTree* hardware = doc->Sets().Hardware()) hardware->TranslateTree();
    } catch (const RetranslationStopped&) {
        // What is done stays done; the rest keeps its texts.
    }
    for (const auto& step : run) step();
}

}  // namespace radurad
