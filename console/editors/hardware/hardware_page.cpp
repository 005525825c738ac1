/*
 * Keeps a working copy of the document's hardware tree in a model and moves values between the
 * two. The first activation fills the model, edits mark the document through the notification
 * handler, and ApplyPageData copies the whole model back. Because that copy is whole, values
 * changed directly in the document must first be brought into the model by RefreshRelativeValues,
 * or applying would overwrite them. Closing with Cancel either applies and writes the copy or
 * restores the snapshot, depending on the two public flags and the user's answer. The document is
 * reached only through IHardwareDocument.
 */
#include "console/editors/hardware/hardware_page.h"

#include <algorithm>

#include "console/controls/models/param_tree_model.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/services/relative_parameters.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/common/shell_text.h"
#include "outside/templates/paramtree.h"

namespace hardware {

namespace {

// Forwards the page's requests to the console's document. It holds a plain reference, so the
// document must outlive this object and the page that owns it.
class DocumentAccess : public IHardwareDocument {
public:
    explicit DocumentAccess(radurad::CRaduradDoc& doc) : m_doc(doc) {}
    CParametersTree* HardwareTree() override { return m_doc.Sets().Hardware(); }
    schema::IMailboxLookup* Mailboxes() override { return &m_doc.Groups().Mailboxes(); }
    void MarkHardwareChanged() override {
        m_doc.SetModifiedFlag(true);
        m_doc.SetGroupDirty(radurad::group::kHardware, 1);
    }
    bool IsUnitConnected() override { return m_doc.IsConnected(); }
    // Only a result of 1 counts as success; any other value is reported to the page as a failed
    // write.
    bool WriteHardwareGroup() override { return m_doc.WriteChangedGroup(radurad::group::kHardware) == 1; }
    bool ApplyHardwareGroup() override { return m_doc.ApplyActivePage(radurad::group::kHardware, true); }
    std::string SnapshotPath() override { return radurad::GetDataFilePath(services::kRelativeParametersFile); }

private:
    radurad::CRaduradDoc& m_doc;
};

// Each entry is a path of IDs joined by "|", used unchanged for the lookup in the document's tree
// and in the model.
constexpr const char* kGlobalRelative[] = {
    "IDGlobalParams|IDFlashTime",
    "IDGlobalParams|IDGlbParamMaxTimeForDialTone",
    "IDGlobalParams|IDDiallStartMode1",
    "IDGlobalParams|IDGlbParamOffhookDelay",
    "IDGlobalParams|IDRecStBeepTone|IDGlbParamRecStBeepAmplitude",
    "IDGlobalParams|ID2WayRecStBeepTone2|IDGlbParamTwoWayRecStBeepAmplitude",
    "IDGlobalParams|ID2WayBeepTone2|IDGlbParamTwoWayBeepToneAmplitude",
};

// Last path parts only; RelativeValuePaths puts the port's own path in front of them, once for
// each port.
constexpr const char* kPortRelative[] = {
    "IDPortDTMFOutputAmplitude", "IDPortGainForInputSignal", "IDPortGainForOutputSignal", "IDPortAGCOptimumLevel",
    "IDPortAGCMinimumLevel",     "IDAGCNSuppressGain",       "IDAGCNCoeffGainDown",       "IDAGCNCoeffGainUp",
};

}  // namespace

std::unique_ptr<IHardwareDocument> MakeDocumentAccess(radurad::CRaduradDoc& doc) {
    return std::make_unique<DocumentAccess>(doc);
}

const std::vector<std::string>& RelativeValuePaths() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The global paths come first, then the ports in order: port 1 begins with
    // "IDEditAllPorts|IDPortParams_1|IDPortDTMFOutputAmplitude".
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out(std::begin(kGlobalRelative), std::end(kGlobalRelative));
        for (int port = 1; port <= schema::kPortCount; ++port)
            for (const char* key : kPortRelative)
                out.push_back("IDEditAllPorts|IDPortParams_" + std::to_string(port) + "|" + key);
        return out;
    }();
    return paths;
}

CTabHWSettingPage::CTabHWSettingPage(std::unique_ptr<IHardwareDocument> doc, radurad::MessageBoxService* boxes)
    : m_doc(std::move(doc)), m_boxes(boxes), m_model(std::make_unique<controls::CParametersTreeModel>()) {
    pageId = kHardwarePageId;
    // The handler captures this page, and the page owns the model, so the model must not be handed
    // to anything that outlives the page.
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) { return OnParametersTreeNotify(n); });
}

CTabHWSettingPage::~CTabHWSettingPage() = default;

bool CTabHWSettingPage::ActivatePage() {
    // Filled once, on the first showing: the working copy keeps its unapplied
    // edits while the user visits other pages.
    if (m_model->ItemCount() == 0) {
        // Without a tree the model stays empty, so the next activation tries the fill again.
        if (CParametersTree* tree = m_doc->HardwareTree()) {
            if (fillTree)
                fillTree(tree);
            else
                m_model->SetParametersTree(tree);
        }
    }
    // Set at every activation, even when the model is already filled, so that the value checks
    // look up mailboxes in this page's document.
    GetValidateParams().SetOwner(m_doc->Mailboxes());
    return true;
}

// Only stores the value of an open editor in the working copy; the document's tree is not written
// until ApplyPageData.
bool CTabHWSettingPage::SavePageData() {
    return EndEdit(true);
}

bool CTabHWSettingPage::ApplyPageData() {
    // An empty model holds no copy to give back, so the document's tree is left alone and the
    // apply counts as done.
    if (m_model->ItemCount() == 0) return true;
    // The open editor's value has to be in the model before the model is copied, otherwise the
    // last edit would be missing from the document.
    if (!EndEdit(true)) return false;
    CParametersTree* tree = m_doc->HardwareTree();
    if (!tree) return false;
    m_model->GetParametersTree(QModelIndex(), *tree);
    return true;
}

bool CTabHWSettingPage::ConfirmClosePage() {
    if (writeRequested) {
        // Without a message service the question counts as answered with Yes. Cancel keeps the
        // page open, No goes back to the snapshot, and Yes applies the working copy and, when a
        // unit is connected, writes it.
        const int answer = m_boxes ? m_boxes->Show(radurad::T("IDMsgTabHWSettingPage_cpp1"),
                                                   radurad::mb::kYesNoCancel | radurad::mb::kIconQuestion)
                                   : radurad::mb::kIdYes;
        if (answer == radurad::mb::kIdCancel) return false;
        if (answer == radurad::mb::kIdNo) return RestoreFromSnapshot();
        if (!ApplyPageData()) return false;
        if (m_doc->IsUnitConnected()) {
            // The group is marked before the write because WriteHardwareGroup writes it only when
            // it is dirty.
            m_doc->MarkHardwareChanged();
            // A failed write was reported by the document; the page holds the
            // user's values and stays open so that they can be written again.
            if (!m_doc->WriteHardwareGroup()) return false;
        }
        return true;
    }
    // Changed values for which no write was requested are put back without asking.
    if (relativeValuesChanged) return RestoreFromSnapshot();
    return true;
}

bool CTabHWSettingPage::RestoreFromSnapshot() {
    CParametersTree* tree = m_doc->HardwareTree();
    if (!tree) return false;
    // The snapshot is read whole before the document's tree changes: a
    // missing or short file is refused and nothing reaches the unit.
    std::string error;
    if (!CRelativeParametersFile::ReadHardwarePart(m_doc->SnapshotPath(), *tree, &error)) {
        if (m_boxes) m_boxes->Show(error, radurad::mb::kOk | radurad::mb::kIconWarning);
        return false;
    }
    // The restored values are now in the document only. They must reach the model before
    // ApplyPageData below, which copies the whole model back and would otherwise undo the
    // restoration.
    OnPageNotify(this, kNoticeRelativeValues, 0);
    m_doc->MarkHardwareChanged();
    return ApplyPageData() && m_doc->ApplyHardwareGroup();
}

void CTabHWSettingPage::OnPageNotify(radurad::ITabPage*, int32_t code, uint32_t) {
    if (code == kNoticeRelativeValues) RefreshRelativeValues();
}

controls::NotifyAnswer CTabHWSettingPage::OnParametersTreeNotify(controls::CParametersCtrlNotify& notify) {
    switch (notify.kind) {
        case controls::kNotifyValueChanging:
            // A value stored that differs from the one before, a box ticked:
            // the document is marked (a refused value leaves it as it was).
            m_doc->MarkHardwareChanged();
            return std::nullopt;
        case controls::kNotifyValidate: {
            CValidateParams& check = GetValidateParams();
            // The checker is obtained through a shared accessor, so its owner is set again before
            // each check. No value returned accepts the text; a returned text refuses it.
            check.SetOwner(m_doc->Mailboxes());
            if (schema::ValidateResult r = check.Validate(notify.node, notify.text, schema::VALIDATE_HARDWARE))
                return r->text;
            return std::nullopt;
        }
        case controls::kNotifyLinkClick:
            if (notify.node && notify.node->GetParameterDescriptor() &&
                notify.node->GetParameterDescriptor()->GetID() == schema::HwId::kEditAllPorts)
                EditAllPorts();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Nothing changes when the dialog is unset or cancelled. After OK an open editor is closed without
// storing its value before the port items are replaced, and the document is marked only once the
// ports were applied.
void CTabHWSettingPage::EditAllPorts() {
    if (!editPorts) return;
    CHardwarePortTree portTree(schema::kAllPortsTemplate);
    std::vector<int> ports;
    if (!editPorts(portTree, ports)) return;
    EndEdit(false);
    if (!ApplyToSelectedPorts(portTree, ports)) return;
    m_doc->MarkHardwareChanged();
}

// Walks the port items as siblings from the first one. The item count n starts at 1 while the
// chosen ports start at 0: ports {0, 4} replace items 1 and 5.
bool CTabHWSettingPage::ApplyToSelectedPorts(CParametersTree& portTree, const std::vector<int>& ports) {
    QModelIndex item = m_model->FindItemByPath("IDEditAllPorts|IDPortParams_1", true);
    if (!item.isValid()) return false;
    CParametersNode* root = portTree.GetRootItem();
    if (!root || !root->GetParameterDescriptor()) return false;
    for (int n = 1; item.isValid(); ++n) {
        if (std::find(ports.begin(), ports.end(), n - 1) != ports.end()) {
            // One tree serves all chosen ports, so its root gets the name and ID of the current
            // port before each copy. For item 5 the ID is kPortRootBase + 5. The caller's tree is
            // left with those of the last port replaced.
            root->SetName(text::FormatTranslatedText("IDNewMessageTabHWSettingPage00", {n}), true);
            root->SetStyle(0);
            root->GetParameterDescriptor()->SetID(schema::HwId::kPortRootBase + n);
            // The walk goes on from the index ReplaceItem returns, since the old one refers to the
            // item that was replaced.
            item = m_model->ReplaceItem(item, portTree);
        }
        item = item.sibling(item.row() + 1, 0);
    }
    return true;
}

void CTabHWSettingPage::RefreshRelativeValues() {
    // A path missing on either side is skipped; the remaining values are still copied.
    for (const std::string& path : RelativeValuePaths()) CopyValueFromDocument(path);
}

// Carries one value across as text. The result is false when the document has no such node or
// descriptor, or the model has no such item.
bool CTabHWSettingPage::CopyValueFromDocument(const std::string& path) {
    CParametersTree* tree = m_doc->HardwareTree();
    if (!tree) return false;
    CParametersNode* node = tree->GetParameterNodeByID(path.c_str());
    if (!node || !node->GetParameterDescriptor()) return false;
    const QModelIndex item = m_model->FindItemByPath(path, false);
    if (!item.isValid()) return false;
    return m_model->SetItemValueString(item, node->GetParameterDescriptor()->GetValueAsString(true).str());
}

}  // namespace hardware
