// The backup schedule wizard: the data page (items and folder), the mailbox
// pages of the mailbox prompts and messages, and the schedule page, whose
// Finish hands the edited list of schedules to the document. The pages'
// rules are in BackupScheduleWizard and BackupSchedulePageLogic; this only
// shows them.
#pragma once

#include "console/backup/qt/backup_item_tree_widget.h"
#include "console/backup/schedule_wizard.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;
class CMailboxList;

namespace radurad {

class BackupScheduleWizardDialog : public QDialog {
    Q_OBJECT
public:
    // selection: the document's wizard selection (kept between runs);
    // lists: the document's schedule lists, replaced on Finish.
    BackupScheduleWizardDialog(CBackupSelection& selection, CMailboxList& mailboxes, ScheduleLists& lists,
                               QWidget* parent = nullptr);

    int CurrentPage() const { return m_page; }
    BackupScheduleWizard& Wizard() { return m_wizard; }
    BackupSchedulePageLogic& ScheduleLogic() { return m_schedules; }

    // The controls, for the program's tests.
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    BackupItemTreeWidget* DataTree() const { return m_tree; }
    QLineEdit* Folder() const { return m_folder; }
    QTreeWidget* MailboxList(int page) const { return m_mailboxList[Slot(page)]; }
    QCheckBox* AllMailboxes(int page) const { return m_allBox[Slot(page)]; }
    QLabel* MailboxHint(int page) const { return m_hint[Slot(page)]; }
    QLineEdit* Description() const { return m_description; }
    QComboBox* Overwrite() const { return m_overwrite; }
    QRadioButton* KindButton(int kind) const { return m_kinds[static_cast<size_t>(kind)]; }
    QTimeEdit* Time(int kind) const { return m_times[static_cast<size_t>(kind)]; }
    QComboBox* Weekday() const { return m_weekday; }
    QComboBox* DayOfMonth() const { return m_dayOfMonth; }
    QDateEdit* YearlyDate() const { return m_yearlyDate; }
    QDateEdit* SpecificDate() const { return m_specificDate; }
    QListWidget* ScheduleList() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ModifyButton() const { return m_modify; }

    // What the schedule page's controls hold.
    ScheduleForm Form() const;

public Q_SLOTS:
    void Next();
    void Back();
    void Finish();
    void AddSchedule();
    void ModifySchedule();
    void DeleteSchedules();

private:
    static size_t Slot(int page) { return page == BackupScheduleWizard::kPromptsPage ? 0 : 1; }
    QWidget* MakeDataPage();
    QWidget* MakeMailboxPage(int page);
    QWidget* MakeSchedulePage();
    void ShowPage(int page);
    void FillMailboxList(int page);
    void FillScheduleList();
    void UpdateButtons();
    void ShowResult(BackupSchedulePageLogic::Result result);

    BackupScheduleWizard m_wizard;
    BackupSchedulePageLogic m_schedules;
    std::string m_valueText, m_chooseValue;
    int m_page = -1;
    bool m_dataShown = false, m_schedulesLoaded = false;
    std::array<bool, 2> m_listFilled{false, false};
    // The column each mailbox list is ordered by, and which way.
    std::array<int, 2> m_sortColumn{0, 0};
    std::array<bool, 2> m_sortAscending{true, true};
    bool m_filling = false;

    QStackedWidget* m_stack = nullptr;
    QPushButton *m_back = nullptr, *m_next = nullptr, *m_finish = nullptr, *m_cancel = nullptr;
    BackupItemTreeWidget* m_tree = nullptr;
    QLineEdit* m_folder = nullptr;
    std::array<QTreeWidget*, 2> m_mailboxList{};
    std::array<QCheckBox*, 2> m_allBox{};
    std::array<QLabel*, 2> m_hint{};
    QLineEdit* m_description = nullptr;
    QComboBox* m_overwrite = nullptr;
    QButtonGroup* m_kindGroup = nullptr;
    std::array<QRadioButton*, 5> m_kinds{};
    std::array<QTimeEdit*, 5> m_times{};
    QComboBox* m_weekday = nullptr;
    QComboBox* m_dayOfMonth = nullptr;
    QDateEdit* m_yearlyDate = nullptr;
    QDateEdit* m_specificDate = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton *m_add = nullptr, *m_delete = nullptr, *m_modify = nullptr;
};

}  // namespace radurad
