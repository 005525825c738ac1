#pragma once
// Result codes returned by the packet, queue and command classes.

namespace vmproto {
inline constexpr long kResultOk = 0;
inline constexpr long kResultNoMemory = 1;
inline constexpr long kResultRefused = 5;   // a field value or an answer the class does not accept
inline constexpr long kResultShutdown = 7;  // a wait ended by extra event 1 (the client's shutdown event)
inline constexpr long kResultTimeout = 8;
inline constexpr long kResultDisconnected = 12;  // a wait ended by extra event 2 (the disconnect event)
inline constexpr long kResultUnknownReply = 13;  // a received code that no command class knows
inline constexpr long kResultException = 14;
inline constexpr long kResultBadTableId = 18;
}  // namespace vmproto
