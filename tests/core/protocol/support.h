#pragma once
// Helpers shared by the protocol tests.

#include "core/protocol/packet.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace cptest {

using Bytes = std::vector<uint8_t>;

// Little-endian bytes of the words.
Bytes Words(std::initializer_list<uint32_t> words);
// Concatenation.
Bytes Join(std::initializer_list<Bytes> parts);
// The whole packet (header and payload) held by a packet object.
Bytes PacketBytes(const CDataPacket& packet);
// The payload bytes of a packet object.
Bytes PayloadBytes(const CDataPacket& packet);
std::string Hex(const Bytes& bytes);

}  // namespace cptest
