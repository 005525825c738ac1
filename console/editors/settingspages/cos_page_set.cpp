/*
 * Holds a class-of-service set separate from the document's, so a page can edit it freely and hand
 * the result back with CopyTo. CopyFrom or MakeDefaults fills it. Both copy directions go through
 * the set's Assign and turn an exception into false.
 */
#include "console/tables/cos_parameters.h"
#include "console/editors/settingspages/cos_page_set.h"

#include "console/schema/schema_text.h"
#include "outside/templates/paramtree.h"

namespace settingspages {

namespace {
constexpr uint32_t kManagerNameColour = 0xFF0000;  // 0x00BBGGRR: blue
// The header repeats these two numbers because it does not see the set's header; the build stops
// if they drift apart.
static_assert(CosWorkingSet::kClasses == costable::kClasses);
static_assert(CosWorkingSet::kFirstManagerClass == costable::kMessageManagerClass);
}  // namespace

CosWorkingSet::CosWorkingSet() : m_set(std::make_unique<CCOSParameters>()) {}

// Defined here because deleting m_set needs the complete CCOSParameters, which the header only
// forward-declares.
CosWorkingSet::~CosWorkingSet() = default;

int CosWorkingSet::Count() const {
    return m_set->GetCount();
}

CParametersTree* CosWorkingSet::Tree(int index) const {
    return m_set->GetTree(index);
}

int CosWorkingSet::CountOf(const CCOSParameters* document) {
    return document ? document->GetCount() : 0;
}

bool CosWorkingSet::CopyFrom(const CCOSParameters& document) {
    try {
        m_set->Assign(document);
    } catch (...) {
        return false;
    }
    return true;
}

bool CosWorkingSet::CopyTo(CCOSParameters& document) const {
    try {
        document.Assign(*m_set);
    } catch (...) {
        return false;
    }
    return true;
}

void CosWorkingSet::MakeDefaults() {
    m_set->Clear();
    // Index 0 is named with number 1 and index 61 with 62; indexes 62 and 63 take the two manager
    // texts.
    for (int i = 0; i < costable::kClasses; ++i) {
        auto* tree = new CCOSTree();
        CParametersNode* name = tree->GetChild(tree->GetRootItem(), 0);
        CParameterDescriptor* d = name ? name->GetParameterDescriptor() : nullptr;
        if (d) {
            if (i < costable::kMessageManagerClass) {
                d->SetValue(schema::FormatTranslatedText("IDMessageTabCOSPage_39", {i + 1}));
            } else {
                d->SetValue(schema::GetTranslatedText(i == costable::kMessageManagerClass ? "IDMessageTabCOSPage_40"
                                                                                     : "IDMessageTabCOSPage_41"));
                d->MakeEditable(false);
                name->SetColor(kManagerNameColour);
            }
        }
        // Added even when no name node was found, so that index and class stay in step.
        m_set->AddTree(tree);
    }
}

}  // namespace settingspages
