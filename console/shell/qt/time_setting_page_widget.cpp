/*
 * Shows the time setting page's date and time in two edit controls and writes user changes back to
 * it. The page object holds the values and must outlive this widget, which keeps only a reference.
 * The constructor does not read the page, so Load() has to run before the controls show its
 * values.
 */
#include "console/shell/qt/time_setting_page_widget.h"

#include "console/controls/qt/gradient_static.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace radurad {

namespace {
constexpr const char* kSection = "DIALOGS.IDD_QUICK_SETUP_WIZARD4";

// A label with its English text and the control id its section's entry names.
QLabel* Label(const char* english, int controlId, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(english), parent);
    ::text::SetControlId(label, controlId);
    return label;
}
}  // namespace

TimeSettingPageWidget::TimeSettingPageWidget(CWizTimeSettingPage& page, QWidget* parent)
    : QWidget(parent), m_page(page) {
    setObjectName("IDD_QUICK_SETUP_WIZARD4");
    auto* title = new controls::CTitleCtrl(this);
    title->SetCaption(QStringLiteral("Date and time of the unit"));
    ::text::SetControlId(title, 1071);
    title->SetWordWrap(true);
    m_title = title;
    m_title->setObjectName("label1071");
    m_date = new QDateEdit(this);
    m_date->setObjectName("date1145");
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(this);
    m_time->setObjectName("time1146");
    m_time->setDisplayFormat("H:mm");
    const QDate first(CWizTimeSettingPage::kFirstYear, 1, 1), last(CWizTimeSettingPage::kLastYear, 12, 31);
    // Set before the signals are connected, so limiting the range cannot trigger a Save.
    m_date->setDateRange(first, last);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName("button1124");
    ::text::SetControlId(m_apply, 1124);
    m_apply->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(Label("Date", 5021, this), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(Label("Time", 5022, this), 1, 0);
    grid->addWidget(m_time, 1, 1);
    grid->addWidget(m_apply, 2, 1);
    // The empty third column takes the spare width, keeping labels and edits together on the left.
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(grid);
    layout->addStretch(1);
    ::text::TranslateDialog(this, kSection);

    // A change marks the page changed; Apply sets the unit's clock at once.
    auto changed = [this] {
        // Setting a control from code emits the same signal as a user's edit. If the page holds
        // 10:30 and the time control still shows 8:00, an unguarded setDate in Load would save the
        // new date with 8:00.
        if (!m_loading) Save();
    };
    connect(m_date, &QDateEdit::dateChanged, this, changed);
    connect(m_time, &QTimeEdit::timeChanged, this, changed);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // Hands over the controls' values first, so that Apply works on what is displayed.
        Save();
        m_page.Apply();
    });
}

void TimeSettingPageWidget::Load() {
    m_loading = true;
    const CWizTimeSettingPage::DateTime& v = m_page.Shown();
    m_date->setDate(QDate(v.year, v.month, v.day));
    m_time->setTime(QTime(v.hour, v.minute));
    m_loading = false;
}

void TimeSettingPageWidget::Save() {
    const QDate d = m_date->date();
    const QTime t = m_time->time();
    const CWizTimeSettingPage::DateTime v{d.year(), d.month(), d.day(), t.hour(), t.minute()};
    // Equal values are not set again, so SetShown runs only for a real difference. The comparison
    // goes down to the minute; seconds are not carried.
    if (!(v == m_page.Shown())) m_page.SetShown(v);
}

}  // namespace radurad
