/*
 * Saves four parts of the document as one sequential image and puts all or some of them back.
 * Write builds the whole image in memory before it touches the file. The restore methods go
 * through ReadParts, which decodes into a scratch Snapshot, and copy from there into the caller's
 * objects. No offsets are stored between the parts, so a part is reached only by reading those
 * before it, and the order in Write and ReadParts must change together.
 */
#include "console/editors/services/relative_parameters.h"

#include <cstring>
#include <memory>
#include <vector>

#include "console/tables/service_settings.h"
#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramtree.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kAdminBytes = sizeof(_ADMIEX);
// The limit given to readFile: 64u << 20 is 67,108,864 bytes, which fits the uint32_t that
// ReadParts casts the size to.
constexpr std::size_t kMaxFileBytes = 64u << 20;

void Fail(std::string* error, const char* key, const std::string& detail = {}) {
    if (error) *error = schema::FormatTranslatedText(key, {detail});
}

// What a reader took from the file, before it touches the document.
struct Snapshot {
    CSystemParameters system;
    CServiceSettings services;
    CParametersTree hardware;
    std::unique_ptr<_ADMIEX> admin = std::make_unique<_ADMIEX>();
};

// Reads the parts up to and including `last` (1 system, 2 services, 3
// hardware, 4 administration table).
bool ReadParts(const std::string& path, Snapshot& snap, int last, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!platform::readFile(path, bytes, kMaxFileBytes, &reason)) {
        Fail(error, "IDMsgRelativeParametersRead", reason);
        return false;
    }
    CMemoryStream stream(true);
    if (stream.IsNull() || stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
        Fail(error, "IDMsgRelativeParametersRead");
        return false;
    }
    // Writing left the position at the end of the image; without the rewind the first part would
    // be read from there.
    stream.SeekToBegin();
    bool ok = false;
    try {
        // The second argument picks the direction: 0 loads here, 1 stores in Write. System
        // parameters are read whatever `last` is, because they stand first.
        ok = snap.system.Serialize(stream.GetStream(), 0) != 0;
        if (ok && last >= 2) ok = snap.services.Load(stream.GetStream());
        if (ok && last >= 3) ok = snap.hardware.Load(stream.GetStream());
        // A raw structure image, so the file matches only a build with the same _ADMIEX layout; a
        // short read counts as failure.
        if (ok && last >= 4) ok = stream.Read(snap.admin.get(), kAdminBytes) == kAdminBytes;
    } catch (...) {
        ok = false;
    }
    if (!ok) Fail(error, "IDMsgRelativeParametersRead", path);
    return ok;
}

}  // namespace

CRelativeParametersFile::CRelativeParametersFile(std::string path) : m_path(std::move(path)) {}

// Deletes whatever is at m_path, even if this object never called Write, so a page that only
// borrows a snapshot uses the static readers instead.
CRelativeParametersFile::~CRelativeParametersFile() {
    Remove();
}

void CRelativeParametersFile::Remove() {
    if (platform::fileExists(m_path)) platform::removeFile(m_path);
}

bool CRelativeParametersFile::Exists() const {
    return platform::fileExists(m_path);
}

bool CRelativeParametersFile::Write(const RelativeParameterParts& parts, std::string* error) {
    if (!parts.system || !parts.services || !parts.hardware || !parts.admin) {
        Fail(error, "IDMsgRelativeParametersSave");
        return false;
    }
    CMemoryStream stream(true);
    bool ok = !stream.IsNull();
    try {
        // Each step runs only while ok holds, so the first part that fails stops the rest and the
        // file is not touched.
        ok = ok && parts.system->Serialize(stream.GetStream(), 1) != 0;
        ok = ok && parts.services->Save(stream.GetStream());
        ok = ok && parts.hardware->Save(stream.GetStream());
        ok = ok && stream.Write(parts.admin, kAdminBytes) == kAdminBytes;
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        Fail(error, "IDMsgRelativeParametersSave");
        return false;
    }
    const std::vector<uint8_t> content = stream.GetContent();
    std::string reason;
    if (!platform::writeFileAtomic(m_path, content, 0600, &reason)) {
        Fail(error, "IDMsgRelativeParametersSave", reason);
        return false;
    }
    return true;
}

bool CRelativeParametersFile::RestoreAll(const RelativeParameterParts& parts, std::string* error) {
    if (!parts.system || !parts.services || !parts.hardware || !parts.admin) return false;
    auto snap = std::make_unique<Snapshot>();
    // Asks for all four parts first, so a file cut short in the administration table changes
    // nothing in the document.
    if (!ReadParts(m_path, *snap, 4, error)) return false;
    try {
        parts.system->Assign(snap->system);
        parts.services->Assign(snap->services);
    } catch (...) {
        Fail(error, "IDMsgRelativeParametersRead", m_path);
        return false;
    }
    *parts.hardware = snap->hardware;
    std::memcpy(parts.admin, snap->admin.get(), kAdminBytes);
    return true;
}

bool CRelativeParametersFile::RestoreServiceSettings(CServiceSettings& settings, std::string* error) {
    return ReadServiceSettingsPart(m_path, settings, error);
}

bool CRelativeParametersFile::ReadServiceSettingsPart(const std::string& path, CServiceSettings& settings,
                                                      std::string* error) {
    auto snap = std::make_unique<Snapshot>();
    // Stops after part 2: the system parameters are decoded only to get past them and are dropped
    // with the Snapshot.
    if (!ReadParts(path, *snap, 2, error)) return false;
    try {
        settings.Assign(snap->services);
    } catch (...) {
        Fail(error, "IDMsgRelativeParametersRead", path);
        return false;
    }
    return true;
}

bool CRelativeParametersFile::RestoreHardware(CParametersTree& hardware, std::string* error) {
    return ReadHardwarePart(m_path, hardware, error);
}

bool CRelativeParametersFile::ReadHardwarePart(const std::string& path, CParametersTree& hardware, std::string* error) {
    auto snap = std::make_unique<Snapshot>();
    // Parts 1 and 2 must decode before the tree can, but the administration table is not read, so
    // damage there does not stop this restore.
    if (!ReadParts(path, *snap, 3, error)) return false;
    hardware = snap->hardware;
    return true;
}
