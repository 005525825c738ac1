/*
 * Reads a page from the program's resources, halves its doubled percent signs and fills elements
 * in it. LoadPage puts the expanded page into the document; SetElementHtml then gets a byte range
 * from FindElementById and replaces it. The search is a plain scan for '<' and '>', not an HTML
 * parser.
 */
#include "console/controls/models/html_page.h"

#include <QFile>

#include <cctype>
#include <strings.h>

namespace controls {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The tag name of the start tag that begins at `lt` ('<').
std::string TagName(const std::string& html, size_t lt) {
    size_t i = lt + 1;
    const size_t start = i;
    while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])))) ++i;
    return Lower(html.substr(start, i - start));
}

}  // namespace

std::string LoadHtmlResource(unsigned resourceId) {
    QFile file(QString(":/html/%1.htm").arg(resourceId));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray bytes = file.readAll();
    std::string page(bytes.constData(), size_t(bytes.size()));
    if (const size_t zero = page.find('\0'); zero != std::string::npos) page.resize(zero);
    return page;
}

std::string ExpandPercents(const std::string& page) {
    std::string out;
    out.reserve(page.size());
    for (size_t i = 0; i < page.size(); ++i) {
        out.push_back(page[i]);
        // Skipping the second sign keeps pairs apart: "%%%%" gives "%%", and a single "%" stays.
        if (page[i] == '%' && i + 1 < page.size() && page[i + 1] == '%') ++i;
    }
    return out;
}

bool CHtmlResourceLoader::FindElementById(const std::string& id, size_t* innerBegin, size_t* innerEnd) const {
    // Lowering byte by byte keeps the length, so offsets found in the copy are valid in m_html
    // too.
    const std::string lower = Lower(m_html);
    const std::string wanted = Lower(id);
    size_t at = 0;
    while ((at = lower.find('<', at)) != std::string::npos) {
        const size_t close = lower.find('>', at);
        if (close == std::string::npos) return false;
        const std::string tag = lower.substr(at, close - at);
        bool match = false;
        for (const char* quote : {"\"", "'"}) {
            // The id has to be quoted and follow a space; the closing quote keeps "a" from
            // matching "ab".
            if (tag.find(std::string(" id=") + quote + wanted + quote) != std::string::npos) match = true;
        }
        if (!match || tag.size() < 2 || tag[1] == '/') {
            at = close + 1;
            continue;
        }
        const std::string name = TagName(lower, at);
        // The matching end tag, counting nested elements of the same name.
        int depth = 1;
        // For <div id="a"><div></div></div> the depth goes 1, 2, 1, 0, and the range ends at the
        // last "</div".
        size_t scan = close + 1;
        while (depth > 0) {
            const size_t next = lower.find('<', scan);
            if (next == std::string::npos) return false;
            if (lower.compare(next, name.size() + 2, "</" + name) == 0) {
                if (--depth == 0) {
                    if (innerBegin) *innerBegin = close + 1;
                    if (innerEnd) *innerEnd = next;
                    return true;
                }
            } else if (TagName(lower, next) == name) {
                ++depth;
            }
            scan = next + 1;
        }
    }
    return false;
}

bool CHtmlResourceLoader::SetElementHtml(const std::string& html, const std::string& id) {
    size_t begin = 0;
    size_t end = 0;
    if (!FindElementById(id, &begin, &end)) return false;
    // The replacement can change the length, so byte ranges found earlier no longer hold.
    m_html.replace(begin, end - begin, html);
    return true;
}

bool CHtmlResourceLoader::LoadPage(unsigned resourceId) {
    const std::string page = LoadHtmlResource(resourceId);
    // A missing or empty page leaves the old document in place.
    if (page.empty()) return false;
    m_html = ExpandPercents(page);
    return true;
}

}  // namespace controls
