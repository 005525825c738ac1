// A line for every command the simulated unit receives and every answer it
// sends: the code and the words after it (a table command's table, key and
// size). Data packets are never written, so no login code or password is.
// For the program's --print-commands; empty turns it off. The function is
// called on the connection's thread.
#pragma once

#include <functional>
#include <string>

namespace unitsim {

using CommandLog = std::function<void(const std::string& line)>;
void SetCommandLog(CommandLog log);

}  // namespace unitsim
