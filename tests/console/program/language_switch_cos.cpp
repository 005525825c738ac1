// The classes of service of the document, for the language switch test. The
// class-of-service header declares a namespace `cos` that clashes with the C
// library's: this source includes no Qt and no <cmath>.
#include "console/tables/cos_parameters.h"

#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"

#include <vector>

namespace langtest {

std::vector<CParametersTree*> ClassOfServiceTrees(radurad::CRaduradDoc& doc) {
    std::vector<CParametersTree*> trees;
    CCOSParameters& set = doc.Groups().ClassesOfService();
    for (int i = 0; i < set.GetCount(); ++i) trees.push_back(set.GetTree(i));
    return trees;
}

int ManagerClass(bool systemManager) {
    return systemManager ? costable::kSystemManagerClass : costable::kMessageManagerClass;
}

}  // namespace langtest
