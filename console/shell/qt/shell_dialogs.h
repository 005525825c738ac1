// The shell's small dialogs on Qt: the access-code entry at start-up and
// the dialog that sets, changes or removes the code, the language dialog
// and the unit's software versions. Each shows a window-free logic object
// and translates itself from its section "DIALOGS.<resource name>".
#pragma once

#include "console/shell/language_choice.h"
#include "console/common/message_box.h"
#include "console/shell/programmer_code.h"

#include <QDialog>

#include <array>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

namespace radurad {

// The top of the About box and the software version dialog: the program's
// icon ("ProductIcon") and the product's picture ("ProductPicture", the
// splash's, without its magenta ground), side by side.
QWidget* MakeProductHeader(QWidget* parent);

// IDD_ASK_PROGRAMMER_CODE: one hidden entry; the entry stays between tries.
class CAskProgrammerCodeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAskProgrammerCodeDlg(QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    std::string code() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit;
};

// The start-up login over CAskProgrammerCodeDlg and the message-box service.
class QtCodeEntryUi : public CodeEntryUi {
public:
    explicit QtCodeEntryUi(MessageBoxService& boxes, QWidget* parent = nullptr);
    ~QtCodeEntryUi() override;
    std::optional<std::string> AskCode() override;
    int MessageBox(const std::string& text, uint32_t type) override { return m_boxes.Show(text, type); }
    CAskProgrammerCodeDlg& dialog();

private:
    MessageBoxService& m_boxes;
    QWidget* m_parent;
    CAskProgrammerCodeDlg* m_dialog = nullptr;
};

// IDD_CHANGE_PROGRAMMER_CODE: old code, new code and its confirmation.
class CChangeProgrammerCodeDlg : public QDialog {
    Q_OBJECT
public:
    CChangeProgrammerCodeDlg(MessageBoxService& boxes, QWidget* parent = nullptr,
                             std::string path = ProgrammerCodeFilePath());
    void accept() override;
    QLineEdit* edit(int controlId) const;

private:
    CChangeProgrammerCode m_logic;
    MessageBoxService& m_boxes;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
};

// IDD_LANGUAGE: the language in use and the installed languages.
class CLanguageDlg : public QDialog {
    Q_OBJECT
public:
    // folder: where the language sources are listed ("" = the installed ones).
    explicit CLanguageDlg(QWidget* parent = nullptr, const std::string& folder = std::string());
    void accept() override;
    QComboBox* list() const { return m_list; }
    QLabel* current() const { return m_current; }
    const CLanguageChoice& choice() const { return m_choice; }

private:
    CLanguageChoice m_choice;
    QComboBox* m_list;
    QLabel* m_current;
};

// IDD_SOFTWARE_VERSION: the versions of the unit's IPL, main and DSP
// software (in that order) and its product ID.
struct SoftwareVersionLine {
    std::string version;
    std::string dateTime;
};
// The text of one value line: the translated format of
// "IDS_SoftwareVersion_cpp_Version" with the version first, the date second.
std::string SoftwareVersionText(const SoftwareVersionLine& line);

class CSoftwareVersionDlg : public QDialog {
    Q_OBJECT
public:
    CSoftwareVersionDlg(const std::array<SoftwareVersionLine, 3>& versions, const std::string& productId,
                        QWidget* parent = nullptr);
    QLabel* value(int controlId) const;
};

}  // namespace radurad
