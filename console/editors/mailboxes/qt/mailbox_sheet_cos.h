// The sheet's own copy of the document's 64 classes of service (the
// class-of-service page edits the mailbox's class in it; its apply hands the
// copy back to the document).
#pragma once

#include <memory>

class CCOSParameters;
class CParametersTree;

namespace radurad {
class CRaduradDoc;
}

namespace mailboxes {

class CosSetCopy {
public:
    // A copy of the document's set; Valid() is false when it cannot be made.
    explicit CosSetCopy(radurad::CRaduradDoc& doc);
    ~CosSetCopy();
    CosSetCopy(const CosSetCopy&) = delete;
    CosSetCopy& operator=(const CosSetCopy&) = delete;

    bool Valid() const { return m_set != nullptr; }
    // Class `index` (0-based); null when out of range.
    CParametersTree* Tree(int index) const;
    // The document's set becomes a copy of this one; false when it cannot.
    bool AssignToDocument();

private:
    radurad::CRaduradDoc& m_doc;
    std::unique_ptr<CCOSParameters> m_set;
};

}  // namespace mailboxes
