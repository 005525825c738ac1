// The document's side of the link to the unit that is not a unit operation
// of its own: the unit model the console remembers for the codec, and the
// closing of the tool windows after the link was lost.
#pragma once

#include "platform/messages.h"

#include <cstdint>
#include <string>

namespace radurad {

class CRaduradDoc;

// The unit model of the values file ("PBXDefaults/ORVValues.esq" in the data
// folder, seven little-endian 32-bit slots, slot 6): 0 when the file is
// missing or too short.
int32_t RememberedUnitModel();
// Hands the remembered unit model to the codec before a table is decoded.
void SelectCodecUnitModel();

class CLinkOperations {
public:
    explicit CLinkOperations(CRaduradDoc& doc) : m_doc(doc) {}

    // After a lost link: every tool window and dialog of the user-interface
    // thread is closed (the program's closer does that and waits until they
    // are gone), then message 1037 goes to the main window, which replaces
    // the document by a new off-line one. Without a closer 1037 goes at once.
    void CloseToolWindows();

    // Connects the document with the saved connection settings (the
    // connection wizard's place until it comes): the window hears the
    // progress codes of message 6024; code 2 at once when nothing is saved.
    void ConnectWithSavedSettings(platform::MessageTarget* window);

private:
    CRaduradDoc& m_doc;
};

}  // namespace radurad
