// Shared pieces of the document's unit operations: the common frame of a
// work item under a progress window, the translated failure texts and the
// core's engines.
#pragma once

#include "core/foundation/vmobject.h"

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

}  // namespace workitem
}  // namespace radurad
