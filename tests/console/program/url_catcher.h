// Takes the URLs that the program hands to the desktop's browser
// (QDesktopServices::openUrl) for one scheme, instead of starting a browser.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

namespace programtest {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QString scheme) : m_scheme(std::move(scheme)) {
        QDesktopServices::setUrlHandler(m_scheme, this, "Take");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    const std::vector<QUrl>& Urls() const { return m_urls; }
    QUrl Last() const { return m_urls.empty() ? QUrl() : m_urls.back(); }

public Q_SLOTS:
    void Take(const QUrl& url) { m_urls.push_back(url); }

private:
    QString m_scheme;
    std::vector<QUrl> m_urls;
};

}  // namespace programtest
