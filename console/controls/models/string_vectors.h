// A list of strings through a memory stream: a 32-bit count, then each string as
// a 32-bit length and its bytes. The strings are the first strings of a string-pair
// list (the second ones stay empty when read).
#pragma once

#include "console/common/helpers.h"
#include "outside/templates/memstream.h"

namespace controls {

// Both throw the int -1 on a short transfer, as the stream's typed operations do.
// Reading replaces the list; a count larger than the stream can hold is refused
// before anything is read.
CMemoryStream& ReadStringVector(CMemoryStream& stream, radurad::CStringPairList& list);
CMemoryStream& WriteStringVector(CMemoryStream& stream, const radurad::CStringPairList& list);

}  // namespace controls
