// Small helpers of the pages and dialogs: character-set checks and a list of
// string pairs with its two comparators.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CParameterDescriptor;
class CParametersNode;
class CParametersTree;

namespace radurad {

// Inserts a copy of the template's nodes under parent and deletes the
// template whatever the insertion gave. The new node's descriptor, or null
// when nothing was inserted or there was no template.
CParameterDescriptor* InsertParameterNode(CParametersTree& tree, std::unique_ptr<CParametersTree> templ,
                                          CParametersNode* parent);

// The character sets the pages check dialled numbers against.
inline constexpr const char* kCharsetDialString = "0123456789*#DRFTX";
inline constexpr const char* kCharsetDigits = "0123456789";
inline constexpr const char* kCharsetKeypad = "0123456789*#";
inline constexpr const char* kCharsetTransfer = "0123456789*#T,;X";

// True when every byte of text occurs in allowed; the empty text is true.
bool IsStringInCharSet(const std::string& text, const std::string& allowed);

bool CompareStringsAscending(const std::string& a, const std::string& b);
bool CompareStringsDescending(const std::string& a, const std::string& b);

struct CStringPair {
    std::string first;
    std::string second;
};

// A list that owns its pairs.
class CStringPairList {
public:
    CStringPairList() = default;
    virtual ~CStringPairList() { DeleteAll(); }
    CStringPairList(const CStringPairList&) = delete;
    CStringPairList& operator=(const CStringPairList&) = delete;

    void DeleteAll() { m_pairs.clear(); }
    void Add(std::string first, std::string second) {
        m_pairs.push_back(std::make_unique<CStringPair>(CStringPair{std::move(first), std::move(second)}));
    }
    size_t GetCount() const { return m_pairs.size(); }
    CStringPair& GetAt(size_t i) { return *m_pairs.at(i); }
    const CStringPair& GetAt(size_t i) const { return *m_pairs.at(i); }
    // Sorts by the first or second string with one of the comparators.
    void Sort(bool bySecond, bool (*less)(const std::string&, const std::string&));

private:
    std::vector<std::unique_ptr<CStringPair>> m_pairs;
};

}  // namespace radurad
