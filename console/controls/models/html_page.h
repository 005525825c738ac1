// Pages of HTML built into the program (Qt resources ":/html/<id>.htm") shown in
// the console's browser view, with elements filled by their id attribute before
// the page is shown. Pages are written as printf formats: every "%%" stands for
// one percent sign.
#pragma once

#include <string>

namespace controls {

// The page of the resource id, or an empty text when there is none. Reading stops
// at a zero byte.
std::string LoadHtmlResource(unsigned resourceId);
// "%%" as "%" (the page is a format without arguments; nothing else is expanded).
std::string ExpandPercents(const std::string& page);

class CHtmlResourceLoader {
public:
    void SetDocument(std::string html) { m_html = std::move(html); }
    const std::string& Document() const { return m_html; }
    // Byte range of the inner HTML of the first element whose id equals id
    // (letter case ignored); false when there is none.
    bool FindElementById(const std::string& id, size_t* innerBegin = nullptr, size_t* innerEnd = nullptr) const;
    // Replaces that element's inner HTML; false when the element is missing.
    bool SetElementHtml(const std::string& html, const std::string& id);
    // Loads the resource page into the document; false when it is missing.
    bool LoadPage(unsigned resourceId);

private:
    std::string m_html;
};

}  // namespace controls
