// The command console's log: the folder the user chose once (kept in the
// settings), and one new text file per console run named by its start time.
#pragma once

#include <ctime>
#include <string>

namespace radurad::trace {

// The default log folder: "Log" in the data folder (created when missing).
std::string DefaultCommandLogFolder();
// The stored log folder ("Settings\Command" / "LogPath"), the default when none.
std::string StoredCommandLogFolder();
void StoreCommandLogFolder(const std::string& folder);

// "ORV-CmdLn-Log-%Y-%B-%d-%H.%M.%S.txt" of the time, English month names.
std::string CommandLogFileName(const std::tm& start);

// Writes the text as a new file (never over an existing one), line ends as
// CR LF. Empty on success, else the warning text to show (the key's text,
// the file name and the system's reason).
std::string WriteCommandLog(const std::string& folder, const std::tm& start, const std::string& text);

}  // namespace radurad::trace
