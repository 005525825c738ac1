// The serialisable base of the parameter-tree library.
//
// One flag convention for every Serialize of the project: the second argument is
// the store flag, non-zero (true) to write, zero (false) to read, the same sense as
// CParameterSet::Serialize, so a set can hand its own flag straight to a tree.
//
// The base part of every serialised object is its 32-bit version. Save writes it
// and the derived data (Serialize with store true); Load reads it, keeps it for
// GetSerializeVersion, then the derived data (Serialize with store false). A derived
// Serialize calls the base first and stops when it fails. Load and Save catch what
// the stream operations throw (the int -1) and a failed allocation and report FALSE.
#pragma once

#include <cstdint>

#include "outside/templates/memstream.h"

class CSerializableObject {
public:
    explicit CSerializableObject(int32_t version);
    virtual ~CSerializableObject() = default;

    // Base part: writes or reads the version. May throw the int -1 (short transfer).
    virtual bool Serialize(IStream* stream, bool store);

    bool Load(IStream* stream);
    bool Save(IStream* stream);

    static bool IsLoading(bool store) { return !store; }
    // True while Load runs.
    bool IsLoading() const { return m_loading; }

    // While and after a Load, the version read from the stream; otherwise the
    // object's own version.
    int32_t GetSerializeVersion() const { return m_loaded ? m_loadedVersion : m_version; }
    int32_t GetOwnVersion() const { return m_version; }

protected:
    CSerializableObject(const CSerializableObject&) = default;
    CSerializableObject& operator=(const CSerializableObject&) = default;

private:
    int32_t m_version;
    int32_t m_loadedVersion = 0;
    bool m_loaded = false;
    bool m_loading = false;
};
