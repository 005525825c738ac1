/*
 * Edits the one date or time held by a CDateTimeDlg. The constructor builds both fields, has the
 * logic initialise itself, then copies its label, title, range and values into the widgets and
 * shows the field its mode asks for. Nothing flows back while the user edits: accept() writes the
 * fields to the logic just before the dialog closes.
 */
#include "console/editors/timeframes/qt/date_time_dialog.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/controls/qt/time_entry_edit.h"
#include "console/text/qt/qt_translate.h"

namespace timeframes {

namespace {
constexpr int kDateTimeIdHelp = 57670;

QDate ToQDate(const DateValue& d) {
    return QDate(d.year, d.month, d.day);
}
}  // namespace

DateTimeDialog::DateTimeDialog(CDateTimeDlg* logic, QWidget* parent) : QDialog(parent), m_logic(logic) {
    setObjectName("IDD_DATETIME");
    setWindowTitle("Date and time");
    m_label = new QLabel(this);
    m_date = new QDateEdit(this);
    m_time = new controls::TimeEntryEdit(this);
    m_time->setAllow24(true);
    text::SetControlId(m_label, kIdDateTimeLabel);
    text::SetControlId(m_date, kIdDatePicker);
    text::SetControlId(m_time, kIdTimePicker);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    text::SetControlId(ok, 1);
    text::SetControlId(cancel, 2);
    text::SetControlId(help, kDateTimeIdHelp);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DateTimeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DateTimeDialog::reject);
    connect(help, &QPushButton::clicked, this, &DateTimeDialog::helpRequested);

    auto* row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_date, 1);
    row->addWidget(m_time, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // Translation comes first, so that the logic's label and, when it is not empty, its title
    // replace whatever the resource text set.
    text::TranslateDialogResource(this, "IDD_DATETIME");
    m_logic->Initialise();
    m_label->setText(QString::fromStdString(m_logic->m_strLabel));
    if (!m_logic->m_strTitle.empty()) setWindowTitle(QString::fromStdString(m_logic->m_strTitle));

    // Month names are the fixed English ones, whatever the process locale says.
    m_date->setLocale(QLocale::c());
    m_date->setDisplayFormat("d MMM");
    {
        const QSignalBlocker quiet(m_date);
        // The range goes in before the date, because the widget clamps a date to the range it has
        // at that moment. The field shows no year, so the range fixes it: if the current year is
        // 2024, a stored 5 March 2023 becomes 1 January 2024.
        m_date->setDateRange(ToQDate(m_logic->RangeFirst()), ToQDate(m_logic->RangeLast()));
        m_date->setDate(ToQDate(m_logic->m_Date));
    }
    m_time->setMinuteOfDay(m_logic->m_Time);

    const bool timeMode = m_logic->TimeMode();
    m_time->setVisible(timeMode);
    m_date->setVisible(!timeMode);
    if (timeMode)
        m_time->setFocus();
    else
        m_date->setFocus();
}

// Writes both fields back whichever one is visible. Cancel does not pass through here, so the
// logic keeps the date and time it had.
void DateTimeDialog::accept() {
    m_logic->m_strLabel = m_label->text().toStdString();
    const QDate d = m_date->date();
    m_logic->m_Date = DateValue{d.year(), d.month(), d.day()};
    m_logic->m_Time = m_time->minuteOfDay();
    QDialog::accept();
}

}  // namespace timeframes
