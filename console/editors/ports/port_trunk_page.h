// The port and trunk service-group page (page 2) without its widgets: a
// working copy of the document's eight service groups and the group of each
// port and trunk; assignments of one port or trunk or of a range; the
// distribution view; apply copies the copy into the document, whose group-2
// writer then sends it to the unit.
#pragma once

#include "console/editors/ports/trunk_port_params.h"
#include "console/shell/view_logic.h"

#include <functional>
#include <string>

namespace radurad {
class CRaduradDoc;
}

namespace ports {

struct AssignRequest {
    bool trunk = false;  // else a port
    bool range = false;  // else a single one
    int single = 0;      // 1-based
    int first = 0, last = 0;
    int group = 0;  // 0-7; for trunks also kNoGroup
};

// The field a refused assignment names (its focus goes there).
enum class AssignField { kSingle, kFirst, kLast };

class CTabPORTTRUNKPage : public radurad::ITabPage {
public:
    explicit CTabPORTTRUNKPage(radurad::CRaduradDoc* doc);

    bool ActivatePage() override;
    bool ApplyPageData() override;
    bool ConfirmClosePage() override;
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;

    bool Loaded() const { return m_loaded; }
    CTrunkPortParams& Working() { return m_work; }
    radurad::CRaduradDoc* Document() const { return m_doc; }

    // Checks and makes an assignment; the text of the refusal, empty when
    // made (field, when given, names the number refused).
    std::string Assign(const AssignRequest& request, AssignField* field = nullptr);
    // A value of a group's tree was changed by the user.
    void MarkChanged();
    // The first group whose incoming call service lacks the number its
    // option needs: its index, and the message through `message`; -1 when
    // every group passes.
    int FirstInvalidGroup(std::string& message) const;
    // The text of a check failure of one group; empty when it passes.
    static std::string ValidateServiceGroup(const CParametersTree& tree);

    // The distribution view of the working copy (0 by port and trunk, 1 by group).
    std::string DistributionHtml(int view) const;

    // Set by the PBX parameters page after a PBX change while the page is open.
    void SetChangedByPbx(uint32_t mark) { m_changedByPbx = mark; }

    // Apply found the group of this row failing: the widget selects it
    // before the message is shown.
    std::function<void(int row)> selectFailingGroup;

    // The widget shows a message; unset: the document's message boxes.
    int ShowMessage(const std::string& text, uint32_t type) const;

private:
    radurad::CRaduradDoc* m_doc;
    CTrunkPortParams m_work;
    bool m_loaded = false;
    uint32_t m_changedByPbx = 0;
};

}  // namespace ports
