// The class-of-service page's working copy of the document's set. Its source
// is the only one of the page that sees the set's header (whose namespace
// `cos` clashes with the C library's function wherever Qt is seen too).
#pragma once

#include <memory>

class CCOSParameters;
class CParametersTree;

namespace settingspages {

class CosWorkingSet {
public:
    static constexpr int kClasses = 64;
    // Classes 63 and 64 (indexes 62, 63) belong to the manager mailboxes.
    static constexpr int kFirstManagerClass = 62;

    CosWorkingSet();
    ~CosWorkingSet();
    CosWorkingSet(const CosWorkingSet&) = delete;
    CosWorkingSet& operator=(const CosWorkingSet&) = delete;

    CCOSParameters& Set() { return *m_set; }
    int Count() const;
    CParametersTree* Tree(int index) const;
    // A copy of the document's set; false (the copy unchanged or partly
    // replaced) when the set could not be copied.
    bool CopyFrom(const CCOSParameters& document);
    bool CopyTo(CCOSParameters& document) const;
    static int CountOf(const CCOSParameters* document);
    // 64 new classes with the default settings, named "Class of service n",
    // the two manager classes after their mailboxes (read-only, in blue).
    void MakeDefaults();

private:
    std::unique_ptr<CCOSParameters> m_set;
};

}  // namespace settingspages
