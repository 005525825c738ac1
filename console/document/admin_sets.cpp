#include "console/document/admin_sets.h"

#include "console/schema/hardware_trees.h"
#include "console/schema/schema_dump.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "outside/templates/templates.h"

#include <cstring>
#include <vector>

namespace radurad {

struct AdminSets::Impl {
    SPtr<CEncoderDecoder> codec = SPtr<CEncoderDecoder>::Adopt(new CEncoderDecoder());
    CSystemParameters system;
    CSystemSecurity security;
    std::unique_ptr<CParametersTree> hardware = std::make_unique<CHardwareSettingsTree>();
    // The hardware tree is as built and nobody has been given it yet: a decode
    // may fill it in place (a failed one has it made again).
    bool hardwareAsBuilt = true;
    // The codec works on its own image of the largest layout.
    std::unique_ptr<_ADMIEX> admi = std::make_unique<_ADMIEX>();

    bool Load(const uint8_t* admin, uint32_t size) {
        if (size != kAdmiImageSize10) return false;
        std::memset(admi.get(), 0, sizeof(_ADMIEX));
        std::memcpy(admi->image, admin, size);
        admi->version = 10;
        return true;
    }
};

AdminSets::AdminSets() : m_impl(std::make_unique<Impl>()) {}
AdminSets::~AdminSets() = default;

int AdminSets::Decode(const uint8_t* admin, uint32_t size, int systemType) {
    m_decoded = false;
    m_read.clear();
    m_untouched.clear();
    if (!m_impl->Load(admin, size)) return 1;
    CEncoderDecoder& codec = *m_impl->codec;
    if (!m_impl->system.DecodeTrees(codec, m_impl->admi.get(), systemType)) return 1;
    // A fresh hardware tree replaces the old one only when it decoded; the tree
    // as built is that fresh tree already.
    if (m_impl->hardwareAsBuilt) {
        if (!codec.DecodeHardwareSettings(m_impl->admi.get(), m_impl->hardware.get())) {
            m_impl->hardware = std::make_unique<CHardwareSettingsTree>();
            return 4;
        }
        m_impl->hardwareAsBuilt = false;
    } else {
        std::unique_ptr<CParametersTree> hardware = std::make_unique<CHardwareSettingsTree>();
        if (!codec.DecodeHardwareSettings(m_impl->admi.get(), hardware.get())) return 4;
        m_impl->hardware = std::move(hardware);
    }
    if (!m_impl->security.Decode(codec, m_impl->admi.get())) return 5;
    m_decoded = true;
    // The table as read and as the decoded sets encode it untouched: a record
    // whose encoding is still the untouched one goes back as it was read.
    m_read.assign(admin, admin + size);
    m_untouched.clear();
    auto untouched = std::make_unique<_ADMIEX>(*m_impl->admi);
    if (m_impl->system.EncodeTrees(codec, untouched.get()) &&
        codec.EncodeHardwareSettings(untouched.get(), m_impl->hardware.get()) &&
        m_impl->security.Encode(codec, untouched.get()))
        m_untouched.assign(untouched->image, untouched->image + size);
    return 0;
}

void AdminSets::KeepUntouched(uint8_t* admin, const uint8_t* unit, uint32_t offset, uint32_t size) const {
    if (!admin || !unit || m_untouched.size() != m_read.size() || offset > m_read.size() ||
        size > m_read.size() - offset)
        return;
    if (std::memcmp(unit + offset, m_read.data() + offset, size) == 0 &&
        std::memcmp(admin + offset, m_untouched.data() + offset, size) == 0)
        std::memcpy(admin + offset, unit + offset, size);
}

bool AdminSets::EncodeSystem(uint8_t* admin, uint32_t size) {
    if (!m_decoded || !m_impl->Load(admin, size)) return false;
    if (!m_impl->system.EncodeTrees(*m_impl->codec, m_impl->admi.get())) return false;
    std::memcpy(admin, m_impl->admi->image, size);
    return true;
}

std::string AdminSets::Describe() const {
    if (!m_decoded) return {};
    std::string out;
    out += schema::DumpTree(m_impl->system.GetMainTree());
    out += schema::DumpTree(*m_impl->hardware);
    out += schema::DumpTree(m_impl->security.GetTree());
    return out;
}

CSystemParameters* AdminSets::System() {
    return &m_impl->system;
}
CSystemSecurity* AdminSets::Security() {
    return &m_impl->security;
}
CParametersTree* AdminSets::Hardware() {
    m_impl->hardwareAsBuilt = false;
    return m_impl->hardware.get();
}

}  // namespace radurad
