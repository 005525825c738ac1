// The hardware settings page (page id 5, table group 5): a working copy of the
// document's hardware settings tree (global parameters and the 24 ports) in a
// parameters tree model. Every edit is checked by the hardware rules of the
// value checks and marks the document; OK and Apply copy the working copy back
// into the document, which then writes the group or saves the file. The PBX
// environment page may change the relative values in the document (notice 103)
// and ask for them to be written; on Cancel the page then writes them or puts
// them back from that page's snapshot.
//
// The page's logic needs no window: the widget lends it the control's
// EndEdit and the port selection dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/controls/models/params_notify.h"
#include "console/shell/view_logic.h"

class CParametersTree;
class CRelativeParametersFile;

namespace schema {
class IMailboxLookup;
}

namespace radurad {
class CRaduradDoc;
class MessageBoxService;
}  // namespace radurad

namespace controls {
class CParametersTreeModel;
}

namespace hardware {

inline constexpr int32_t kHardwarePageId = 5;
// The notice of the PBX environment page: relative values changed in the document.
inline constexpr int32_t kNoticeRelativeValues = 103;

// What the page needs of its document.
class IHardwareDocument {
public:
    virtual ~IHardwareDocument() = default;
    // The document's hardware settings tree; null while it has none.
    virtual CParametersTree* HardwareTree() = 0;
    virtual schema::IMailboxLookup* Mailboxes() = 0;
    // Modified flag and group 5 dirty.
    virtual void MarkHardwareChanged() = 0;
    virtual bool IsUnitConnected() = 0;
    // Writes group 5 when it is dirty; false when the write failed.
    virtual bool WriteHardwareGroup() = 0;
    // The document's apply of group 5 after the page applied (write on line,
    // save off line); false when it failed.
    virtual bool ApplyHardwareGroup() = 0;
    // The path of the PBX environment page's snapshot.
    virtual std::string SnapshotPath() = 0;
};

// The document side for the console's own document.
std::unique_ptr<IHardwareDocument> MakeDocumentAccess(radurad::CRaduradDoc& doc);

// The 7 global and 24 × 8 port paths of the relative values, in their order.
const std::vector<std::string>& RelativeValuePaths();

class CTabHWSettingPage : public radurad::ITabPage {
public:
    CTabHWSettingPage(std::unique_ptr<IHardwareDocument> doc, radurad::MessageBoxService* boxes);
    ~CTabHWSettingPage() override;

    controls::CParametersTreeModel& Model() { return *m_model; }
    IHardwareDocument& Document() { return *m_doc; }
    radurad::MessageBoxService* Boxes() const { return m_boxes; }

    // The view's operations.
    bool ActivatePage() override;
    bool SavePageData() override;
    bool ApplyPageData() override;
    bool ConfirmClosePage() override;  // Cancel
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;

    // The control's notifications (kinds 1, 2, 3).
    controls::NotifyAnswer OnParametersTreeNotify(controls::CParametersCtrlNotify& notify);
    // Copies the edited port tree over the chosen ports (0-based) of the
    // working copy; false when the first port item is missing or not usable.
    bool ApplyToSelectedPorts(CParametersTree& portTree, const std::vector<int>& ports);
    // The 199 relative values from the document's tree into the working copy.
    void RefreshRelativeValues();
    bool CopyValueFromDocument(const std::string& path);

    // Set by the PBX environment page.
    bool writeRequested = false;
    bool relativeValuesChanged = false;
    // The PBX parameters page's snapshot, kept while this page may still roll
    // back to it (the PBX page may close first).
    std::shared_ptr<CRelativeParametersFile> heldSnapshot;

    // The control's EndEdit (store: take the open editor's value); without a
    // control every edit is already stored.
    std::function<bool(bool store)> endEdit;
    // The control's fill of the working copy (with its progress window for a
    // large tree); without a control the model is filled directly.
    std::function<bool(const CParametersTree* tree)> fillTree;
    // The port selection dialog: fills the edited port tree and the chosen
    // ports (0-based); false when it was cancelled. Unset: nothing happens.
    std::function<bool(CParametersTree& portTree, std::vector<int>& ports)> editPorts;

private:
    bool EndEdit(bool store) { return endEdit ? endEdit(store) : true; }
    bool RestoreFromSnapshot();
    void EditAllPorts();

    std::unique_ptr<IHardwareDocument> m_doc;
    radurad::MessageBoxService* m_boxes;
    std::unique_ptr<controls::CParametersTreeModel> m_model;
};

}  // namespace hardware
