// The desktop's secret store: the Secret Service (org.freedesktop.secrets on
// the session bus, kept by GNOME Keyring, KWallet and others), reached through
// libsecret. Secrets kept there are encrypted at rest and stay out of the
// user's files and their backups.
//
// Each call is synchronous and may wait for the desktop to unlock its store
// (a prompt the user answers). Where no Secret Service runs (no session bus,
// or nobody owns the name) the calls say kNoService quickly.
#pragma once

#include <string>

namespace platform::secrets {

enum class Result {
    Ok,
    NotFound,   // Lookup: no secret kept under the key
    NoService,  // no Secret Service answered; `error` says why
    Failed,     // the service refused (a locked store the user did not open, ...)
};

// key names one secret of this suite (e.g. "ReportMail"); label is what the
// desktop's keyring shows for it.
Result Store(const std::string& key, const std::string& label, const std::string& secret, std::string* error = nullptr);
Result Lookup(const std::string& key, std::string& secret, std::string* error = nullptr);
// Removing a secret that is not kept is Ok.
Result Remove(const std::string& key, std::string* error = nullptr);

// Drops the connection to the service, so that the next call looks for one
// again (after the session's service started or ended).
void Disconnect();

}  // namespace platform::secrets
