#include "console/shell/qt/qt_message_box.h"

#include "console/shell/messages.h"
#include "console/shell/shell_text.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace radurad {

int QtMessageBoxService::Show(const std::string& text, uint32_t type) {
    QMessageBox box(m_parent);
    box.setWindowTitle(QString::fromStdString(TS("GENERIC", "APPNAME")));
    box.setText(QString::fromStdString(text));
    switch (type & 0xF0) {
        case mb::kIconError:
            box.setIcon(QMessageBox::Critical);
            break;
        case mb::kIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case mb::kIconWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case mb::kIconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    std::vector<std::pair<int, QMessageBox::ButtonRole>> buttons;
    switch (type & 0x0F) {
        case mb::kOkCancel:
            buttons = {{mb::kIdOk, QMessageBox::AcceptRole}, {mb::kIdCancel, QMessageBox::RejectRole}};
            break;
        case mb::kYesNoCancel:
            buttons = {{mb::kIdYes, QMessageBox::YesRole},
                       {mb::kIdNo, QMessageBox::NoRole},
                       {mb::kIdCancel, QMessageBox::RejectRole}};
            break;
        case mb::kYesNo:
            buttons = {{mb::kIdYes, QMessageBox::YesRole}, {mb::kIdNo, QMessageBox::NoRole}};
            break;
        default:
            buttons = {{mb::kIdOk, QMessageBox::AcceptRole}};
            break;
    }
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const auto& [answer, role] : buttons) {
        QPushButton* b =
            box.addButton(QString::fromStdString(TS("DIALOGS.MessageBox", MessageBoxButtonKey(answer))), role);
        made.emplace_back(b, answer);
    }
    box.exec();
    for (const auto& [b, answer] : made)
        if (box.clickedButton() == b) return answer;
    // Closed without a button: the box's escape answer.
    return buttons.size() == 1 ? mb::kIdOk : (type & 0x0F) == mb::kYesNo ? mb::kIdNo : mb::kIdCancel;
}

}  // namespace radurad
