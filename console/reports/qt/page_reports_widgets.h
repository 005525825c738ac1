// The widgets of the console view's Reports page: the parent page with its
// own tab strip, the Reports tab (kind list, criteria area, show button) and
// the report data clear page.
#pragma once

#include "console/controls/models/picture.h"
#include "console/controls/qt/button_st.h"
#include "console/reports/page/clear_page.h"
#include "console/reports/page/report_page.h"
#include "console/shell/qt/tab_page_adapter.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace radurad::controls {
class CSECTabCtrl;
}

namespace reports {

class CriteriaDialogWidget;

class ReportPageWidget : public radurad::TabPageOf<CTabReportPage> {
    Q_OBJECT
public:
    explicit ReportPageWidget(std::unique_ptr<CTabReportPage> logic, QWidget* parent = nullptr);

    QComboBox* kindCombo() const { return m_kinds; }
    radurad::controls::CShadeButtonST* showButton() const { return m_show; }
    QFrame* criteriaArea() const { return m_area; }
    // The criteria dialog widget of a kind (null when the kind has none).
    CriteriaDialogWidget* criteriaWidget(int kind) const;
    // The one shown now (null: none).
    CriteriaDialogWidget* shownCriteria() const;

    // The page's picture, drawn into the rectangle of control 1274 at every
    // paint while it is shown; hiding it releases the picture.
    void SetPictureShown(bool shown);
    bool pictureShown() const { return m_showPicture; }
    const controls::CPicture& picture() const { return m_picture; }
    QWidget* pictureControl() const { return m_pictureControl; }

    // The schedule area's controls (named "<kind><id>", as list1302 or
    // button1297). They are built hidden and disabled and the page never
    // shows or enables them; each sends its command to the page's handler
    // and edits the area's values.
    std::vector<QWidget*> scheduleControls() const;

protected:
    void ShowLogicState() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SyncFromLogic();
    void BuildScheduleArea();
    // Shows the area's values (the list rows, the printers, the options).
    void SyncScheduleArea();
    // The list's selected rows and its selection mark (-1: none).
    std::vector<int> SelectedScheduleRows() const;
    int ScheduleSelectionMark() const;

    QComboBox* m_kinds;
    QWidget* m_pictureControl;
    controls::CPicture m_picture;
    bool m_showPicture = false;
    QFrame* m_area;
    radurad::controls::CShadeButtonST* m_show;
    std::vector<CriteriaDialogWidget*> m_criteria;
    // The schedule area.
    struct ScheduleWidgets {
        QTreeWidget* list = nullptr;
        QPushButton *add = nullptr, *remove = nullptr, *apply = nullptr;
        QRadioButton* periods[4] = {};
        QDateTimeEdit *dailyTime = nullptr, *weeklyTime = nullptr, *monthlyTime = nullptr, *monthlyDate = nullptr,
                      *nextDayDate = nullptr, *nextDayTime = nullptr;
        QComboBox *weekDay = nullptr, *printer = nullptr;
        QPushButton *browsePrinter = nullptr, *browseExport = nullptr, *mailServer = nullptr;
        QCheckBox *print = nullptr, *exportFile = nullptr, *email = nullptr;
        QLineEdit *exportPath = nullptr, *emailAddress = nullptr;
        std::vector<QWidget*> all;
    } m_schedule;
    bool m_syncingSchedule = false;
};

class ReportClearPageWidget : public radurad::TabPageOf<CTabReportClearPage> {
    Q_OBJECT
public:
    explicit ReportClearPageWidget(std::unique_ptr<CTabReportClearPage> logic, QWidget* parent = nullptr);

    QComboBox* reportCombo() const { return m_reports; }
    QLabel* descriptionLabel() const { return m_text; }
    radurad::controls::CShadeButtonST* clearButton() const { return m_clear; }

private:
    QComboBox* m_reports;
    QLabel* m_text;
    radurad::controls::CShadeButtonST* m_clear;
};

// The Reports area of the view: a title and a tab strip over the Reports
// tab and the clear page. Saving asks the page shown; the validation asks
// both pages in tab order and stops at the first refusal; notifications
// reach both.
class CTabReportsParentPage : public radurad::CTabPageDlg {
    Q_OBJECT
public:
    CTabReportsParentPage(radurad::CRaduradDoc* doc, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);

    radurad::controls::CSECTabCtrl* tabs() const { return m_tabs; }
    ReportPageWidget* reportPage() const { return m_report; }
    ReportClearPageWidget* clearPage() const { return m_clear; }

    bool ActivatePage() override;
    bool SavePageData() override;
    bool ApplyPageData() override;
    bool ConfirmClosePage() override { return true; }
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;
    void ActivateSubTab(int32_t index) override;
    int32_t ActiveSubTab() const override;

private:
    radurad::controls::CSECTabCtrl* m_tabs;
    ReportPageWidget* m_report;
    ReportClearPageWidget* m_clear;
};

// Registers the maker of the view's Reports page (page 6).
void RegisterReportPages();

}  // namespace reports
