// The window of the quick set-up's time setting page: a date control and a
// time control ("H:mm") limited to 2000-01-01 to 2036-12-31, the Apply
// button (hidden, as on the page's dialog) and the page title.
#pragma once

#include "console/shell/time_setting_page.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace radurad {

class TimeSettingPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit TimeSettingPageWidget(CWizTimeSettingPage& page, QWidget* parent = nullptr);

    // Shows the page's values; takes the controls' values into the page.
    void Load();
    void Save();

    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QPushButton* ApplyButton() const { return m_apply; }

private:
    CWizTimeSettingPage& m_page;
    QLabel* m_title = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QPushButton* m_apply = nullptr;
    bool m_loading = false;
};

}  // namespace radurad
