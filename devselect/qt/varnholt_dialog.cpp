/*
 * Shows the window in which a unit model is picked, and the About window opened from it. The
 * constructor builds the widgets and then sets their state from a SelectionLogic whose Start()
 * must already have run, because the remembered choice and the running-console flag come from
 * there. OK leads through accept() to SelectionLogic::Ok, and its result decides whether the
 * window closes, reports a failure or simply stays. Failures of the console start and of the help
 * page both end in showMessage(), so one sink can take the place of the message box.
 */
#include "devselect/qt/varnholt_dialog.h"

#include "schedbackup/text/language_start.h"

#include "desktop/program_icon.h"

#include "platform/paths.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace varnholt {

namespace {
constexpr const char* kSection = "VARNHOLT";

// The banner in the top right corner of both dialogs: 140 x 42 pixels, the
// program's icon on a band in the colours of the console's caption bar.
QLabel* MakeBanner(QWidget* parent) {
    QPixmap picture(140, 42);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the label takes the pixmap, which must not be in use
        // by a painter at that point.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient band(0, 0, picture.width(), 0);
        band.setColorAt(0, QColor(0x2f, 0x7f, 0xc0));
        band.setColorAt(1, QColor(0xd8, 0xe8, 0xf4));
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        // The band is 42 - 8 = 34 pixels high, from 4 to 38. The 32-pixel icon drawn at 5 ends at
        // 37 and so keeps one pixel of band above and below it.
        p.drawRoundedRect(QRectF(0, 4, picture.width(), picture.height() - 8), 6, 6);
        p.drawPixmap(8, 5, vpdesktop::ProgramIcon(QStringLiteral("varnholt"), 32).pixmap(32, 32));
    }
    auto* banner = new QLabel(parent);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setPixmap(picture);
    return banner;
}

// The stretch takes up the free width and pushes the banner to the right edge; the outer layout
// takes ownership of the row.
void AddBanner(QWidget* parent, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(MakeBanner(parent));
    layout->addLayout(row);
}
}  // namespace

// The engine's bytes are decoded as UTF-8, which is what fromStdString expects.
QString Text(const char* section, const char* key) {
    return QString::fromStdString(tressavel::GetSectionText(section, key));
}

// The dialog keeps a reference to the logic, not a copy, so the logic must outlive it.
VarnholtDialog::VarnholtDialog(SelectionLogic& logic, QWidget* parent) : QDialog(parent), m_logic(logic) {
    setWindowTitle(Text(kSection, "IDCaption"));
    auto* layout = new QVBoxLayout(this);
    AddBanner(this, layout);
    layout->addWidget(new QLabel(Text(kSection, "IDOptionText"), this));
    m_group = new QButtonGroup(this);
    const char* optionKeys[] = {"IDOption1", "IDOption2"};
    for (int i = 0; i < 2; ++i) {
        m_options[i] = new QRadioButton(Text(kSection, optionKeys[i]), this);
        // The button ids equal the DeviceType values (0 for kDevice200, 1 for kDevice50), so
        // checkedId() can go to SelectionLogic::Ok unchanged and a device type can index
        // m_options.
        m_group->addButton(m_options[i], i);
        layout->addWidget(m_options[i]);
    }
    // A remembered value such as 7 gives kNoDevice (-1), which must not be used as an index; then
    // neither option is checked and OK stays disabled until the user clicks one.
    if (logic.checkedOption() != kNoDevice) m_options[logic.checkedOption()]->setChecked(true);

    m_warning = new QLabel(Text(kSection, "IDWarning"), this);
    m_warning->setWordWrap(true);
    m_warning->hide();
    layout->addWidget(m_warning);

    auto* buttons = new QHBoxLayout;
    m_about = new QPushButton(Text(kSection, "IDAboutMenuItem"), this);
    // Push buttons in a dialog are auto-default, so this one would take over the Enter key while
    // it has the focus. Switched off here and for Cancel, Enter stays with OK.
    m_about->setAutoDefault(false);
    // An empty About text leaves the dialog without the About command.
    m_about->setVisible(!m_about->text().isEmpty());
    buttons->addWidget(m_about);
    buttons->addStretch();
    m_ok = new QPushButton(Text(kSection, "IDOK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(Text(kSection, "IDCANCEL"), this);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &VarnholtDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &VarnholtDialog::reject);
    connect(m_about, &QPushButton::clicked, this, [this]() {
        VarnholtAboutDialog about(this);
        about.exec();
    });
    // idClicked comes from user clicks only, not from the setChecked call above, which is why the
    // constructor calls updateOk() itself at its end.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { updateOk(); });
    m_helpFolder = defaultHelpFolder();
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &VarnholtDialog::openHelp);

    if (logic.consoleRunning()) {
        // The running console has been told; this one starts nothing.
        for (QRadioButton* o : m_options) o->setEnabled(false);
        m_ok->setEnabled(false);
        m_ok->hide();
        m_warning->show();
        // With the dialog as its context object, the timer does nothing if the dialog has been
        // destroyed before the time is up. The close counts as a rejection, like Cancel.
        QTimer::singleShot(logic.closeAfterMs(), this, &QDialog::reject);
    }
    updateOk();
}

// Null for kNoDevice and other values outside the two models, so callers must test the result.
QRadioButton* VarnholtDialog::option(int deviceType) const {
    return deviceType == kDevice200 || deviceType == kDevice50 ? m_options[deviceType] : nullptr;
}

// checkedId() is -1 while no option is checked. A running console keeps OK disabled whatever is
// checked.
void VarnholtDialog::updateOk() {
    m_ok->setEnabled(!m_logic.consoleRunning() && m_group->checkedId() >= 0);
}

// Only a started console closes the dialog. After a failed start it stays open for another try,
// with the choice already stored. The last two results need no message: OK is disabled in both
// states, but accept() is public and can be reached without the button.
void VarnholtDialog::accept() {
    switch (m_logic.Ok(m_group->checkedId())) {
        case SelectionLogic::OkResult::Started:
            QDialog::accept();
            break;
        case SelectionLogic::OkResult::StartFailed:
            showMessage(Text(tressavel::kGlobalsSection, "IDKalvarre2"));
            break;
        case SelectionLogic::OkResult::Ignored:
        case SelectionLogic::OkResult::NothingChosen:
            break;
    }
}

QString VarnholtDialog::defaultHelpFolder() {
    // As the console finds its help: the installed data folder, else beside the programs.
    const std::string installed = platform::installedDataDir();
    // Without an installed data folder the result is ../HELP/English seen from the program's
    // folder, otherwise help/English below the data folder. The letter case of the two differs and
    // matters on a case-sensitive file system.
    const std::string root = installed.empty() ? platform::joinPath(platform::executableDir(), "../HELP")
                                               : platform::joinPath(installed, "help");
    return QString::fromStdString(platform::joinPath(root, "English"));
}

void VarnholtDialog::openHelp() {
    const QString page = m_helpFolder + "/" + kHelpPage;
    // Tested first so that the message can name the full path; the opener is then called only for
    // a page that was found.
    if (!QFileInfo(page).isFile()) {
        showMessage(Text(kSection, "IDHelpMissing").replace(QStringLiteral("%s"), QDir::toNativeSeparators(page)));
        return;
    }
    const bool opened =
        m_helpOpener ? m_helpOpener(page) : QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    if (!opened) showMessage(Text(kSection, "IDHelpNoBrowser"));
}

// With a sink set the call returns as soon as the sink does; otherwise it blocks until the user
// closes the box.
void VarnholtDialog::showMessage(const QString& text) {
    if (m_messageSink) {
        m_messageSink(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, Text("GENERIC", "APPNAME"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // device names and paths shown as written
    // Replaces Qt's own button label, so that the box is worded by the language engine like the
    // rest of the dialog.
    box.button(QMessageBox::Ok)->setText(Text("DIALOGS.MessageBox", "IDOK"));
    box.exec();
}

VarnholtAboutDialog::VarnholtAboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text("DIALOGS.IDD_ABOUTBOX", "CAPTION"));
    auto* layout = new QVBoxLayout(this);
    AddBanner(this, layout);
    // The program's icon to the left of the title, version and copyright lines.
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(vpdesktop::ProgramIcon(QStringLiteral("varnholt"), 32).pixmap(32, 32));
    // Keeps the icon level with the first line instead of centred against all three.
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* lines = new QVBoxLayout;
    for (const QString& line :
         {Text(kSection, "IDAppTitle"), QStringLiteral("Version: ") + kVersion, Text(kSection, "IDCopyright")}) {
        auto* label = new QLabel(line, this);
        // A label otherwise guesses the format and would interpret text that looks like markup.
        label->setTextFormat(Qt::PlainText);
        lines->addWidget(label);
    }
    top->addLayout(lines);
    layout->addLayout(top);
    auto* ok = new QPushButton(Text(kSection, "IDOK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
}

}  // namespace varnholt
