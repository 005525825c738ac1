/*
 * Keeps one copy of a unit's LAN settings as raw bytes: address, mask and gateway in bytes 0 to
 * 11, four each, then the port in bytes 12 and 13. Load replaces that copy, the readers take it
 * apart for the controls, and OnOK checks the edited values and puts them back. OnOK fills a
 * second copy first, so a refused edit leaves the stored settings as they were.
 */
#include "console/shell/lan_settings.h"

#include "console/shell/connect_wizard.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"

#include <cstring>

namespace radurad {

void CLANSettingsDlgLogic::Load(const LAN_SETTINGS& settings) {
    m_settings = settings;
}

CLANSettingsDlgLogic::Fields CLANSettingsDlgLogic::FieldsOf(size_t offset) const {
    Fields f;
    for (size_t i = 0; i < 4; ++i) f[i] = m_settings.data[offset + i];
    return f;
}

uint32_t CLANSettingsDlgLogic::Port() const {
    // The low byte comes first: bytes 0x22 and 0x13 give 0x1322, port 4898.
    return static_cast<uint32_t>(m_settings.data[12] | m_settings.data[13] << 8);
}

std::string CLANSettingsDlgLogic::AddressText() const {
    return std::to_string(m_settings.data[0]) + "." + std::to_string(m_settings.data[1]) + "." +
           std::to_string(m_settings.data[2]) + "." + std::to_string(m_settings.data[3]);
}

bool CLANSettingsDlgLogic::OnOK(const Fields& address, const Fields& mask, const Fields& gateway, uint32_t port) {
    auto box = [this](const std::string& text, uint32_t type) {
        if (m_boxes) m_boxes->Show(text, type);
    };
    const std::string range = CheckPort(port);
    if (!range.empty()) {
        box(range, mb::kOk | mb::kIconWarning);
        return false;
    }
    const std::pair<const Fields*, const char*> checks[] = {{&address, "IDMsgLANSettingsDlg_cpp1"},
                                                            {&mask, "IDMsgLANSettingsDlg_cpp2"},
                                                            {&gateway, "IDMsgLANSettingsDlg_cpp3"}};
    LAN_SETTINGS edited = m_settings;
    for (size_t c = 0; c < 3; ++c) {
        const Fields& f = *checks[c].first;
        for (size_t i = 0; i < 4; ++i) {
            if (!f[i]) {
                box(T(checks[c].second), mb::kOk);
                return false;
            }
            // Check c fills bytes c * 4 to c * 4 + 3, so the order of the table must follow the
            // byte layout.
            edited.data[c * 4 + i] = *f[i];
        }
    }
    // Port() still reads the old settings here, so this comparison has to come before m_settings
    // is replaced.
    if (port != Port()) box(T("IDMsgLANSettingsDlg_cpp4"), mb::kOk | mb::kIconInformation);
    edited.data[12] = static_cast<uint8_t>(port & 0xFF);
    edited.data[13] = static_cast<uint8_t>((port >> 8) & 0xFF);
    m_settings = edited;
    return true;
}

}  // namespace radurad
