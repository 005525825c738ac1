// After a language change the parameter trees of the open document take
// their node names and enumeration texts again from the new language file.
#pragma once

#include <functional>

namespace radurad {

class CRaduradDoc;

// Re-translates every tree the document holds: the system parameter trees
// (main tree, translation tables, port extensions, the ten language trees
// and the 64 trunk-group trees), the system security and the hardware
// settings, then the steps that other owners of translated trees added.
// Without a document nothing happens.
void RetranslateDocument(CRaduradDoc* doc);

// Owners of translated trees outside the document (the mailbox templates,
// the pages' own models) add their re-translation once; the steps run in
// the order they were added, on the user-interface thread.
void AddRetranslationStep(std::function<void()> step);

}  // namespace radurad
