// The base of every tab page (a hidden child widget until the view shows it)
// and the page shown where a page's own subsystem has not been built yet.
#pragma once

#include "console/shell/view_logic.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace radurad {

class CTabPageDlg : public QWidget, public ITabPage {
    Q_OBJECT
public:
    explicit CTabPageDlg(QWidget* parent = nullptr);

    // The one-line description at the top of the page (control 1071, a
    // gradient title line); hidden when keepDescription is false or it has
    // no text.
    void SetDescription(const QString& text);
    void OnInitDialog();
    QLabel* description() const { return m_description; }

protected:
    QVBoxLayout* body() const { return m_body; }

private:
    QLabel* m_description;
    QVBoxLayout* m_body;
};

// A page whose subsystem comes later: it says so, and has nothing to save.
class PlaceholderPage : public CTabPageDlg {
    Q_OBJECT
public:
    PlaceholderPage(int32_t id, const QString& caption, QWidget* parent = nullptr);
};

}  // namespace radurad
