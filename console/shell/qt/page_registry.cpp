/*
 * Two maps from page id to maker, one for tabs and one for wizards, share g_lock. Lookups return a
 * copy, so the caller runs the maker after the lock is released. An unknown id gives an empty
 * function, which must be tested before it is called.
 */
#include "console/shell/qt/page_registry.h"

#include <map>
#include <mutex>

namespace radurad {

namespace {

std::mutex g_lock;

std::map<int32_t, TabPageMaker>& Makers() {
    static std::map<int32_t, TabPageMaker> makers;
    return makers;
}

std::map<int32_t, TabPageMaker>& WizardMakers() {
    static std::map<int32_t, TabPageMaker> makers;
    return makers;
}

}  // namespace

void RegisterTabPage(int32_t id, TabPageMaker maker) {
    std::lock_guard<std::mutex> hold(g_lock);
    Makers()[id] = std::move(maker);
}

TabPageMaker FindTabPageMaker(int32_t id) {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Makers().find(id);
    return it == Makers().end() ? TabPageMaker() : it->second;
}

void ClearTabPageMakers() {
    std::lock_guard<std::mutex> hold(g_lock);
    Makers().clear();
    WizardMakers().clear();
}

void RegisterWizardTabPage(int32_t id, TabPageMaker maker) {
    std::lock_guard<std::mutex> hold(g_lock);
    WizardMakers()[id] = std::move(maker);
}

TabPageMaker FindWizardTabPageMaker(int32_t id) {
    {
        // The inner scope frees g_lock before the fallback, because FindTabPageMaker takes it
        // again and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = WizardMakers().find(id);
        if (it != WizardMakers().end()) return it->second;
    }
    return FindTabPageMaker(id);
}

}  // namespace radurad
