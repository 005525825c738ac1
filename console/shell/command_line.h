// The console's command line: its own switches (SFCC, FMBX, NPSS, BATCH,
// CONNECT, LVL0, LVL1, VER10) beside the usual ones of a document program
// (a file to open, print and registration switches).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radurad {

// What the program does with its document at start.
enum class ShellCommand {
    FileNew,        // a new document (no file on the command line)
    FileOpen,       // open the file named on the command line
    FilePrint,      // /p file
    FilePrintTo,    // /pt file printer driver port
    FileDde,        // /dde
    AppRegister,    // /Register, /Regserver
    AppUnregister,  // /Unregister, /Unregserver
    FileNothing,    // set by the batch restore
};

// Base parser with the meanings every document program gives its parameters.
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;

    // One parameter: `isSwitch` when it began with '/' or '-' (already removed
    // from `param`), `last` for the final parameter.
    virtual void ParseParam(const std::string& param, bool isSwitch, bool last);

    ShellCommand shellCommand = ShellCommand::FileNew;
    std::string fileName;
    std::string printerName, driverName, portName;
    bool runEmbedded = false;
    bool runAutomated = false;
    bool showSplash = true;
};

// True when the argument is a switch: "-word", or "/word" where word holds
// only letters and digits ("/home/x.bkp" is a file).
bool IsSwitchArgument(const std::string& arg);

// Feeds each argument (without the program name) to info.ParseParam.
void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args);

class CRaduradCommandLineInfo : public CCommandLineInfo {
public:
    enum Mode : int32_t { kModeNone = 0, kModeBatch = 1, kModeConnect = 2 };

    void ParseParam(const std::string& param, bool isSwitch, bool last) override;

    int32_t sfcc = 0;
    int32_t fmbx = 0;
    int32_t npss = 0;
    int32_t mode = kModeNone;  // the later of BATCH and CONNECT wins
    int32_t level = -1;        // LVL0, LVL1: accepted, no effect
    int32_t ver10 = -1;        // VER10: accepted, no effect
};

}  // namespace radurad
