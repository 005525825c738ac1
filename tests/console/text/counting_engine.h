// An engine that forwards to the real one, counts calls and can be told to fail.
#pragma once

#include <string>

#include "outside/mlengine/mlengine.h"

namespace text_test {

// Wraps the real engine and passes the calls on, so tests work with real texts. Initialising,
// opening and compiling can each be given a fixed result. A non-zero one is returned in place of
// the real call, which is then not made, so the wrapped engine stays as it was.
class CountingEngine : public IQMORVMultilanguageEngine {
public:
    // The wrapped engine is created together with this one, and the reference obtained here is
    // given back in the destructor.
    CountingEngine() : m_inner(CreateMultilanguageEngine()) {}

    // Attempts are counted and not successes: the counter goes up before the result is chosen, so
    // a compile that is made to fail counts too. The same holds for opens.
    int compiles = 0;
    int opens = 0;
    // Zero means that the real Initialize runs and its result is returned.
    int initializeResult = 0;
    int compileResult = 0;  // used instead of the real result when non-zero
    int openResult = 0;
    // One sum for text, enum and control ids; they are not told apart.
    int registrations = 0;

    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        // The new count is kept in a local, because m_refs no longer exists once the object has
        // deleted itself.
        const uint32_t n = --m_refs;
        if (n == 0) delete this;
        return n;
    }
    int32_t RegisterTextId(int32_t n, const std::string& s) override {
        ++registrations;
        return m_inner->RegisterTextId(n, s);
    }
    int32_t Initialize(int32_t a, int32_t b) override {
        return initializeResult ? initializeResult : m_inner->Initialize(a, b);
    }
    int32_t OpenLanguageFile(const std::string& p) override {
        ++opens;
        return openResult ? openResult : m_inner->OpenLanguageFile(p);
    }
    int32_t CloseLanguageFile() override { return m_inner->CloseLanguageFile(); }
    int32_t Uninitialize() override { return m_inner->Uninitialize(); }
    int32_t GetTextById(const std::string& id, std::string& out) override { return m_inner->GetTextById(id, out); }
    int32_t GetLocaleName(std::string& out) override { return m_inner->GetLocaleName(out); }
    int32_t GetText(const std::string& s, const std::string& k, std::string& out) override {
        return m_inner->GetText(s, k, out);
    }
    int32_t RegisterEnumId(int32_t n, const std::string& s) override {
        ++registrations;
        return m_inner->RegisterEnumId(n, s);
    }
    int32_t GetTextByNumber(int32_t n, std::string& out) override { return m_inner->GetTextByNumber(n, out); }
    int32_t GetFirstEntry(const std::string& s, std::string& k, std::string& v) override {
        return m_inner->GetFirstEntry(s, k, v);
    }
    int32_t GetNextEntry(std::string& k, std::string& v) override { return m_inner->GetNextEntry(k, v); }
    int32_t RegisterControlId(const std::string& s, int32_t id) override {
        ++registrations;
        return m_inner->RegisterControlId(s, id);
    }
    int32_t GetControlId(const std::string& s, int32_t& id) override { return m_inner->GetControlId(s, id); }
    int32_t CompileLanguageFile(const std::string& src, const std::string& dst) override {
        ++compiles;
        // Noted before the result is chosen, so the source path is known even when the compile is
        // made to fail.
        lastCompileSource = src;
        return compileResult ? compileResult : m_inner->CompileLanguageFile(src, dst);
    }
    int32_t GetItemText(const std::string& s, const std::string& k, std::string& out) override {
        return m_inner->GetItemText(s, k, out);
    }
    int32_t GetPrimaryLanguage(int32_t& id) override { return m_inner->GetPrimaryLanguage(id); }
    int32_t GetSubLanguage(int32_t& id) override { return m_inner->GetSubLanguage(id); }
    int32_t GetEnumTextByNumber(int32_t n, std::string& out) override { return m_inner->GetEnumTextByNumber(n, out); }
    int32_t GetLastErrorText(std::string& out) override { return m_inner->GetLastErrorText(out); }

    std::string lastCompileSource;

private:
    // Being private, it leaves Release as the way to end an engine and rules out engines on the
    // stack; they have to be made with new.
    ~CountingEngine() override { m_inner->Release(); }
    IQMORVMultilanguageEngine* m_inner;
    // Starts at 1 for the creator, so a Release without an AddRef before it already deletes the
    // engine. Whoever takes over the pointer from new also takes over this reference.
    uint32_t m_refs = 1;
};

}  // namespace text_test
