// Shared pieces of the document's unit operations: the common frame of a
// work item under a progress window, the translated failure texts and the
// core's engines.
#pragma once

#include "core/foundation/vmobject.h"
#include "core/transport/transportengine.h"

#include <optional>
#include <string>

class CUtilityEngine;
class CSystemTraceEngine;
class CMultimediaEncoderDecoder;

namespace radurad {

class CRaduradDoc;
class CDocOperationScope;

namespace workitem {

std::string T(const char* key);
// Throws the core's user exception with the translated text of key.
[[noreturn]] void Throw(const char* key);
// Throws the core's user exception without a text: the item ends, nothing is shown.
[[noreturn]] void ThrowSilently();

// The core's engines; empty when the core has none.
SPtr<CUtilityEngine> Utility(CRaduradDoc& doc);
SPtr<CSystemTraceEngine> TraceEngine(CRaduradDoc& doc);
SPtr<CMultimediaEncoderDecoder> Multimedia(CRaduradDoc& doc);
// The utility engine, or the item ends silently.
SPtr<CUtilityEngine> RequireUtility(CRaduradDoc& doc);

// Asks the user whether the unit's lines may go off line (OK, Cancel); true for OK.
bool ConfirmLinesOffline(CRaduradDoc& doc);

// Ends a work item that the user cancelled: the document's worker shows
// nothing for it (the item's window ends as cancelled).
struct Cancelled {};

// While it lives, the user's Cancel in the item's progress window (its
// button, which shows meanwhile, Escape or the window's close) ends every
// wait of this thread for the unit within a moment, however the engines
// reach the unit. Made once the window is up (after WaitForWindow); with no
// window open it does nothing.
class UserCancel {
public:
    explicit UserCancel(bool fullWindow);
    ~UserCancel();
    UserCancel(const UserCancel&) = delete;
    UserCancel& operator=(const UserCancel&) = delete;

    // The user has asked to cancel.
    bool Requested() const;
    // Ends the item: with Cancelled when the user cancelled (the window then
    // ends as cancelled, nothing is shown), else with the text of key.
    [[noreturn]] void Fail(const char* key) const;

private:
    bool m_full;
    bool m_window;
    std::optional<CTransportEngine::WaitCancelScope> m_scope;
};

}  // namespace workitem
}  // namespace radurad
