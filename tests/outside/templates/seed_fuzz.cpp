// Writes a small valid serialised tree into the fuzz corpus folder given as the
// argument, so the fuzzer starts from inputs that get past the header.
#include <string>

#include "outside/templates/templates.h"
#include "tests/outside/templates/tree_helpers.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    CParametersTree tree;
    CParametersNode* root = tree.InsertItem(MakeNode(1, "Root", 0x20, 0, CVariant(), 0));
    CParametersNode* n = tree.InsertItem(MakeNode(2, "Number", 1, 0, CVariant(5), CVariant::VT_I4), root);
    n->GetParameterDescriptor()->InsertEnum(CVariant("Off"));
    n->GetParameterDescriptor()->GetUserStream(true)->WriteString("pw");
    tree.InsertItem(MakeNode(3, "Date", 0x200, 8, CVariant::Date(45000.25), CVariant::VT_DATE), root);
    CMemoryStream ms(true);
    if (!tree.Save(ms.GetStream())) return 1;
    return ms.SaveToFile(std::string(argv[1]) + "/seed-tree.bin") ? 0 : 1;
}
