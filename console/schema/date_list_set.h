// The document's date-list set: dated parameter trees. Nothing fills it; it is
// kept so the document's parameter sets are complete, and streams only its
// version.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outside/templates/paramset.h"
#include "outside/templates/paramtree.h"

struct CDateListEntry {
    CParametersTree tree;
    std::vector<double> dates;  // automation dates
    std::string name;
};

class CDateListSet : public CParameterSet {
public:
    CDateListSet() = default;
    ~CDateListSet() override { Clear(); }
    void Clear() override;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    CDateListEntry* Add(std::unique_ptr<CDateListEntry> entry);

private:
    std::vector<std::unique_ptr<CDateListEntry>> m_entries;
};
