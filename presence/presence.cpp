#include "presence/presence.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace gantrel {

Mode ModeFromArguments(const std::vector<std::string>& args) {
    return args.size() == 1 && args[0] == "CheckVista" ? Mode::CheckVista : Mode::Presence;
}

bool BackupProgramRuns() {
    const std::string path =
        platform::joinPath(platform::runtimeDir(), platform::NamedMutex::sanitizeName(kBackupInstanceName) + ".lock");
    const int fd = platform::openReplaceable(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return false;  // never locked since the runtime folder was made
    int rc;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool held = rc != 0 && errno == EWOULDBLOCK;
    // Our shared lock, if we got it, goes with the descriptor.
    ::close(fd);
    return held;
}

int Run(const std::vector<std::string>& args) {
    const Mode mode = ModeFromArguments(args);
    const uint32_t found = BackupProgramRuns() ? 1 : 0;
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kPresenceKey, key, false) == platform::RegResult::Ok) {
        // A failed write changes nothing: the exit code still carries the answer.
        if (mode == Mode::CheckVista)
            (void)key.setDword(kValueIsWinVista, platform::isPerUserDataLayout() ? 1 : 0);
        else
            (void)key.setDword(kValueIsGantrel, found);
    }
    return static_cast<int>(found);
}

}  // namespace gantrel
