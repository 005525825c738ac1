// The unit's LAN settings as the LAN settings dialog edits them (address,
// subnet mask, default gateway, each four fields, and the port), and the
// choice of the offline-to-connected dialog. Without windows: the dialogs'
// widgets show these and forward OK.
#pragma once

#include "console/common/message_box.h"

#include "core/engines/utility.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace radurad {

class CLANSettingsDlgLogic {
public:
    // A field of an address control: a value 0 to 255, or blank.
    using Fields = std::array<std::optional<uint8_t>, 4>;

    explicit CLANSettingsDlgLogic(MessageBoxService* boxes) : m_boxes(boxes) {}

    // The settings read from the unit, shown field by field.
    void Load(const LAN_SETTINGS& settings);
    // OK with what the controls hold: false keeps the dialog open (a message
    // was shown); true stores them into Settings(). A changed port is told.
    bool OnOK(const Fields& address, const Fields& mask, const Fields& gateway, uint32_t port);

    const LAN_SETTINGS& Settings() const { return m_settings; }
    Fields Address() const { return FieldsOf(0); }
    Fields Mask() const { return FieldsOf(4); }
    Fields Gateway() const { return FieldsOf(8); }
    uint32_t Port() const;
    // "a.b.c.d" of the settings' address (for the core's port store).
    std::string AddressText() const;

private:
    Fields FieldsOf(size_t offset) const;
    MessageBoxService* m_boxes;
    LAN_SETTINGS m_settings{};
};

// The offline-to-connected choice: 0 receive the unit's settings, 1 load
// the current data into the unit.
struct COfflineToConnectedChoice {
    int choice = 0;
};

}  // namespace radurad
