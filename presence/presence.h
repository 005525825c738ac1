// The backup presence reporter: records in the per-user registry whether the
// unattended backup program runs ("IsGantrel") or, started with the single
// argument CheckVista, whether the per-user data layout is in force
// ("IsWinVista"). Its exit code is the presence answer in both modes.
#pragma once

#include <string>
#include <vector>

namespace gantrel {

// The unattended backup program holds this named mutex (platform::NamedMutex)
// for as long as it runs: its single-instance lock.
inline constexpr const char* kBackupInstanceName = "QM-ESQ 2.0 Quenbrook";

// The key that receives the values; it is never created here.
inline constexpr const char* kPresenceKey = "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)";
inline constexpr const char* kValueIsGantrel = "IsGantrel";
inline constexpr const char* kValueIsWinVista = "IsWinVista";

enum class Mode { Presence, CheckVista };

// CheckVista only for exactly one argument spelt "CheckVista" (case counts).
Mode ModeFromArguments(const std::vector<std::string>& args);

// True while another process (or another open of the lock in this one) holds
// the backup program's single-instance lock. The lock file is only looked at,
// never created.
bool BackupProgramRuns();

// The whole run: looks for the backup program, writes the mode's value when
// the key exists and can be written, and returns the exit code (1 when the
// backup program runs, else 0).
int Run(const std::vector<std::string>& args);

}  // namespace gantrel
