// Shows a page of the program's resources in a browser view, with elements filled
// by id first (the loader's document).
#pragma once

#include "console/controls/models/html_page.h"

class QTextBrowser;

namespace controls {

// The resource page (percent signs expanded) in the browser; false when the page
// is missing. No temporary file is written: the page goes to the view directly.
bool ShowHtmlResource(QTextBrowser* browser, unsigned resourceId);
// The loader's document (after SetElementHtml calls) in the browser.
void ShowHtmlDocument(QTextBrowser* browser, const CHtmlResourceLoader& loader);

}  // namespace controls
