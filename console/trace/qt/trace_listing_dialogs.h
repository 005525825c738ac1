// The system trace windows: the options sheet (trace display page and error
// trace page on the trace display filter) and the listing sheet (trace page
// and error-log page, each a read-only trace view).
#pragma once

#include "console/trace/system_trace_listing.h"
#include "console/document/trace_filter.h"
#include "console/controls/qt/dlg_item_subclasser.h"

#include <QDialog>
#include <QTextCharFormat>
#include <QTextEdit>

#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace radurad::controls {
class CPageTabCtrl;
}

namespace radurad::trace {

class TraceOptionsDialog;

// The read-only view of a listing: fixed pitch, white and yellow on black;
// text is only ever appended, at End(), in the format last selected (bold
// white, bold yellow header, or normal white).
class TraceView : public QTextEdit {
    Q_OBJECT
public:
    explicit TraceView(QWidget* parent);

    void SelectBoldFormat();
    void SelectHeaderFormat();
    void SelectNormalFormat();
    // The text at End() in the selected format; End() moves behind it.
    void Append(const std::string& text);
    // Append of the text and a line end.
    void AppendLine(const std::string& text);
    void AppendBoldLine(const std::string& text);
    void AppendHeaderLine(const std::string& text);
    void AppendNormalLine(const std::string& text);
    void AppendNormal(const std::string& text);
    // In the normal format; the view then scrolls down by the lines the text added.
    void AppendAndScroll(const std::string& text);
    // Scrolls down by the view's line count.
    void ScrollToEnd();
    // Characters of the text, each line end counted once.
    int GetCharCount() const;
    // The view's lines (a text ending in a line end opens an empty last one).
    int LineCount() const;
    static int CountLineBreaks(const std::string& text);
    // Where the next text goes.
    int End() const { return m_end; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    // Enter is a key like any other here: it changes nothing, and does not
    // reach the window's default button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ScrollLines(int lines);

    QTextCharFormat m_format;
    int m_end = 0;
};

// The second page of the options sheet: the error log and its file.
class ErrorTracePage : public QWidget {
    Q_OBJECT
public:
    ErrorTracePage(const SystemTraceSettings& filter, QWidget* parent);
    void Store(SystemTraceSettings& filter) const;

private:
    QCheckBox* m_errorLog = nullptr;
    QLineEdit* m_file = nullptr;
};

// The system trace options sheet; OK stores both pages into the filter.
class SystemTraceOptionsSheet : public QDialog {
    Q_OBJECT
public:
    SystemTraceOptionsSheet(SystemTraceSettings& filter, std::vector<std::string> portNames, bool listPorts,
                            QWidget* parent);
    void accept() override;
    TraceOptionsDialog* DisplayPage() const { return m_display; }
    ErrorTracePage* ErrorPage() const { return m_error; }
    // The display page and the error page; the control switches them.
    controls::CPageTabCtrl* Tabs() const { return m_tabs; }

private:
    SystemTraceSettings& m_filter;
    controls::CPageTabCtrl* m_tabs = nullptr;
    TraceOptionsDialog* m_display = nullptr;
    ErrorTracePage* m_error = nullptr;
};

// The listing sheet: the trace page and the error-log page. Its page tab
// control only draws the tabs; the sheet switches its pages.
class SystemTraceLogDlg : public QDialog {
    Q_OBJECT
public:
    SystemTraceLogDlg(const CSystemTraceListing& listing, QWidget* parent);
    controls::CPageTabCtrl* Tabs() const { return m_tabs; }
    QWidget* CurrentPage() const;
    TraceView* TracePage() const { return m_trace; }
    TraceView* ErrorLogPage() const { return m_errorLog; }
    // Help and Cancel are held (not painting) until the first page is in place.
    size_t HeldButtons() const { return m_buttonItems.size(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    radurad::controls::CDlgItemSubclasser m_buttonItems;
    controls::CPageTabCtrl* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    TraceView* m_trace = nullptr;
    TraceView* m_errorLog = nullptr;
};

}  // namespace radurad::trace
