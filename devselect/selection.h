// The device-selection program's logic, without windows: its command-line
// switches, the remembered choice, the running-console check and the start of
// the console build of the chosen model from its model folder
// ("QMORV200/radurad" or "QMORV50/radurad": beside the program in a build
// folder, in lib/vpadmin in an installation), with an argument vector.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace varnholt {

// The switches handed on to the console; nothing else is done with them.
struct Switches {
    bool sfcc = false;
    bool fmbx = false;
    bool csnm = false;
};

// "/WORD" or "-WORD" with WORD one of SFCC, FMBX, CSNM in any letter case;
// anything else is ignored.
Switches ParseSwitches(const std::vector<std::string>& args);
// "/SFCC", "/CSNM", "/FMBX" in this order, each when set.
std::vector<std::string> ConsoleArguments(const Switches& switches);

enum DeviceType : int { kDevice200 = 0, kDevice50 = 1, kNoDevice = -1 };

// The console program of a model below the program folder; empty for no model.
std::string ConsolePath(const std::string& programFolder, int deviceType);

// The remembered choice: "DeviceType" in the program's "Settings" section
// (key "Software\Quorvella\QM-ORV Tarnwick (MULTI)\varnholt\Settings");
// 0 when missing. Values other than 0 and 1 stand for no choice.
inline constexpr const char* kSettingsKey = "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\varnholt\\Settings";
inline constexpr const char* kDeviceTypeValue = "DeviceType";
int ReadDeviceType();
void WriteDeviceType(int deviceType);

// What the dialog needs of the world; tests replace it.
struct Environment {
    // True when a console runs; it has then been told that it was wanted.
    std::function<bool()> consoleRunning;
    // Starts the program with the arguments (never through a shell).
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> start;
    // How long the dialog stays while a console runs.
    int closeAfterMs = 10000;
};
// A running console is found through the shared library and sent the
// "show" request; the console is started with platform::startProcess.
Environment SystemEnvironment();

class SelectionLogic {
public:
    SelectionLogic(std::string programFolder, Switches switches, Environment env);

    // At the dialog's start: the remembered choice and the console check.
    void Start();

    int deviceType() const { return m_deviceType; }
    // The option shown checked: the remembered choice when it names a model.
    int checkedOption() const {
        return m_deviceType == kDevice200 || m_deviceType == kDevice50 ? m_deviceType : kNoDevice;
    }
    bool consoleRunning() const { return m_consoleRunning; }

    enum class OkResult {
        Ignored,        // a console runs: OK does nothing
        NothingChosen,  // no model chosen: nothing is stored or started
        Started,        // the console started; the dialog closes
        StartFailed,    // stored, but the console did not start; the dialog stays
    };
    OkResult Ok(int chosen);

    // The console command of the last OK (for the failure message and tests).
    const std::string& lastProgram() const { return m_lastProgram; }
    int closeAfterMs() const { return m_env.closeAfterMs; }

private:
    std::string m_programFolder;
    Switches m_switches;
    Environment m_env;
    int m_deviceType = kDevice200;
    bool m_consoleRunning = false;
    std::string m_lastProgram;
};

}  // namespace varnholt
