#include "console/shell/qt/qt_message_box.h"

#include "console/common/message_box_translator.h"
#include "console/common/messages.h"
#include "console/controls/qt/create_hook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QPushButton>

#include <utility>
#include <vector>

namespace radurad {

namespace {

QMessageBox::ButtonRole RoleOf(int answer) {
    switch (answer) {
        case mb_answer::kOk:
        case mb_answer::kRetry:
        case mb_answer::kTryAgain:
        case mb_answer::kContinue:
            return QMessageBox::AcceptRole;
        case mb_answer::kYes:
            return QMessageBox::YesRole;
        case mb_answer::kNo:
            return QMessageBox::NoRole;
        case mb_answer::kIgnore:
            return QMessageBox::ActionRole;
        default:
            return QMessageBox::RejectRole;
    }
}

// Fills a box with the text, the translated caption, the icon and the
// buttons of the type; the buttons with their answers.
std::vector<std::pair<QAbstractButton*, int>> FillBox(QMessageBox& box, const MessageBoxTexts& texts,
                                                      const std::string& text, uint32_t type) {
    box.setWindowTitle(QString::fromStdString(texts.caption));
    // The text names files, mailboxes and what the unit said: shown as it is
    // written, never read as markup (a file name with tags or a link).
    box.setTextFormat(Qt::PlainText);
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
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const MessageBoxButton& b : texts.buttons) {
        QAbstractButton* button = b.text.empty() ? static_cast<QAbstractButton*>(box.addButton(controls::StandardButtonOf(b.answer)))
                                                 : box.addButton(QString::fromStdString(b.text), RoleOf(b.answer));
        made.emplace_back(button, b.answer);
    }
    if (texts.defaultButton < made.size())
        if (auto* push = qobject_cast<QPushButton*>(made[texts.defaultButton].first)) box.setDefaultButton(push);
    // The box is translated already: the skin need not do it again.
    box.setProperty("raduradTranslated", true);
    return made;
}

}  // namespace

int QtMessageBoxService::Show(const std::string& text, uint32_t type) {
    return ShowCaptioned(text, std::string(), type);
}

int QtMessageBoxService::ShowCaptioned(const std::string& text, const std::string& caption, uint32_t type) {
    // Widgets live on the user-interface thread: a worker posts its text.
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    MessageBoxTexts texts = CMessageBoxTranslator::Translate(type);
    if (!caption.empty()) texts.caption = caption;
    // An owner not on screen (the console's window before it opens, while
    // the programmer code is asked) would place the box by its unshown
    // geometry, in the screen's corner: such a box is centred on the screen.
    QMessageBox box(m_parent && m_parent->isVisible() ? m_parent : nullptr);
    const auto made = FillBox(box, texts, text, type);
    box.exec();
    for (const auto& [b, answer] : made)
        if (box.clickedButton() == b) return answer;
    return texts.escapeAnswer;
}

int QtNoticeBoxService::Show(const std::string& text, uint32_t type) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return mb_answer::kOk;
    // Queued to the main loop from any thread; the box closes itself. Over
    // a modal window (a preview) it is that window's own, so that the modal
    // window does not block it.
    QMetaObject::invokeMethod(
        app,
        [text, type] {
            auto* box = new QMessageBox(QApplication::activeModalWidget());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->setObjectName(kNoticeBoxName);
            FillBox(*box, CMessageBoxTranslator::Translate(type), text, type);
            box->show();
        },
        Qt::QueuedConnection);
    return mb_answer::kOk;
}

}  // namespace radurad
