// An engine that forwards to the real one, counts calls and can be told to fail.
#pragma once

#include <string>

#include "outside/mlengine/mlengine.h"

namespace text_test {

class CountingEngine : public IQMORVMultilanguageEngine {
public:
    CountingEngine() : inner_(CreateMultilanguageEngine()) {}

    int compiles = 0;
    int opens = 0;
    int initializeResult = 0;
    int compileResult = 0;  // used instead of the real result when non-zero
    int openResult = 0;
    int registrations = 0;

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    int32_t RegisterTextId(int32_t n, const std::string& s) override {
        ++registrations;
        return inner_->RegisterTextId(n, s);
    }
    int32_t Initialize(int32_t a, int32_t b) override {
        return initializeResult ? initializeResult : inner_->Initialize(a, b);
    }
    int32_t OpenLanguageFile(const std::string& p) override {
        ++opens;
        return openResult ? openResult : inner_->OpenLanguageFile(p);
    }
    int32_t CloseLanguageFile() override { return inner_->CloseLanguageFile(); }
    int32_t Uninitialize() override { return inner_->Uninitialize(); }
    int32_t GetTextById(const std::string& id, std::string& out) override { return inner_->GetTextById(id, out); }
    int32_t GetLocaleName(std::string& out) override { return inner_->GetLocaleName(out); }
    int32_t GetText(const std::string& s, const std::string& k, std::string& out) override {
        return inner_->GetText(s, k, out);
    }
    int32_t RegisterEnumId(int32_t n, const std::string& s) override {
        ++registrations;
        return inner_->RegisterEnumId(n, s);
    }
    int32_t GetTextByNumber(int32_t n, std::string& out) override { return inner_->GetTextByNumber(n, out); }
    int32_t GetFirstEntry(const std::string& s, std::string& k, std::string& v) override {
        return inner_->GetFirstEntry(s, k, v);
    }
    int32_t GetNextEntry(std::string& k, std::string& v) override { return inner_->GetNextEntry(k, v); }
    int32_t RegisterControlId(const std::string& s, int32_t id) override {
        ++registrations;
        return inner_->RegisterControlId(s, id);
    }
    int32_t GetControlId(const std::string& s, int32_t& id) override { return inner_->GetControlId(s, id); }
    int32_t CompileLanguageFile(const std::string& src, const std::string& dst) override {
        ++compiles;
        lastCompileSource = src;
        return compileResult ? compileResult : inner_->CompileLanguageFile(src, dst);
    }
    int32_t GetItemText(const std::string& s, const std::string& k, std::string& out) override {
        return inner_->GetItemText(s, k, out);
    }
    int32_t GetPrimaryLanguage(int32_t& id) override { return inner_->GetPrimaryLanguage(id); }
    int32_t GetSubLanguage(int32_t& id) override { return inner_->GetSubLanguage(id); }
    int32_t GetEnumTextByNumber(int32_t n, std::string& out) override { return inner_->GetEnumTextByNumber(n, out); }
    int32_t GetLastErrorText(std::string& out) override { return inner_->GetLastErrorText(out); }

    std::string lastCompileSource;

private:
    ~CountingEngine() override { inner_->Release(); }
    IQMORVMultilanguageEngine* inner_;
    uint32_t refs_ = 1;
};

}  // namespace text_test
