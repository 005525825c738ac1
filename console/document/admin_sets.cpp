#include "console/document/admin_sets.h"

#include "console/schema/hardware_trees.h"
#include "console/schema/schema_dump.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "outside/templates/templates.h"

#include <cstring>

namespace radurad {

struct AdminSets::Impl {
    SPtr<CEncoderDecoder> codec = SPtr<CEncoderDecoder>::Adopt(new CEncoderDecoder());
    CSystemParameters system;
    CSystemSecurity security;
    std::unique_ptr<CParametersTree> hardware = std::make_unique<CHardwareSettingsTree>();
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

AdminSets::AdminSets() : impl_(std::make_unique<Impl>()) {}
AdminSets::~AdminSets() = default;

int AdminSets::Decode(const uint8_t* admin, uint32_t size, int systemType) {
    decoded_ = false;
    if (!impl_->Load(admin, size)) return 1;
    CEncoderDecoder& codec = *impl_->codec;
    if (!impl_->system.DecodeTrees(codec, impl_->admi.get(), systemType)) return 1;
    // A fresh hardware tree replaces the old one only when it decoded.
    std::unique_ptr<CParametersTree> hardware = std::make_unique<CHardwareSettingsTree>();
    if (!codec.DecodeHardwareSettings(impl_->admi.get(), hardware.get())) return 4;
    impl_->hardware = std::move(hardware);
    if (!impl_->security.Decode(codec, impl_->admi.get())) return 5;
    decoded_ = true;
    return 0;
}

std::string AdminSets::Describe() const {
    if (!decoded_) return {};
    std::string out;
    out += schema::DumpTree(impl_->system.GetMainTree());
    out += schema::DumpTree(*impl_->hardware);
    out += schema::DumpTree(impl_->security.GetTree());
    return out;
}

CSystemParameters* AdminSets::System() {
    return &impl_->system;
}
CSystemSecurity* AdminSets::Security() {
    return &impl_->security;
}
CParametersTree* AdminSets::Hardware() {
    return impl_->hardware.get();
}

}  // namespace radurad
