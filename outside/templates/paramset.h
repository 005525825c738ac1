// The common base of the console's parameter sets: a format version (101 for every
// set) that leads the serialised form, Serialize over a stream and Clear.
//
// Serialize(stream, save): with save non-zero writes the 4-byte version; with save
// zero first calls the virtual Clear (the set empties itself even when the stream
// then proves empty) and reads the 4-byte version, replacing the set's version
// without comparing it. 1 when exactly 4 bytes moved, else 0. A derived set calls
// the base first, then reads or writes its own data.
#pragma once

#include <cstdint>

#include "outside/templates/memstream.h"

class CParameterSet {
public:
    static constexpr int32_t kDefaultVersion = 101;

    explicit CParameterSet(int32_t version = kDefaultVersion) : m_version(version) {}
    virtual ~CParameterSet() = default;

    virtual int Serialize(IStream* stream, int save);
    virtual void Clear() {}

    static bool IsLoading(int save) { return save == 0; }
    int32_t GetVersion() const { return m_version; }

protected:
    int32_t m_version;
};
