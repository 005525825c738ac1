/*
 * Turns the chosen model into a console start and remembers the choice in the user's registry
 * settings. SelectionLogic reaches the running console and the process start only through the
 * functions in Environment, so both can be replaced. Start() has to come before Ok(), because it
 * alone sets the running flag that Ok() tests first.
 */
#include "devselect/selection.h"

#include "outside/shared/shared.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace varnholt {

namespace {

std::string upper(std::string s) {
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

}  // namespace

Switches ParseSwitches(const std::vector<std::string>& args) {
    Switches s;
    for (const std::string& arg : args) {
        // The length test comes first, so arg[0] is not read from an empty argument, and a lone
        // "/" is dropped too. "-sfcc" passes and becomes "SFCC"; "--SFCC" becomes "-SFCC" and
        // matches nothing.
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) continue;
        const std::string word = upper(arg.substr(1));
        if (word == "SFCC")
            s.sfcc = true;
        else if (word == "FMBX")
            s.fmbx = true;
        else if (word == "CSNM")
            s.csnm = true;
    }
    return s;
}

std::vector<std::string> ConsoleArguments(const Switches& s) {
    std::vector<std::string> args;
    if (s.sfcc) args.push_back("/SFCC");
    if (s.csnm) args.push_back("/CSNM");
    if (s.fmbx) args.push_back("/FMBX");
    return args;
}

std::string ConsolePath(const std::string& programFolder, int deviceType) {
    switch (deviceType) {
        case kDevice200:
            return platform::joinPath(programFolder, "QMORV200/radurad");
        case kDevice50:
            return platform::joinPath(programFolder, "QMORV50/radurad");
        default:
            return {};
    }
}

int ReadDeviceType() {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kSettingsKey, key) != platform::RegResult::Ok)
        return kDevice200;
    // The registry holds an unsigned 32-bit value; the cast restores the sign, so 0xFFFFFFFF reads
    // as -1, which is kNoDevice.
    return static_cast<int>(static_cast<int32_t>(key.getDwordOr(kDeviceTypeValue, 0)));
}

void WriteDeviceType(int deviceType) {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kSettingsKey, key, true) == platform::RegResult::Ok)
        key.setDword(kDeviceTypeValue, static_cast<uint32_t>(static_cast<int32_t>(deviceType)));
}

Environment SystemEnvironment() {
    Environment env;
    // Not a pure query: each call that finds a console also posts a message to it.
    env.consoleRunning = [] {
        const auto frame = shared::GetRaduradMainFrame();
        if (!frame) return false;
        shared::PostQIMessage(*frame);
        return true;
    };
    env.start = [](const std::string& program, const std::vector<std::string>& args) {
        // Only an executable file is started: a missing model folder is a failure.
        if (::access(program.c_str(), X_OK) != 0) return false;
        return platform::startProcess(program, args);
    };
    return env;
}

SelectionLogic::SelectionLogic(std::string programFolder, Switches switches, Environment env)
    : m_programFolder(std::move(programFolder)), m_switches(switches), m_env(std::move(env)) {}

void SelectionLogic::Start() {
    m_deviceType = ReadDeviceType();
    // Asked once and kept, since asking again would message the console again. An unset function
    // counts as no console running.
    m_consoleRunning = m_env.consoleRunning && m_env.consoleRunning();
}

// Choosing 1 stores 1 and starts QMORV50/radurad below the program folder. The early returns leave
// the stored choice and m_lastProgram untouched; an unset start function gives StartFailed.
SelectionLogic::OkResult SelectionLogic::Ok(int chosen) {
    if (m_consoleRunning) return OkResult::Ignored;
    if (chosen != kDevice200 && chosen != kDevice50) return OkResult::NothingChosen;
    m_deviceType = chosen;
    // Stored before the start, whatever its outcome.
    WriteDeviceType(chosen);
    m_lastProgram = ConsolePath(m_programFolder, chosen);
    const bool started = m_env.start && m_env.start(m_lastProgram, ConsoleArguments(m_switches));
    return started ? OkResult::Started : OkResult::StartFailed;
}

}  // namespace varnholt
