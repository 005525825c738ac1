/*
 * Fetches a page through the resource loader and sets its document as the browser's HTML; a null
 * browser or a failed load leaves the view as it was.
 */
#include "console/controls/qt/html_view.h"

#include <QTextBrowser>

namespace controls {

bool ShowHtmlResource(QTextBrowser* browser, unsigned resourceId) {
    if (!browser) return false;
    CHtmlResourceLoader loader;
    if (!loader.LoadPage(resourceId)) return false;
    ShowHtmlDocument(browser, loader);
    return true;
}

void ShowHtmlDocument(QTextBrowser* browser, const CHtmlResourceLoader& loader) {
    if (browser) browser->setHtml(QString::fromStdString(loader.Document()));
}

}  // namespace controls
