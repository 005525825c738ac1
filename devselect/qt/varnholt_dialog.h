// The device-selection dialog: two options for the two unit models, OK and
// Cancel, and the warning shown in place of OK while a console runs (the
// dialog then closes by itself after ten seconds). Its logic is
// SelectionLogic; every text comes from the language engine.
#pragma once

#include "devselect/selection.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace varnholt {

// The text of (section, key) from the program's language engine.
QString Text(const char* section, const char* key);

class VarnholtDialog : public QDialog {
    Q_OBJECT
public:
    explicit VarnholtDialog(SelectionLogic& logic, QWidget* parent = nullptr);

    QRadioButton* option(int deviceType) const;
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* aboutButton() const { return m_about; }
    QLabel* warning() const { return m_warning; }

    // Where failure messages go (a message box by default).
    void setMessageSink(std::function<void(const QString&)> sink) { m_messageSink = std::move(sink); }

    // F1 opens the installation manual of the help beside the console (the
    // folder given here; by default the shipped English help) through the
    // opener (the desktop's browser by default); a missing manual is named.
    void setHelpFolder(const QString& folder) { m_helpFolder = folder; }
    void setHelpOpener(std::function<bool(const QString& path)> opener) { m_helpOpener = std::move(opener); }
    static QString defaultHelpFolder();
    static constexpr const char* kHelpPage = "im50_200.htm";

    void accept() override;

private:
    void updateOk();
    void showMessage(const QString& text);
    void openHelp();

    SelectionLogic& m_logic;
    QButtonGroup* m_group = nullptr;
    QRadioButton* m_options[2] = {};
    QLabel* m_warning = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_about = nullptr;
    std::function<void(const QString&)> m_messageSink;
    QString m_helpFolder;
    std::function<bool(const QString& path)> m_helpOpener;
};

// The About box: program title, "Version: 2.011" and copyright.
class VarnholtAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit VarnholtAboutDialog(QWidget* parent = nullptr);
    static constexpr const char* kVersion = "2.011";
};

}  // namespace varnholt
