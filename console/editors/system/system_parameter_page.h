// The system parameter page (page 4) without its widgets: a working copy of
// the document's system parameters that the sub-pages edit (mailbox groups,
// extension groups, system caller names, the parameter tree); a commit checks
// the tree (daily hours, e-mail integration) and copies the copy into the
// document, whose group-4 writer sends the changed parts to the unit.
#pragma once

#include "console/schema/system_parameters.h"
#include "console/shell/view_logic.h"

#include <string>

namespace radurad {
class CRaduradDoc;
}

namespace syspages {

// Node ids of the main tree that open a dialog or change the PBX.
inline constexpr int32_t kSystemClockId = 368;
inline constexpr int32_t kIntegrationModeId = 618;
inline constexpr int32_t kPbxTypeId = 619;
inline constexpr int32_t kTrunkGroupId = 621;

class CSystemParameterPage : public radurad::ITabPage {
public:
    explicit CSystemParameterPage(radurad::CRaduradDoc* doc);

    bool ActivatePage() override;
    bool ApplyPageData() override;

    bool Loaded() const { return m_loaded; }
    CSystemParameters& Working() { return m_work; }
    radurad::CRaduradDoc* Document() const { return m_doc; }

    // A value, group or name was changed (bits of the group-4 change word).
    void MarkChanged(uint32_t bits);

    // The start times of the morning, afternoon and evening must follow each
    // other round the clock; an empty text when they do.
    static std::string CheckDailyHours(const CParametersTree& tree);
    // E-mail integration on needs an address; the message length is 1-30.
    static std::string CheckEmail(const CParametersTree& tree);
    // What a commit checks of the main tree; an empty text when it passes, and
    // the path of the item to show through `failingPath`.
    static std::string CheckMainTree(const CParametersTree& tree, std::string& failingPath);
    const std::string& FailingPath() const { return m_failingPath; }

    int ShowMessage(const std::string& text, uint32_t type) const;

    // A new PBX type or integration mode in the shown tree: the matching
    // default parameters go into the document's administration table and
    // its system parameters, service settings and hardware settings, and the
    // shown tree takes the PBX-dependent values. The failure's text, empty
    // when applied or when no defaults match (nothing is applied then).
    std::string ApplyPbxDefaults(CParametersTree& shown);
    bool PbxChanged() const { return m_pbxChanged; }

private:
    void LimitRemoteCallForwardNumbers();

    radurad::CRaduradDoc* m_doc;
    CSystemParameters m_work;
    bool m_loaded = false;
    bool m_pbxChanged = false;
    std::string m_failingPath;
};

}  // namespace syspages
