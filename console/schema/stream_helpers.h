// The compact stream form of the console's parameter sets: 16-bit values and
// texts (a 32-bit byte count, then the bytes without terminator) in a memory
// stream, little-endian, no markers. Every operation returns the stream so calls
// chain; a short transfer throws the int -1. Also the date values that tree
// builders use as defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "outside/templates/memstream.h"
#include "outside/templates/variant.h"

namespace schema {

CMemoryStream& WriteShort(CMemoryStream& stream, const int16_t* value);
CMemoryStream& ReadShort(CMemoryStream& stream, int16_t* value);
CMemoryStream& WriteStdString(CMemoryStream& stream, const std::string& text);
CMemoryStream& WriteCharString(CMemoryStream& stream, const char* text);
// On a throw the string keeps its old content.
CMemoryStream& ReadStdString(CMemoryStream& stream, std::string& text);
// Reads a text into a fixed field of `size` bytes (terminator included). A text
// that does not fit the field is refused with the int -1 and the field is left
// as it was: a stream read from a file never writes past the field.
CMemoryStream& ReadCharString(CMemoryStream& stream, char* buffer, size_t size);
template <size_t N>
CMemoryStream& ReadCharString(CMemoryStream& stream, char (&buffer)[N]) {
    return ReadCharString(stream, buffer, N);
}

// A date value from a text: "HH:MM" or "HH:MM:SS" (a time of day on day 0),
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]", read in the C locale. Null takes the
// current date and time (UTC). False (result empty) for a text that is none of
// these.
bool MakeDateVariant(CVariant& result, const char* text);
// The PC's current date and time in UTC as a date value.
CVariant GetCurrentDateVariant();

}  // namespace schema
