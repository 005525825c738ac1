#include "console/trace/qt/trace_listing_dialogs.h"

#include "console/shell/app_commands.h"
#include "console/controls/models/ml_file_dialog.h"
#include "console/controls/qt/gradient_static.h"
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/shell/commands.h"
#include "console/shell/help_topics.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/translate.h"
#include "console/trace/qt/trace_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace radurad::trace {

namespace {

QString ListingQ(const std::string& s) {
    return QString::fromStdString(s);
}

// Listing lines hold the unit's bytes beside the translated words: UTF-8
// when they are, else the unit's single-byte code page.
QString DisplayText(const std::string& bytes) {
    // The decoder notes an invalid sequence, which is how the two encodings are told apart.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One bad byte switches the whole text, not just that byte: the bytes 4B E4 73 are invalid as
    // UTF-8 and come out as "Käs". Latin-1 has a character for each byte value, so this second try
    // cannot fail.
    if (decoder.hasError()) text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

QString WizardButton(const char* key) {
    return ListingQ(TS("DIALOGS.WizardButtons", key));
}

}  // namespace

TraceView::TraceView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({"Courier New", font.family()});
    font.setPointSize(10);
    setFont(font);
    setStyleSheet("QTextEdit { background-color: black; color: white; }");
    SelectNormalFormat();
    m_end = GetCharCount();
}

void TraceView::focusInEvent(QFocusEvent* event) {
    // No caret in the view: the focus puts the hidden insertion point at the
    // start, and the view stays where the user scrolled it (moving the
    // cursor would scroll it to the top under the user's click).
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
    // The base handler is not called, which leaves out QTextEdit's own focus handling.
    event->accept();
}

namespace {

QTextCharFormat TraceFormat(const QColor& colour, bool bold) {
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

}  // namespace

void TraceView::SelectBoldFormat() {
    m_format = TraceFormat(QColor(255, 255, 255), true);
}

void TraceView::SelectHeaderFormat() {
    m_format = TraceFormat(QColor(255, 255, 0), true);
}

void TraceView::SelectNormalFormat() {
    m_format = TraceFormat(QColor(255, 255, 255), false);
}

void TraceView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TraceView::Append(const std::string& text) {
    QTextCursor cursor(document());
    cursor.setPosition(std::min(m_end, document()->characterCount() - 1));
    QString shown = DisplayText(text);
    shown.remove(QChar('\r'));
    cursor.insertText(shown, m_format);
    m_end = cursor.position();
}

void TraceView::AppendLine(const std::string& text) {
    Append(text + "\n");
}

void TraceView::AppendBoldLine(const std::string& text) {
    SelectBoldFormat();
    AppendLine(text);
}

void TraceView::AppendHeaderLine(const std::string& text) {
    SelectHeaderFormat();
    AppendLine(text);
}

void TraceView::AppendNormalLine(const std::string& text) {
    SelectNormalFormat();
    AppendLine(text);
}

void TraceView::AppendNormal(const std::string& text) {
    SelectNormalFormat();
    Append(text);
}

void TraceView::AppendAndScroll(const std::string& text) {
    SelectNormalFormat();
    const int before = LineCount();
    Append(text);
    ScrollLines(LineCount() - before);
}

void TraceView::ScrollToEnd() {
    ScrollLines(LineCount());
}

void TraceView::ScrollLines(int lines) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + lines * fontMetrics().lineSpacing());
}

int TraceView::GetCharCount() const {
    return document()->characterCount() - 1;
}

int TraceView::LineCount() const {
    return document()->blockCount();
}

int TraceView::CountLineBreaks(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The filter is read here and not kept; Store is handed the one to write to.
ErrorTracePage::ErrorTracePage(const SystemTraceSettings& filter, QWidget* parent) : QWidget(parent) {
    setObjectName("IDD_SYSTEMTRACE_ERROR");
    setWindowTitle(QStringLiteral("Error Log"));
    auto* layout = new QVBoxLayout(this);
    m_errorLog = new QCheckBox(QStringLiteral("List the unit's error log"), this);
    m_errorLog->setObjectName("check1168");
    ::text::SetControlId(m_errorLog, 1168);
    m_errorLog->setChecked(filter.m_bErrorLog != 0);
    layout->addWidget(m_errorLog);
    auto* row = new QHBoxLayout();
    auto* fileLabel = new QLabel(QStringLiteral("Listing file"), this);
    ::text::SetControlId(fileLabel, 5157);
    row->addWidget(fileLabel);
    m_file = new QLineEdit(ListingQ(filter.m_strErrorLogFile), this);
    m_file->setObjectName("edit1157");
    row->addWidget(m_file, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName("button1124");
    ::text::SetControlId(browse, 1124);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addStretch(1);
    ::text::TranslateDialogResource(this, "IDD_SYSTEMTRACE_ERROR");
    connect(browse, &QPushButton::clicked, this, [this] {
        // The translated save dialog, with no file name; it asks before an
        // existing file is replaced.
        text::CMLFileDialog dialog(false, "log", std::string(),
                                   text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt,
                                   T("IDMessage1ErrorTracePage_01"));
        // The chosen path is just put into the edit field; the filter gets it from there in Store,
        // as it does a typed one.
        if (dialog.DoModal() == mb::kIdOk) m_file->setText(ListingQ(dialog.GetPathName()));
    });
}

// The name is stored even when the box is off, so it is there again when the log is switched on
// later.
void ErrorTracePage::Store(SystemTraceSettings& filter) const {
    filter.m_bErrorLog = m_errorLog->isChecked() ? 1 : 0;
    filter.m_strErrorLogFile = m_file->text().toStdString();
}

// The sheet keeps a reference to the filter and writes to it on OK, so the filter must outlive the
// sheet.
SystemTraceOptionsSheet::SystemTraceOptionsSheet(SystemTraceSettings& filter, std::vector<std::string> portNames,
                                                 bool listPorts, QWidget* parent)
    : QDialog(parent), m_filter(filter) {
    setObjectName("SystemTracePropertySheet");
    setWindowTitle(ListingQ(T("IDNewMessageRaduradView17")));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new controls::CPageTabCtrl(this);
    // The last argument makes it an embedded page without OK and Cancel, so its values reach the
    // filter through the sheet's accept. The port names are moved into it and must not be used
    // below.
    m_display = new TraceOptionsDialog(OptionsKind::Display, filter, std::move(portNames), m_tabs, listPorts, true);
    m_error = new ErrorTracePage(filter, m_tabs);
    m_tabs->AppendPage(ListingQ(::text::TranslatedCaption("DIALOGS.IDD_INTERNAL_DISPLAY", "Trace Listing")), m_display);
    m_tabs->AppendPage(m_error->windowTitle(), m_error);  // the page's translated caption
    m_tabs->SwitchToPage(0);
    layout->addWidget(m_tabs, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(WizardButton("IDOK"));  // text section: DIALOGS.WizardButtons
    buttons->button(QDialogButtonBox::Cancel)->setText(WizardButton("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SystemTraceOptionsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 500);
}

// Both pages are stored, whichever tab is in front, and before the close, so the caller finds the
// filter complete.
void SystemTraceOptionsSheet::accept() {
    m_display->Store();
    m_error->Store(m_filter);
    QDialog::accept();
}

// The listing is not kept as a member: the text is copied into the views here, and later changes
// to the listing do not show in an open window.
SystemTraceLogDlg::SystemTraceLogDlg(const CSystemTraceListing& listing, QWidget* parent) : QDialog(parent) {
    setObjectName("SystemTraceLogDlg");
    setWindowTitle(ListingQ(T("IDNewMessageRaduradView18")));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new controls::CPageTabCtrl(this);
    m_tabs->SetManagesPages(false);
    m_pages = new QStackedWidget(this);
    // The view parameter is a reference to the member pointer, so building a page also sets
    // m_trace or m_errorLog. Both must be set before the listing is walked below.
    const auto page = [this](const QString& label, TraceView*& view, const char* name) {
        auto* widget = new QWidget(m_pages);
        widget->setObjectName(name);
        auto* pageLayout = new QVBoxLayout(widget);
        auto* title = new controls::CBoldFontStatic(widget);
        title->setText(label);
        title->setObjectName("label1378");
        ::text::SetControlId(title, 1378);
        pageLayout->addWidget(title);
        view = new TraceView(widget);
        view->setObjectName("view1344");
        pageLayout->addWidget(view, 1);
        return widget;
    };
    // The English title is a placeholder for the translation by id 1378 that follows. The second
    // page is given a text already looked up and needs no such step.
    m_pages->addWidget(page(QStringLiteral("Trace text"), m_trace, "SystemTraceLogPage"));
    ::text::TranslateDialogResource(m_pages->widget(0), "IDD_TRACELOG_PAGE");
    m_pages->addWidget(page(ListingQ(T("IDMessageSystemTraceErrorLogPage_01")), m_errorLog, "SystemTraceErrorLogPage"));
    m_tabs->AppendPage(ListingQ(T("IDMessageSystemTraceLogDlg_01")), m_pages->widget(0));
    m_tabs->AppendPage(ListingQ(T("IDMessageSystemTraceLogDlg_02")), m_pages->widget(1));
    // The tab's index is used directly as the stack's index, 0 for the trace and 1 for the error
    // log, so pages must be added to both in the same order.
    connect(m_tabs, &controls::CPageTabCtrl::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);

    // A header ends its line whatever lineBreak says. For the rest the flag decides: "Port 3 "
    // without a break and then "ring" with one make the single line "Port 3 ring".
    listing.WalkTraceView([this](const std::string& text, bool header, bool lineBreak) {
        if (header)
            m_trace->AppendHeaderLine(text);
        else if (lineBreak)
            m_trace->AppendNormalLine(text);
        else
            m_trace->AppendNormal(text);
    });
    for (const TraceLogEntry& line : listing.ErrorLines()) m_errorLog->AppendNormalLine(line.text);

    // The sheet has no OK: Close ends it.
    auto* buttons = new QDialogButtonBox(this);
    auto* help = buttons->addButton(ListingQ(T("IDMessageSystemTraceLogDlg_04")), QDialogButtonBox::HelpRole);
    help->setObjectName("ID_HELP");
    connect(help, &QPushButton::clicked, this, [this] {
        // If the help topic cannot be opened, the user is told so in a message box over this
        // sheet.
        if (!ShowContextHelp(cmd::kInternalTraceDisplay, false))
            QtMessageBoxService(this).Show(radurad::HelpFailureText(), mb::kOk);
    });
    // The reject role makes the button box emit rejected, which is connected to the dialog's
    // reject below.
    auto* close = buttons->addButton(ListingQ(T("IDMessageSystemTraceLogDlg_03")), QDialogButtonBox::RejectRole);
    close->setObjectName("IDCANCEL");
    ::text::SetControlId(help, 9);
    ::text::SetControlId(close, 2);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 600);
    // Help and Cancel are held, as a sheet holds its buttons, while the
    // pages are put in place; each page change gives them back as they were.
    m_buttonItems.RememberItems(this, {9, 2});
    // Slots run in the order they were connected, so the stack has already changed its page when
    // the buttons are given back.
    connect(m_tabs, &controls::CPageTabCtrl::currentChanged, this, [this] { m_buttonItems.RestoreAll(); });
}

// The first page was put in place before the connection above was made, so opening the sheet needs
// its own release of the buttons.
void SystemTraceLogDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_buttonItems.RestoreAll();
}

// Asks the stack, since that is what switches the pages here.
QWidget* SystemTraceLogDlg::CurrentPage() const {
    return m_pages->currentWidget();
}

}  // namespace radurad::trace
