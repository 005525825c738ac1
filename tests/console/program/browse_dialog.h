// A Browse button's file dialog as a user meets it: the click on the button
// opens it, the test reads what it shows (its filter list, the name in its
// file-name field) and leaves it by a click on its Cancel.
#pragma once

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <functional>
#include <string>

namespace programtest {

struct ShownFileDialog {
    bool shown = false;
    QStringList filters;
    QString fileName;
};

// The descriptions of a filter text "text|pattern|text|pattern||": what the
// dialog's type list shows, one line a filter.
inline QStringList FilterDescriptions(const std::string& filter) {
    QStringList out;
    const QStringList fields = QString::fromStdString(filter).split('|');
    for (qsizetype i = 0; i + 1 < fields.size() && !fields[i].isEmpty(); i += 2) out << fields[i];
    return out;
}

inline bool IsFileDialog(QWidget* w) {
    return qobject_cast<QFileDialog*>(w) != nullptr;
}

// The handler of the file dialog (for OnNextModalThat(IsFileDialog, ...)):
// keeps what it shows in seen and closes it by a click on its Cancel.
inline std::function<void(QWidget*)> ReadAndCancel(ShownFileDialog& seen) {
    return [&seen](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        seen.shown = true;
        seen.filters = dialog->nameFilters();
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) seen.fileName = name->text();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QAbstractButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
        if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            dialog->reject();
    };
}

}  // namespace programtest
