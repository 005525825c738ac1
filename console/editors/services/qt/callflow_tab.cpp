#include "console/editors/services/qt/callflow_tab.h"
#include "console/controls/qt/flat_header.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <map>

#include "console/controls/qt/quick_search_edit.h"
#include "console/controls/qt/window_utils.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/services/custom_service_drawing.h"
#include "console/tables/service_settings.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/tab_page_container.h"
#include "console/shell/qt/view_widget.h"
#include "console/common/registry_profile.h"
#include "console/text/qt/qt_translate.h"
#include "core/codec/encoderdecoder.h"
#include "core/engines/trace.h"
#include "core/foundation/ostrell.h"
#include "platform/registry.h"

namespace services {

namespace {

QString Tr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// Latin-1 turns each byte into exactly one character, so no byte sequence can fail to convert. The
// length is passed along, so the text does not end at a zero byte.
QString Show(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The prompt languages a menu can speak: "none", the prompt mode, then the
// languages of the unit's guidance record; empty without a unit table.
std::vector<std::string> PromptLanguages() {
    // The host, its codec and the unit's table can each be absent; the list is then empty.
    mailboxes::IMailboxHost* host = mailboxes::GetMailboxHost();
    CEncoderDecoder* codec = host ? host->GetEncoderDecoder() : nullptr;
    _ADMIEX* admi = host ? host->GetAdminTable() : nullptr;
    std::vector<std::string> names;
    if (!codec || !admi) return names;
    _VM::CString* list = nullptr;
    int count = 0;
    auto* guidance = reinterpret_cast<guidance_inf*>(admi->image + mailboxes::kGuidanceOffset);
    // The codec hands over an array that this function must give back through DeleteLanguageList.
    // The names are copied into strings first, since the array is gone afterwards.
    if (!codec->GetLanguageList(&list, &count, guidance, 1, 0, 1) || !list) return names;
    for (int i = 0; i < count; ++i) names.emplace_back(list[i].str());
    CEncoderDecoder::DeleteLanguageList(list);
    return names;
}

// The dialog template of the page (its help topic in a container).
constexpr int kCustomServicePageTemplate = 184;
// The controls the page's dialog section names: the label above the kinds,
// the quick search's label and the Edit button.
constexpr int kKindsLabelId = 1032;
constexpr int kSearchLabelId = 1030;
constexpr int kEditButtonId = 1082;

// Indexed by node kind, 0 to 4. The order must follow the kind numbers, because the constructor
// fills the list of kinds from it and the row number is later used as the kind.
constexpr const char* kKindKeys[] = {"IDMessageTabCustomServicePage_02", "IDMessageTabCustomServicePage_03",
                                     "IDMessageTabCustomServicePage_04", "IDMessageTabCustomServicePage_05",
                                     "IDMessageTabCustomServicePage_06"};

// The kind's icon, as the canvas draws it in the node's header.
// Made once: a new icon at every call would put new images into the pixmap
// cache each time a page shows. Kept for the life of the process.
QIcon KindIcon(int kind) {
    // Held by a pointer that is never deleted: a static map would be destroyed after main returns,
    // when the application object that pixmaps depend on may already be gone.
    static auto* const icons = new std::map<int, QIcon>;
    auto it = icons->find(kind);
    if (it == icons->end())
        it = icons->emplace(kind, QIcon(QPixmap::fromImage(customservice::NodeKindIcon(kind)))).first;
    return it->second;
}

// The service developers' switch: Settings\EnableCustomServiceDebug = 1 shows
// the count of used outside-number entries after every encoding.
bool CustomServiceDebugOn() {
    const std::string path =
        std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings";
    platform::RegKey key;
    // A key that cannot be opened counts as switched off, as does a missing value through the
    // default of 0. The registry is read at every call, so a change takes effect without a
    // restart.
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, path, key, false) != platform::RegResult::Ok)
        return false;
    return key.getDwordOr("EnableCustomServiceDebug", 0) == 1;
}

}  // namespace

CTabCustomServicePage::CTabCustomServicePage(QWidget* parent, radurad::CRaduradDoc& doc, CServiceSettings& settings)
    : CTabPageDlg(parent), m_doc(doc), m_settings(settings) {
    setObjectName(QStringLiteral("IDD_TAB_CUSTOM_SERVICE"));
    keepDescription = false;
    description()->hide();
    auto* row = new QHBoxLayout;
    body()->addLayout(row, 1);
    auto* left = new QVBoxLayout;
    row->addLayout(left);
    // The page's labels and its Edit button take their texts from the
    // page's dialog section (below); the texts here stand until then.
    auto* kindsLabel = new QLabel(Tr("IDMessageTabCustomServicePage_01"), this);
    text::SetControlId(kindsLabel, kKindsLabelId);
    left->addWidget(kindsLabel);
    m_kinds = new QListWidget(this);
    m_kinds->setObjectName(QStringLiteral("1019"));
    for (int kind = 0; kind < 5; ++kind) m_kinds->addItem(new QListWidgetItem(KindIcon(kind), Tr(kKindKeys[kind])));
    m_kinds->setCurrentRow(0);
    m_kinds->setMaximumWidth(200);
    m_kinds->setMaximumHeight(110);
    left->addWidget(m_kinds);
    auto* search = new QHBoxLayout;
    auto* searchLabel = new QLabel(Tr("IDCallFlowSearch"), this);
    text::SetControlId(searchLabel, kSearchLabelId);
    search->addWidget(searchLabel);
    // The page follows the field at every key release, so it reads the text
    // the key has just made.
    auto* quick = new ::controls::QuickSearchEdit(this);
    m_search = quick;
    m_search->setObjectName(QStringLiteral("1233"));
    m_search->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_search));
    search->addWidget(m_search);
    left->addLayout(search);
    m_services = new QTreeWidget(this);
    controls::UseFlatHeader(m_services);
    m_services->setObjectName(QStringLiteral("1234"));
    m_services->setColumnCount(2);
    m_services->setHeaderLabels({QStringLiteral("#"), Tr("IDMessageTabCustomServicePage_01")});
    // The number column as wide as the kind's icon beside three digits (up
    // to service 100), or its title, so that the name's title shows whole
    // in the narrow list.
    if (auto* header = qobject_cast<controls::CFlatHeaderCtrl*>(m_services->header())) {
        const int icon = m_services->iconSize().isValid() ? m_services->iconSize().width() : 16;
        const int margin = m_services->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_services) + 1;
        m_services->setColumnWidth(
            0, std::max(header->TitleWidth(0),
                        icon + m_services->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 6 * margin + 4));
    }
    m_services->setRootIsDecorated(false);
    m_services->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_services->setMaximumWidth(200);
    left->addWidget(m_services, 1);
    m_edit = new QPushButton(Tr("IDCallFlowEdit"), this);
    m_edit->setObjectName(QStringLiteral("1082"));
    text::SetControlId(m_edit, kEditButtonId);
    left->addWidget(m_edit, 0, Qt::AlignRight);

    m_canvas = new customservice::CallFlowCanvasWidget(this, doc.Services().messageBox);
    m_canvas->mailboxDigits = std::max(1, std::min(8, GetValidateParams().GetMailboxNumberLength()));
    // A node's mailbox is one of the document's mailboxes, whatever list an
    // open Mailboxes page gives the checks meanwhile (its unapplied edits are
    // not the unit's).
    m_canvas->mailboxCheck = [&doc](const std::string& text) -> std::optional<std::string> {
        CValidateParams& checks = GetValidateParams();
        // The owner before comes back however the check ends.
        struct OwnerFor {
            CValidateParams& checks;
            schema::IMailboxLookup* const before;
            ~OwnerFor() { checks.SetOwner(before); }
        } restore{checks, checks.GetOwner()};
        checks.SetOwner(&doc.Groups().Mailboxes());
        if (auto failure = checks.ValidateMailboxOrGroupNumber(text, false)) return failure->text;
        return std::nullopt;
    };
    m_canvas->promptLanguages = &PromptLanguages;
    m_canvas->isConnected = [&doc] { return doc.IsConnected(); };
    m_canvas->traceRunning = [&doc] {
        SPtr<ZAZEZIZUDIZuro> core = doc.Services().core ? doc.Services().core() : SPtr<ZAZEZIZUDIZuro>();
        SPtr<CSystemTraceEngine> trace = core ? core->GetSystemTraceEngine() : SPtr<CSystemTraceEngine>();
        return trace && trace->IsRealtimeTraceStarted();
    };
    row->addWidget(m_canvas, 1);
    m_canvas->installEventFilter(this);
    m_search->installEventFilter(this);

    m_canvas->onNodeAdded = [this](int kind, int number) {
        auto* item = new QTreeWidgetItem(m_services, {QString::number(number), QString()});
        item->setIcon(0, KindIcon(kind));
        if (const customservice::CFunction* node = m_canvas->Canvas().FindNode(number))
            item->setText(1, Show(node->GetDisplayName()));
    };
    m_canvas->onNodeDeleted = [this](int number) { delete RowOf(number); };
    m_canvas->onSelectionChanged = [this](int number, bool selected) {
        if (QTreeWidgetItem* item = RowOf(number)) item->setSelected(selected);
    };
    m_canvas->onSheetClosed = [this](int number) {
        const customservice::CFunction* node = m_canvas->Canvas().FindNode(number);
        if (QTreeWidgetItem* item = RowOf(number)) item->setText(1, node ? Show(node->GetDisplayName()) : QString());
    };
    m_canvas->Canvas().Model().SetOutsideCountReporter([](int used) {
        if (CustomServiceDebugOn()) ::controls::MessageBoxF("", "Number of Transfer to Outside = %d", {used});
    });
    m_canvas->Canvas().Model().SetModifiedHandler([this] {
        m_doc.SetModifiedFlag(true);
        m_doc.MarkGroupDirty(radurad::group::kServiceSettings, radurad::dirty3::kCustomServices);
    });

    connect(m_kinds, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ChooseKind(m_kinds->row(item)); });
    connect(m_services, &QTreeWidget::itemClicked, this, [this] { RowsSelected(false); });
    connect(m_services, &QTreeWidget::itemDoubleClicked, this, [this] { RowsSelected(true); });
    connect(quick, &::controls::QuickSearchEdit::keyReleased, this, [this] { QuickSearch(false); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { QuickSearch(true); });
    m_search->setProperty(radurad::kKeepsEnterProperty, true);  // Enter centres the node found
    // Enter on the list opens the selected service's page, as Edit does; it
    // does not press the page's OK.
    m_services->setProperty(radurad::kKeepsEnterProperty, true);
    m_services->installEventFilter(this);
    connect(m_edit, &QPushButton::clicked, this, &CTabCustomServicePage::EditSelected);
    text::TranslateDialogResource(this, "IDD_TAB_CUSTOM_SERVICE");
}

CTabCustomServicePage::~CTabCustomServicePage() = default;

// Loads once. Later showings return at once, so edits not yet applied survive switching between
// pages. After a failed decode m_loaded stays false: the next showing tries again, and
// ApplyPageData leaves the settings alone.
bool CTabCustomServicePage::ActivatePage() {
    if (m_loaded) return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    unsigned char* outside = nullptr;
    unsigned char* table = GetCustomServiceTableBuffers(m_settings, &outside);
    // The page works on copies of fixed size, so the settings' own buffers stay as they are while
    // the user edits.
    m_table.assign(table, table + customservice::kTableSize);
    m_outside.assign(outside, outside + customservice::kOutsideTableSize);
    // Decoding adds a row per node through onNodeAdded, so rows left from an earlier load must go
    // first.
    m_services->clear();
    const bool ok = m_canvas->Canvas().DecodeCustomServices(m_table, m_outside);
    // Restored before the message below, so that the box does not appear under the wait cursor;
    // each override needs exactly one restore.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        if (radurad::MessageBoxService* boxes = m_doc.Services().messageBox)
            boxes->Show(schema::GetTranslatedText("IDMsgTabCustomServicePage_cpp2"), radurad::mb::kOk);
        return false;
    }
    m_loaded = true;
    return true;
}

// A page that was never loaded has nothing to write and reports success. If encoding fails, the
// user sees the reason, false is returned and the settings' buffers are not touched.
bool CTabCustomServicePage::ApplyPageData() {
    if (!m_loaded) return true;
    const customservice::EncodeResult result = m_canvas->Canvas().EncodeCustomServices(m_table, m_outside);
    if (!result.ok()) {
        if (radurad::MessageBoxService* boxes = m_doc.Services().messageBox)
            boxes->Show(result.Message(), radurad::mb::kOk | radurad::mb::kIconWarning);
        return false;
    }
    // The buffers are asked for again instead of being kept from ActivatePage, so the result goes
    // to those the settings hold now.
    unsigned char* outside = nullptr;
    unsigned char* table = GetCustomServiceTableBuffers(m_settings, &outside);
    // The lengths come from the page's copies, which ActivatePage sized to the settings' buffers;
    // encoding must keep those sizes or these copies would run past the end.
    std::memcpy(table, m_table.data(), m_table.size());
    std::memcpy(outside, m_outside.data(), m_outside.size());
    return true;
}

void CTabCustomServicePage::OnPageNotify(radurad::ITabPage*, int32_t code, uint32_t) {
    // Only the low 16 bits are compared here, so anything in the upper half is ignored; the
    // replaced-settings code below must match as a whole.
    if ((code & 0xFFFF) == kNotifyDeletedMailboxes) RemoveMailboxes(m_doc.Groups().DeletedMailboxes());
    // The service settings were replaced (a roll-back): the flow is drawn again from them.
    if (code == kNotifySettingsReplaced) Reload();
}

bool CTabCustomServicePage::Reload() {
    if (!m_loaded) return true;  // the next showing loads
    // Must be cleared before the call below, as ActivatePage returns at once for a loaded page.
    // Edits not yet applied are dropped in favour of the settings' tables.
    m_loaded = false;
    m_canvas->Canvas().DeselectAll();
    return ActivatePage();
}

void CTabCustomServicePage::RemoveMailboxes(const std::vector<uint32_t>& numbers) {
    if (numbers.empty()) return;
    // The drawing goes through the unit's record form, where the operations
    // are reset as the unit's table is, and is drawn again from it: every
    // node shows what the unit will hold (a key reset to no operation is no
    // longer a key). A page not loaded yet takes the cleaned tables when it
    // loads. A drawing that cannot be encoded resets its own operations.
    std::vector<ClearedCustomServiceReference> cleared;
    if (m_loaded &&
        !Rework([&](unsigned char* table) { PurgeCustomServiceReferences(table, numbers, &cleared); }, false))
        m_canvas->Canvas().ResetMailboxOperations(numbers);
    // The menu keys reset take the texts of freed keys.
    std::vector<std::pair<int, int>> keys;
    for (const ClearedCustomServiceReference& r : cleared)
        if (r.kind == 0 && r.operation >= 1 && r.operation <= 12) keys.emplace_back(r.service, r.operation - 1);
    if (!keys.empty()) m_canvas->Canvas().ShowFreedKeys(keys);
    if (!m_table.empty()) PurgeCustomServiceReferences(m_table.data(), numbers);
}

void CTabCustomServicePage::ExtendMailboxNumbers(int newLength, const std::string& messageManager,
                                                 const std::string& systemManager) {
    // An empty manager number is passed on as a null pointer, not as an empty text.
    Rework([&](unsigned char* table) {
        ExtendCustomServiceMailboxDigits(table, newLength, messageManager.empty() ? nullptr : messageManager.c_str(),
                                         systemManager.empty() ? nullptr : systemManager.c_str());
    });
}

// Takes the drawing through encode, change and decode on local copies. True also covers a page not
// loaded and a change that altered nothing; false means the drawing could not be encoded and was
// left as it is. Neither m_table nor the settings are written here: the result reaches them with
// the next ApplyPageData.
bool CTabCustomServicePage::Rework(const std::function<void(unsigned char* table)>& change, bool tellFailure) {
    if (!m_loaded) return true;  // the page takes the cleaned tables when it loads
    // The nodes go through the unit's record form, where the shared clean-up
    // finds every operation that names a mailbox.
    std::vector<unsigned char> table = m_table, outside = m_outside;
    customservice::CEditorWnd& canvas = m_canvas->Canvas();
    if (!canvas.EncodeCustomServices(table, outside).ok()) {
        // The drawing cannot take the change: it keeps the references, and
        // the user is told so rather than left to find them.
        if (radurad::MessageBoxService* boxes = m_doc.Services().messageBox; boxes && tellFailure)
            boxes->Show(schema::GetTranslatedText("IDMsgTabCustomServicePage_cpp3"),
                        radurad::mb::kOk | radurad::mb::kIconWarning);
        return false;
    }
    // Compared after the change, so that an untouched table does not cause the list and the
    // drawing to be rebuilt for nothing.
    const std::vector<unsigned char> before = table;
    change(table.data());
    if (table == before) return true;
    // Without this the decode would append a second row for every service, and RowOf, which takes
    // the first match, would keep finding the old one.
    m_services->clear();
    canvas.DecodeCustomServices(table, outside);
    return true;
}

// Compares the whole text, so 5 finds the row "5" but not "15". Returns null when no row matches,
// which callers must check.
QTreeWidgetItem* CTabCustomServicePage::RowOf(int number) const {
    const QString text = QString::number(number);
    for (int i = 0; i < m_services->topLevelItemCount(); ++i)
        if (m_services->topLevelItem(i)->text(0) == text) return m_services->topLevelItem(i);
    return nullptr;
}

void CTabCustomServicePage::ChooseKind(int kind) {
    // Also stops the -1 that QListWidget::row gives for an item it does not hold.
    if (kind < 0 || kind > 4) return;
    m_canvas->Canvas().SetInsertKind(kind);
    m_canvas->Canvas().BeginInsert();
    m_canvas->Invalidate();
}

void CTabCustomServicePage::RowsSelected(bool centre) {
    customservice::CEditorWnd& canvas = m_canvas->Canvas();
    // Taken before DeselectAll, because the canvas reports deselected nodes through
    // onSelectionChanged, which clears the very rows being read. The loop below then selects nodes
    // and rows again from this copy.
    const QList<QTreeWidgetItem*> rows = m_services->selectedItems();
    canvas.DeselectAll();
    for (int i = 0; i < m_services->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_services->topLevelItem(i);
        if (!rows.contains(item)) continue;
        const int number = item->text(0).toInt();
        canvas.SelectNode(number, false);
        // With several rows selected each is scrolled to in list order, so the last of them has
        // the final say.
        if (centre) canvas.ScrollToNode(number);
        item->setSelected(true);
    }
    // One click brings the service clicked into view when it lies outside it.
    if (!centre)
        if (QTreeWidgetItem* clicked = m_services->currentItem(); clicked && rows.contains(clicked)) {
            // The current row can be one that a Ctrl+click has just deselected, hence the check
            // that it is among the selected rows. A service already in view is not scrolled to, so
            // the drawing stays still.
            const int number = clicked->text(0).toInt();
            if (!canvas.IsNodeInView(number)) canvas.ScrollToNode(number);
        }
    m_canvas->Invalidate();
}

// Runs after each key release and on Enter, where centre is true. The old selection goes first, so
// an empty field or an unknown number leaves nothing selected.
void CTabCustomServicePage::QuickSearch(bool centre) {
    customservice::CEditorWnd& canvas = m_canvas->Canvas();
    m_services->clearSelection();
    canvas.DeselectAll();
    const QString text = m_search->text();
    if (!text.isEmpty()) {
        // Going through a number drops leading zeros: "007" becomes 7 and finds the row "7", which
        // a comparison of the texts would miss.
        const int number = text.toInt();
        if (centre) canvas.ScrollToNode(number);
        if (QTreeWidgetItem* item = RowOf(number)) {
            canvas.SelectNode(number, false);
            item->setSelected(true);
        }
    }
    m_canvas->Invalidate();
}

void CTabCustomServicePage::EditSelected() {
    customservice::CEditorWnd& canvas = m_canvas->Canvas();
    // Judged by the canvas's selection, not the list's, so callers starting from the list must
    // bring the canvas into step first. None selected and several selected both end in the
    // message.
    if (canvas.Selection().size() != 1) {
        if (radurad::MessageBoxService* boxes = m_doc.Services().messageBox)
            boxes->Show(schema::GetTranslatedText("IDMsgTabCustomServicePage_cpp1"), radurad::mb::kOk);
        return;
    }
    canvas.OpenProperties(canvas.Selection().front(), false, &EditSheetCaptionKey);
    m_canvas->Invalidate();
}

bool CTabCustomServicePage::CanCopy() const {
    return !m_canvas->Canvas().Selection().empty();
}

bool CTabCustomServicePage::CanPaste() const {
    return m_canvas->Canvas().CanPaste();
}

bool CTabCustomServicePage::CanSelectAll() const {
    return !m_canvas->Canvas().Nodes().empty();
}

void CTabCustomServicePage::SelectAll() {
    customservice::CEditorWnd& canvas = m_canvas->Canvas();
    // Each selection reports back through onSelectionChanged, which marks the matching row, so the
    // list needs no handling of its own.
    for (const auto& node : canvas.Nodes())
        if (!canvas.IsSelected(node->m_number)) canvas.SelectNode(node->m_number, false);
    m_canvas->Invalidate();
}

void CTabCustomServicePage::Copy() {
    if (CanCopy()) m_canvas->CopySelection();
}

void CTabCustomServicePage::Cut() {
    if (CanCopy()) m_canvas->CutSelection();
}

void CTabCustomServicePage::Paste() {
    m_canvas->Paste(true);
}

void CTabCustomServicePage::Delete() {
    m_canvas->DeleteSelection();
}

bool CTabCustomServicePage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_canvas && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (ctrl && key->key() == Qt::Key_C) {
            Copy();
            return true;
        }
        if (ctrl && key->key() == Qt::Key_X) {
            Cut();
            return true;
        }
        if (ctrl && key->key() == Qt::Key_V) {
            Paste();
            return true;
        }
        if (ctrl && key->key() == Qt::Key_A) {
            SelectAll();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            Delete();
            return true;
        }
    }
    if (watched == m_services && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (!m_services->selectedItems().isEmpty()) {
                RowsSelected(true);
                EditSelected();
            }
            return true;
        }
    }
    return CTabPageDlg::eventFilter(watched, e);
}

const char* EditSheetCaptionKey(int kind) {
    static constexpr const char* kKeys[] = {"IDMessageTabCustomServicePage_08", "IDMessageTabCustomServicePage_09",
                                            "IDMessageTabCustomServicePage_10", "IDMessageTabCustomServicePage_11",
                                            "IDMessageTabCustomServicePage_12"};
    // A kind outside 0 to 4 gives an empty key, never a null pointer.
    return kind >= 0 && kind < 5 ? kKeys[kind] : "";
}

std::unique_ptr<CTabCustomServicePage> MakeCustomServiceTab(QWidget* parent, radurad::CRaduradDoc& doc,
                                                            CServiceSettings& settings) {
    return std::make_unique<CTabCustomServicePage>(parent, doc, settings);
}

std::unique_ptr<CTabCustomServicePage> MakeCustomServiceTab(QWidget* parent, radurad::CRaduradDoc& doc) {
    return MakeCustomServiceTab(parent, doc, doc.Groups().ServiceSettings());
}

bool RunCustomServiceDialog(QWidget* parent, radurad::CRaduradDoc& doc, const QString& caption) {
    // The settings must have been read before the page is built, since its first activation copies
    // the tables straight out of them; if the read fails, no dialog is shown.
    if (!doc.EnsureGroupRead(radurad::group::kServiceSettings)) return false;
    radurad::CTabPageContainerDlg dialog(parent);
    // Made without a parent and handed over to the dialog, which holds the page from here on.
    dialog.page = MakeCustomServiceTab(nullptr, doc);
    dialog.pageTemplate = kCustomServicePageTemplate;
    dialog.pageKeepDescription = false;
    dialog.caption = caption;
    dialog.resize(900, 600);
    // Blocks until the dialog closes; true only when it was accepted.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace services
