/*
 * Turns the argument list into the fields the start-up reads. ParseCommandLine classifies each
 * argument, strips the switch character and calls the virtual ParseParam; the derived parser tries
 * its own switches first and leaves the rest to the base. Arguments are handled from left to
 * right, so a later switch can overwrite what an earlier one set.
 */
#include "console/shell/command_line.h"

#include <cctype>
#include <strings.h>

namespace radurad {

namespace {

bool equalsNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

void CCommandLineInfo::ParseParam(const std::string& param, bool isSwitch, bool last) {
    (void)last;
    if (isSwitch) {
        if (equalsNoCase(param, "pt")) {
            shellCommand = ShellCommand::FilePrintTo;
        } else if (equalsNoCase(param, "p")) {
            shellCommand = ShellCommand::FilePrint;
        } else if (equalsNoCase(param, "Register") || equalsNoCase(param, "Regserver")) {
            shellCommand = ShellCommand::AppRegister;
        } else if (equalsNoCase(param, "Unregister") || equalsNoCase(param, "Unregserver")) {
            shellCommand = ShellCommand::AppUnregister;
        } else if (equalsNoCase(param, "dde")) {
            shellCommand = ShellCommand::FileDde;
        } else if (equalsNoCase(param, "Embedding")) {
            runEmbedded = true;
            showSplash = false;
        } else if (equalsNoCase(param, "Automation")) {
            runAutomated = true;
            showSplash = false;
        }
        // Any other switch is nobody's and is ignored.
        return;
    }
    // A plain parameter: the document to open, or the printer arguments of /pt.
    if (fileName.empty()) {
        fileName = param;
        // Only the default command becomes FileOpen, so a print command given before the file name
        // survives: "/p a.bkp" stays FilePrint.
        if (shellCommand == ShellCommand::FileNew) shellCommand = ShellCommand::FileOpen;
    } else if (shellCommand == ShellCommand::FilePrintTo) {
        // The slots fill in order: "/pt a.bkp P D L" gives printer P, driver D and port L, and a
        // further parameter is dropped.
        if (printerName.empty())
            printerName = param;
        else if (driverName.empty())
            driverName = param;
        else if (portName.empty())
            portName = param;
    }
}

bool IsSwitchArgument(const std::string& a) {
    // A lone "-" or "/" is a plain parameter, and an empty argument returns before a[0] is looked
    // at.
    if (a.size() < 2) return false;
    if (a[0] == '-') return true;
    if (a[0] != '/') return false;
    // On this system "/" also starts an absolute path: only a slash followed by
    // a plain word (letters and digits) is a switch.
    for (size_t i = 1; i < a.size(); ++i) {
        // isalnum is undefined for negative values other than EOF, which a plain char above 127
        // can be; hence the cast.
        const unsigned char c = static_cast<unsigned char>(a[i]);
        if (!std::isalnum(c)) return false;
    }
    return true;
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool isSwitch = IsSwitchArgument(a);
        // Only one character is removed: "-npss" arrives as "npss", while "--npss" arrives as
        // "-npss" and matches no switch.
        info.ParseParam(isSwitch ? a.substr(1) : a, isSwitch, i + 1 == args.size());
    }
}

void CRaduradCommandLineInfo::ParseParam(const std::string& param, bool isSwitch, bool last) {
    if (isSwitch) {
        // Each row pairs a switch with a member pointer and the value to store, so one loop can
        // set different fields. A new int32_t option needs only a field and a row.
        struct Own {
            const char* name;
            int32_t CRaduradCommandLineInfo::*field;
            int32_t value;
        };
        static const Own kOwn[] = {
            {"SFCC", &CRaduradCommandLineInfo::sfcc, 1},
            {"FMBX", &CRaduradCommandLineInfo::fmbx, 1},
            {"NPSS", &CRaduradCommandLineInfo::npss, 1},
            {"BATCH", &CRaduradCommandLineInfo::mode, kModeBatch},
            {"CONNECT", &CRaduradCommandLineInfo::mode, kModeConnect},
            {"LVL0", &CRaduradCommandLineInfo::level, 0},
            {"LVL1", &CRaduradCommandLineInfo::level, 1},
            {"VER10", &CRaduradCommandLineInfo::ver10, 1},
        };
        for (const Own& o : kOwn) {
            if (equalsNoCase(param, o.name)) {
                this->*o.field = o.value;
                // A match ends here and never reaches the base parser; unmatched switches and all
                // plain parameters do.
                return;
            }
        }
    }
    CCommandLineInfo::ParseParam(param, isSwitch, last);
}

}  // namespace radurad
