// The parameter sets decoded from the administration table: the system
// parameter trees, the hardware settings and the system security.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSystemParameters;
class CSystemSecurity;
class CParametersTree;

namespace radurad {

class AdminSets {
public:
    AdminSets();
    ~AdminSets();

    // Decodes an 8192-byte table (firmware layout 10), in the document's
    // order: 1 system parameter trees, 4 hardware settings, 5 system
    // security. 0 on success, else the step that failed. The port and trunk
    // services (2) and the service settings (3) are not part of it yet.
    int Decode(const uint8_t* admin, uint32_t size, int systemType);
    bool Decoded() const { return m_decoded; }

    // A readable listing of every decoded tree (passwords masked).
    std::string Describe() const;

    // Encodes the system parameter trees back into an 8192-byte table
    // (firmware layout 10); false when the trees cannot be encoded. The table
    // is unchanged on false.
    bool EncodeSystem(uint8_t* admin, uint32_t size);

    // When the unit still holds the record at [offset, offset + size) as it
    // was when the sets were decoded, and the sets' encoding in `admin` is what
    // they encoded to untouched, copies the unit's bytes back into `admin`: a
    // record the user did not change keeps the bytes the unit sent, also
    // values its tree cannot show.
    void KeepUntouched(uint8_t* admin, const uint8_t* unit, uint32_t offset, uint32_t size) const;

    CSystemParameters* System();
    CSystemSecurity* Security();
    CParametersTree* Hardware();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_decoded = false;
    std::vector<uint8_t> m_read;       // the table as decoded
    std::vector<uint8_t> m_untouched;  // the decoded sets encoded over it; empty when that failed
};

}  // namespace radurad
