// The console program's own set-up around the application object: the
// services and hooks that tie the shell, the document and the editor areas
// together. main() calls it, and so do tests that run the whole console in
// their own process.
#pragma once

#include <string>
#include <vector>

namespace radurad {

// Before the application starts: the dialog skin, the re-translation steps,
// the value checks' document host, the document hooks, the PBX selection
// runner and the tab pages of the editor areas. Safe to call again (tests):
// what is process-wide is installed once, the switches are taken again.
void InstallProgramServices(const std::vector<std::string>& args);
// Once the application has started (the language is known); reportKinds
// false leaves the report kinds unregistered (tests with kinds of their own).
void StartProgramServices(bool reportKinds = true);
// After the application has ended.
void RemoveProgramServices();

}  // namespace radurad
