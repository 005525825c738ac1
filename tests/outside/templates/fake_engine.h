// A multilanguage engine stand-in for the tree tests: texts by number, by
// enumeration number and by id name from maps the test fills.
#pragma once

#include <map>
#include <string>

#include "outside/mlengine/mlengine.h"

// Answers text lookups from three maps that the test fills: by text number, by enumeration number
// and by id name. Every lookup ends in Find, which gives 0 and copies the text, or gives 3 and
// leaves the output alone. GetTextById, GetText and GetItemText share byId, and the last two
// ignore their first argument, so one entry serves all three. The remaining methods return fixed
// results and keep no state apart from the reference count.
class FakeEngine : public IQMORVMultilanguageEngine {
public:
    std::map<int32_t, std::string> texts;      // text ids
    std::map<int32_t, std::string> enumTexts;  // enumeration ids
    std::map<std::string, std::string> byId;   // id names

    uint32_t AddRef() override { return ++refs; }
    // Only counts down and never deletes, so the object may live on the stack. The count starts at
    // 1, so balanced AddRef and Release calls bring it back to 1.
    uint32_t Release() override { return --refs; }  // owned by the test
    int32_t RegisterTextId(int32_t, const std::string&) override { return 0; }
    int32_t Initialize(int32_t, int32_t) override { return 0; }
    int32_t OpenLanguageFile(const std::string&) override { return 0; }
    int32_t CloseLanguageFile() override { return 0; }
    int32_t Uninitialize() override { return 0; }
    int32_t GetTextById(const std::string& id, std::string& out) override { return Find(byId, id, out); }
    int32_t GetLocaleName(std::string& out) override {
        out = "C";
        return 0;
    }
    int32_t GetText(const std::string&, const std::string& key, std::string& out) override {
        return Find(byId, key, out);
    }
    int32_t RegisterEnumId(int32_t, const std::string&) override { return 0; }
    int32_t GetTextByNumber(int32_t n, std::string& out) override { return Find(texts, n, out); }
    // Reports 6 from the first call and writes neither output, so a caller must check the result
    // before using them.
    int32_t GetFirstEntry(const std::string&, std::string&, std::string&) override { return 6; }
    int32_t GetNextEntry(std::string&, std::string&) override { return 6; }
    int32_t RegisterControlId(const std::string&, int32_t) override { return 0; }
    int32_t GetControlId(const std::string&, int32_t&) override { return 4; }
    int32_t CompileLanguageFile(const std::string&, const std::string&) override { return 0; }
    int32_t GetItemText(const std::string&, const std::string& key, std::string& out) override {
        return Find(byId, key, out);
    }
    int32_t GetPrimaryLanguage(int32_t& id) override {
        id = 9;
        return 0;
    }
    int32_t GetSubLanguage(int32_t& id) override {
        id = 1;
        return 0;
    }
    int32_t GetEnumTextByNumber(int32_t n, std::string& out) override { return Find(enumTexts, n, out); }
    int32_t GetLastErrorText(std::string& out) override {
        out.clear();
        return 0;
    }

    uint32_t refs = 1;

private:
    // An entry with an empty text still counts as found. With texts {5: "Five"}, key 5 gives 0 and
    // "Five", while key 6 gives 3.
    template <typename M, typename K>
    static int32_t Find(const M& map, const K& key, std::string& out) {
        auto it = map.find(key);
        if (it == map.end()) return 3;
        out = it->second;
        return 0;
    }
};
