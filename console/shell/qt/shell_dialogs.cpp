/*
 * Builds the console's small dialogs in code: asking for the programmer code, changing it,
 * choosing the language and showing the software versions. Each constructor creates its widgets
 * with numeric control ids, then hands the dialog and its resource name to the translation, and
 * only afterwards puts in what is known at run time, such as lists, versions or a title of its
 * own. Two dialogs leave their decisions to a logic object: accept() passes it the user's input,
 * and for the code change its result decides whether the dialog closes. The code question runs
 * through a small adapter that keeps one dialog and shows it again for each question.
 */
#include "console/shell/qt/shell_dialogs.h"

#include "console/shell/app_commands.h"
#include "console/shell/help_topics.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/qt/splash_screen.h"
#include "console/shell/splash_mask.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_format.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace radurad {

namespace {

constexpr int kIdOk = 1, kIdCancel = 2, kIdHelp = 57670;

// The bytes are read as UTF-8; the edits' toStdString() calls give UTF-8 back, so texts survive
// the way in both directions.
QString shellText(const std::string& s) {
    return QString::fromStdString(s);
}

QLabel* addLabel(QWidget* parent, int id) {
    auto* l = new QLabel(parent);
    text::SetControlId(l, id);
    return l;
}

// A maxLength of 0 or less keeps QLineEdit's own limit. The code question passes 0, the change
// dialog its kMaxCodeLength.
QLineEdit* addPasswordEdit(QWidget* parent, int id, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    if (maxLength > 0) e->setMaxLength(maxLength);
    text::SetControlId(e, id);
    return e;
}

// OK, Cancel and Help in a row; OK and Cancel end the dialog.
QDialogButtonBox* addButtons(QDialog* dialog, bool cancel, bool help) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    text::SetControlId(ok, kIdOk);
    ok->setDefault(true);
    if (cancel) text::SetControlId(box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), kIdCancel);
    if (help) text::SetControlId(box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole), kIdHelp);
    // accept and reject are virtual, so these connections reach the overrides: OK in the change
    // dialog runs its check first and may leave the dialog open.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Help opens the topic of the dialog's help id (its resource id); when no
    // page opens the user is told, as F1 does.
    QObject::connect(box, &QDialogButtonBox::helpRequested, dialog, [dialog] {
        // The property is read at the click, not when the button is made. A dialog that never set
        // it would ask for topic 0.
        if (!ShowContextHelp(dialog->property("raduradHelpId").toUInt(), false))
            QtMessageBoxService(dialog).Show(radurad::HelpFailureText(), mb::kOk);
    });
    return box;
}

// The change dialog's picture beside its edits: a padlock, the code that
// locks the console.
QPixmap PadlockPixmap(int side) {
    QPixmap pixmap(side, side);
    // A new pixmap has undefined contents, so it is cleared before the painter starts; what is not
    // drawn stays transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a grid of 32 by 32. At side 64 a unit is 2 pixels, so the body,
    // 22 units wide, becomes 44 pixels.
    const qreal unit = side / 32.0;
    const QColor frame = QApplication::palette().color(QPalette::WindowText);
    painter.setPen(QPen(frame, 3 * unit));
    painter.setBrush(Qt::NoBrush);
    // The shackle: a half ring over the body with its legs down into it.
    painter.drawArc(QRectF(9 * unit, 3 * unit, 14 * unit, 14 * unit), 0, 180 * 16);
    // The ring's box runs from y 3 to 17, so its half ring ends at y 10, where the legs take over.
    // They reach y 15, one unit into the body that starts at 14; the body is drawn later and
    // covers their ends.
    painter.drawLine(QPointF(9 * unit, 10 * unit), QPointF(9 * unit, 15 * unit));
    painter.drawLine(QPointF(23 * unit, 10 * unit), QPointF(23 * unit, 15 * unit));
    painter.setPen(QPen(frame, 1.5 * unit));
    painter.setBrush(QColor(0xD4, 0xA0, 0x17));
    painter.drawRoundedRect(QRectF(5 * unit, 14 * unit, 22 * unit, 16 * unit), 2 * unit, 2 * unit);
    // The keyhole.
    painter.setPen(Qt::NoPen);
    painter.setBrush(frame);
    painter.drawEllipse(QPointF(16 * unit, 20.5 * unit), 2.2 * unit, 2.2 * unit);
    painter.drawRect(QRectF(15 * unit, 21 * unit, 2 * unit, 5 * unit));
    return pixmap;
}

}  // namespace

CAskProgrammerCodeDlg::CAskProgrammerCodeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_ASK_PROGRAMMER_CODE");
    setProperty("raduradHelpId", 257);
    auto* grid = new QGridLayout(this);
    // What the code is for: the console was locked with it.
    auto* explanation = new QLabel(shellText(T("IDMessageAskProgrammerCodeDlgExplain")), this);
    explanation->setObjectName("codeExplanation");
    explanation->setWordWrap(true);
    grid->addWidget(explanation, 0, 0, 1, 2);
    grid->addWidget(addLabel(this, 5078), 1, 0);
    m_edit = addPasswordEdit(this, 1266, 0);
    grid->addWidget(m_edit, 1, 1);
    grid->addWidget(addButtons(this, true, true), 2, 0, 1, 2);
    text::TranslateDialogResource(this, "IDD_ASK_PROGRAMMER_CODE");
    // A word-wrapped label can shrink to a narrow column. The minimum keeps about 45 average
    // characters to a line: 315 pixels when a character averages 7.
    explanation->setMinimumWidth(fontMetrics().averageCharWidth() * 45);
}

void CAskProgrammerCodeDlg::showEvent(QShowEvent* event) {
    // Centred over its owner, or over the screen when the console's window
    // is not shown yet (the code is asked before it opens).
    adjustSize();
    // A hidden parent counts as none. For a visible one its top-level window is taken, so the
    // dialog is centred over the whole window even when the parent is a widget inside it.
    const QWidget* owner = parentWidget() && parentWidget()->isVisible() ? parentWidget()->window() : nullptr;
    const QRect area = owner ? owner->frameGeometry()
                       : screen()   ? screen()->availableGeometry()
                                    : QRect();
    // width() and height() are final only because adjustSize() ran first. On a screen area of 1920
    // by 1080 at the origin the centre is (959, 539), so a dialog of 400 by 200 moves to (759,
    // 439). Without a valid area the position is left alone.
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

std::string CAskProgrammerCodeDlg::code() const {
    return m_edit->text().toStdString();
}

QtCodeEntryUi::QtCodeEntryUi(MessageBoxService& boxes, QWidget* parent) : m_boxes(boxes), m_parent(parent) {}

QtCodeEntryUi::~QtCodeEntryUi() {
    // Deleting the dialog also takes it off its parent's list of children, so the parent does not
    // delete it a second time.
    delete m_dialog;
}

CAskProgrammerCodeDlg& QtCodeEntryUi::dialog() {
    // Made when first asked for: a start without a code shows none.
    if (!m_dialog) m_dialog = new CAskProgrammerCodeDlg(m_parent);
    return *m_dialog;
}

std::optional<std::string> QtCodeEntryUi::AskCode() {
    CAskProgrammerCodeDlg& d = dialog();
    // The dialog is reused, so the edit still holds the text of the previous question; with it
    // selected, the first key typed replaces it.
    d.edit()->selectAll();
    d.edit()->setFocus();
    // No value means the user cancelled. OK with an empty edit returns an empty string instead,
    // and the caller can tell the two apart.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.code();
}

CChangeProgrammerCodeDlg::CChangeProgrammerCodeDlg(MessageBoxService& boxes, QWidget* parent, std::string path)
    : QDialog(parent), m_logic(std::move(path)), m_boxes(boxes) {
    setObjectName("IDD_CHANGE_PROGRAMMER_CODE");
    setProperty("raduradHelpId", 2004);
    auto* grid = new QGridLayout(this);
    const int max = CChangeProgrammerCode::kMaxCodeLength;
    m_old = addPasswordEdit(this, CChangeProgrammerCode::kOldCodeEdit, max);
    m_new = addPasswordEdit(this, CChangeProgrammerCode::kNewCodeEdit, max);
    m_confirm = addPasswordEdit(this, CChangeProgrammerCode::kConfirmEdit, max);
    // The template's icon on the left, beside the three rows.
    auto* icon = new QLabel(this);
    icon->setObjectName("CodeIcon");
    icon->setPixmap(PadlockPixmap(32));
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop | Qt::AlignLeft);
    // Pairs each label's control id with its edit. The order here is the order of the rows, and
    // also the tab order follows the edits' creation above, so keep both alike.
    const std::pair<int, QLineEdit*> rows[] = {{5147, m_old}, {5148, m_new}, {5149, m_confirm}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        grid->addWidget(addLabel(this, label), row, 1);
        grid->addWidget(edit, row++, 2);
    }
    // row is 3 after the loop: the buttons stand under the three rows the icon spans and across
    // all three columns.
    grid->addWidget(addButtons(this, true, true), row, 0, 1, 3);
    text::TranslateDialogResource(this, "IDD_CHANGE_PROGRAMMER_CODE");
    // Set after the translation so that this title is the one that stays.
    setWindowTitle(shellText(T("IDMessageChangeProgrammerCodeDlgCpp00")));
    m_logic.Open();
    // Asked after Open(). A disabled edit still takes part in accept(), which passes its text on
    // like the others.
    m_old->setEnabled(m_logic.OldCodeEnabled());
}

// Returns null for an id that is none of the three edits; accept() relies on this when the result
// names no edit to focus.
QLineEdit* CChangeProgrammerCodeDlg::edit(int controlId) const {
    switch (controlId) {
        case CChangeProgrammerCode::kOldCodeEdit:
            return m_old;
        case CChangeProgrammerCode::kNewCodeEdit:
            return m_new;
        case CChangeProgrammerCode::kConfirmEdit:
            return m_confirm;
        default:
            return nullptr;
    }
}

void CChangeProgrammerCodeDlg::accept() {
    // The logic gets the message boxes along with the three texts. Unless its result says close,
    // the dialog stays open with the texts as typed, and the focus moves to the edit the result
    // names.
    const CChangeProgrammerCode::Result r = m_logic.OnOK(m_old->text().toStdString(), m_new->text().toStdString(),
                                                         m_confirm->text().toStdString(), m_boxes);
    if (r.close) {
        QDialog::accept();
        return;
    }
    if (QLineEdit* e = edit(r.focus)) e->setFocus();
}

CLanguageDlg::CLanguageDlg(QWidget* parent, const std::string& folder) : QDialog(parent) {
    setObjectName("IDD_LANGUAGE");
    setProperty("raduradHelpId", 216);
    auto* grid = new QGridLayout(this);
    grid->addWidget(addLabel(this, 5046), 0, 0);
    m_current = addLabel(this, 1179);
    m_current->setMinimumWidth(200);
    grid->addWidget(m_current, 0, 1);
    grid->addWidget(addLabel(this, 5047), 1, 0);
    m_list = new QComboBox(this);
    text::SetControlId(m_list, 1180);
    grid->addWidget(m_list, 1, 1);
    grid->addWidget(addButtons(this, true, true), 2, 0, 1, 2);
    text::TranslateDialogResource(this, "IDD_LANGUAGE");

    m_choice.Init(folder);
    for (const std::string& name : m_choice.Languages()) m_list->addItem(shellText(name));
    // Selected() is used as a row of the list, so the names must stay in the order Languages()
    // gives them; sorting the combo box would break this and the index passed in accept().
    m_list->setCurrentIndex(m_choice.Selected());
    m_current->setText(shellText(m_choice.CurrentLanguage()));
}

void CLanguageDlg::accept() {
    m_choice.OnOK(m_list->currentIndex());
    QDialog::accept();
}

QWidget* MakeProductHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(header);
    icon->setObjectName("ProductIcon");
    const QIcon programIcon = QApplication::windowIcon();
    // Without a program icon the label stays empty, but the picture beside it is still shown.
    if (!programIcon.isNull()) icon->setPixmap(programIcon.pixmap(32, 32));
    auto* picture = new QLabel(header);
    picture->setObjectName("ProductPicture");
    const QImage image = CSplashScreenEx::MakePicture();
    QPixmap productPicture = QPixmap::fromImage(image);
    // Pixels of exactly the colour kSplashTransparent are masked out, so the dialog's background
    // shows there; a slightly different shade would stay visible.
    productPicture.setMask(
        QBitmap::fromImage(image.createMaskFromColor(QColor::fromRgb(kSplashTransparent).rgb(), Qt::MaskInColor)));
    picture->setPixmap(productPicture);
    row->addWidget(icon, 0, Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(picture, 0, Qt::AlignTop | Qt::AlignLeft);
    row->addStretch(1);
    return header;
}

std::string SoftwareVersionText(const SoftwareVersionLine& line) {
    return text::FormatText("IDS_SoftwareVersion_cpp_Version", T("IDS_SoftwareVersion_cpp_Version"),
                            {line.version, line.dateTime});
}

CSoftwareVersionDlg::CSoftwareVersionDlg(const std::array<SoftwareVersionLine, 3>& versions,
                                         const std::string& productId, QWidget* parent)
    : QDialog(parent) {
    setObjectName("IDD_SOFTWARE_VERSION");
    setProperty("raduradHelpId", 207);
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeProductHeader(this), 0, 0, 1, 2, Qt::AlignTop | Qt::AlignLeft);
    // Labels 1267 to 1270 beside the values 1360 (IPL), 1361 (main), 1362 (DSP), 1363 (product ID).
    const std::pair<int, int> rows[] = {{1267, 1360}, {1268, 1361}, {1269, 1362}, {1270, 1363}};
    // The product header has row 0. The four pairs fill rows 1 to 4, which leaves row 5 for the
    // line and row 6 for the button.
    int row = 1;
    for (const auto& [label, value] : rows) {
        grid->addWidget(addLabel(this, label), row, 0);
        grid->addWidget(addLabel(this, value), row++, 1);
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row++, 0, 1, 2);
    grid->addWidget(addButtons(this, false, false), row, 0, 1, 2);
    text::TranslateDialogResource(this, "IDD_SOFTWARE_VERSION");
    // The dialog skin makes these labels bold when it dresses the dialog.
    SetBoldStatics(this, {1267, 1268, 1269, 1270});
    // Runs after the translation. Entry 0 goes to label 1360, entry 1 to 1361 and entry 2 to 1362,
    // so the caller's array must be in that order.
    for (int i = 0; i < 3; ++i)
        value(1360 + i)->setText(shellText(SoftwareVersionText(versions[static_cast<size_t>(i)])));
    value(1363)->setText(shellText(productId));
}

// Searches all labels below the dialog, nested ones included, and gives null for an unknown id.
// The constructor uses the result unchecked, so the ids 1360 to 1363 must remain in its table of
// rows.
QLabel* CSoftwareVersionDlg::value(int controlId) const {
    for (QLabel* l : findChildren<QLabel*>())
        if (text::ControlIdOf(l) == controlId) return l;
    return nullptr;
}

}  // namespace radurad
