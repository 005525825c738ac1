// After a language change the parameter trees of the open document take
// their node names and enumeration texts again from the new language file.
#pragma once

#include <functional>

namespace radurad {

class CRaduradDoc;

// Re-translates every tree the document holds, in this order: the mailbox
// model (the trees copied into every mailbox decoded later, and the
// mailboxes held now), the classes of service, the system security, the
// steps of other areas (the service groups), the service settings with their
// routing entries and holidays, the system parameter trees and the hardware
// settings; the prompt-language lists are rebuilt keeping their entries.
// Then the steps that other owners of translated trees added. A tree that
// lacks a node ends the document's part; what is done stays done. Without a
// document nothing happens.
void RetranslateDocument(CRaduradDoc* doc);

// Owners of translated trees outside the document (the mailbox templates,
// the pages' own models) add their re-translation once; the steps run in
// the order they were added, on the user-interface thread.
void AddRetranslationStep(std::function<void()> step);

// Owners of trees the document holds for another area (the port and trunk
// service groups) add their re-translation of the document once; these run
// after the classes of service and the security, before the service
// settings. A step that answers false ends the document's re-translation.
void AddDocumentRetranslationStep(std::function<bool(CRaduradDoc&)> step);

}  // namespace radurad
