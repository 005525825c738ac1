#include "console/controls/models/param_tree_model.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/value_dates.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

namespace controls {

namespace {

constexpr uint32_t kGreyRef = 0x808080;
constexpr int kMaxDuplicateItems = 5000;
constexpr size_t kMaxPathChars = 259;

QColor TreeColorFromRef(uint32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t bar = path.find('|', start);
        const std::string token = path.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!token.empty()) tokens.push_back(token);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return tokens;
}

uint32_t AttributesOf(const CParametersNode* node) {
    return node && node->GetParameterDescriptor() ? node->GetParameterDescriptor()->GetGenericAttributes() : 0;
}

std::string StripCopySuffix(const std::string& name) {
    const size_t at = name.find(" (#");
    return at == std::string::npos ? name : name.substr(0, at);
}

}  // namespace

CExportedTree::~CExportedTree() {
    m_tree.Detach();
    if (m_model) m_model->m_exportGuard = false;
}

int CParametersTreeModel::Item::Row() const {
    if (!parent) return 0;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        if (parent->children[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

CParametersTreeModel::CParametersTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
CParametersTreeModel::~CParametersTreeModel() = default;

CParametersTreeModel::Item* CParametersTreeModel::ItemOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    return static_cast<Item*>(index.internalPointer());
}

QModelIndex CParametersTreeModel::IndexOf(const Item* item, int column) const {
    if (!item || item == &m_root) return {};
    return createIndex(item->Row(), column, const_cast<Item*>(item));
}

QModelIndex CParametersTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column > 1 || row < 0) return {};
    const Item* p = parent.isValid() ? ItemOf(parent) : &m_root;
    if (!p || parent.column() > 0 || row >= static_cast<int>(p->children.size())) return {};
    return createIndex(row, column, p->children[static_cast<size_t>(row)].get());
}

QModelIndex CParametersTreeModel::parent(const QModelIndex& child) const {
    const Item* item = ItemOf(child);
    if (!item || !item->parent || item->parent == &m_root) return {};
    return IndexOf(item->parent);
}

int CParametersTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const Item* p = parent.isValid() ? ItemOf(parent) : &m_root;
    return p ? static_cast<int>(p->children.size()) : 0;
}

int CParametersTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 2;
}

void CParametersTreeModel::SetColumnTitles(std::string parameter, std::string value) {
    m_columnTitles[0] = std::move(parameter);
    m_columnTitles[1] = std::move(value);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 1);
}

QVariant CParametersTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section >= 0 && section < 2 && !m_columnTitles[section].empty())
        return ToDisplayText(m_columnTitles[section]);
    return ToDisplayText(text::GetSectionText("ParametersTree", section == 0 ? "IDParameter" : "IDValue"));
}

QVariant CParametersTreeModel::data(const QModelIndex& index, int role) const {
    const Item* item = ItemOf(index);
    if (!item) return {};
    const CParametersNode* node = item->node.get();
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    const uint32_t attrs = AttributesOf(node);
    switch (role) {
        case Qt::DisplayRole:
            return ToDisplayText(index.column() == 0 ? item->name : item->value);
        case Qt::EditRole:
            return ToDisplayText(index.column() == 0 ? item->name : item->value);
        case Qt::CheckStateRole:
            if (index.column() != 0 || !(attrs & (Attr::kCheckBox | Attr::kOption))) return {};
            return GetItemCheck(index) == 1 ? Qt::Checked : Qt::Unchecked;
        case Qt::FontRole: {
            const TreeItemColor* record = m_colors.GetItemColor(item, index.column());
            if (!item->bold && !record) return {};
            QFont f;
            f.setBold(item->bold);
            return record ? ApplyFontChange(f, record->font) : f;
        }
        case Qt::ForegroundRole: {
            const TreeItemColor* record = item->locked ? nullptr : m_colors.GetItemColor(item, index.column());
            return TreeColorFromRef(record ? record->textColor : item->color);
        }
        case kSelectedTextColorRole: {
            const TreeItemColor* record = item->locked ? nullptr : m_colors.GetItemColor(item, index.column());
            return record ? QVariant(TreeColorFromRef(record->selectedTextColor)) : QVariant();
        }
        case Qt::ToolTipRole:
            return index.column() == 1 ? ToDisplayText(item->value) : QVariant();
        case kGenericAttributesRole:
            return attrs;
        case kEditorKindRole:
            return item->locked ? static_cast<int>(kEditorNone) : GetEditorKind(node);
        case kEnumTextsRole: {
            QStringList list;
            for (int i = 0; d && i < d->GetEnumCount(); ++i) list << ToDisplayText(d->GetEnumAsStringAt(i).str());
            return list;
        }
        case kMaxBytesRole:
            return d ? d->GetMaxTextLen() : 0;
        case kValidationMessageRole:
            return ToDisplayText(item->lastMessage);
        case kImageRole:
            return item->image;
        case kLockedRole:
            return item->locked;
        case kHiddenRole:
            return item->hidden;
        case kTextIdRole:
            return node ? QString::fromStdString(node->ML_GetTextID().str()) : QString();
        case kDateValueRole: {
            if (!d) return {};
            const int kind = GetEditorKind(node);
            if ((kind == kEditorDateOrNone || kind == kEditorTimeOrNone) && !(d->GetState() & 0x8)) return QDateTime();
            return PickerStartDate(d->GetValue().GetDate(), kind == kEditorTime || kind == kEditorTimeOrNone, Now());
        }
        default:
            return {};
    }
}

Qt::ItemFlags CParametersTreeModel::flags(const QModelIndex& index) const {
    const Item* item = ItemOf(index);
    if (!item) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const uint32_t attrs = AttributesOf(item->node.get());
    if (item->locked) return f;
    if (index.column() == 0 && (attrs & (Attr::kCheckBox | Attr::kOption))) f |= Qt::ItemIsUserCheckable;
    const int kind = GetEditorKind(item->node.get());
    // A value its descriptor keeps read-only (a manager's fixed name) opens no editor.
    const CParameterDescriptor* d = item->node ? item->node->GetParameterDescriptor() : nullptr;
    if (index.column() == 1 && kind != kEditorNone && kind != kEditorCheck && (!d || d->IsEditable()))
        f |= Qt::ItemIsEditable;
    return f;
}

int CParametersTreeModel::GetEditorKind(const CParametersNode* node) {
    if (!node || !node->GetParameterDescriptor()) return kEditorNone;
    const uint32_t a = node->GetParameterDescriptor()->GetGenericAttributes();
    // An option that carries a number (a mailbox, an extension, a custom
    // service) has its number typed in its value cell; other options have no
    // editor.
    if (a & Attr::kOption) return (a & Attr::kText) && !(a & Attr::kList) ? kEditorText : kEditorNone;
    return EditorKindOf(a);
}

NotifyAnswer CParametersTreeModel::Notify(int kind, const QModelIndex& item, const std::string& text) {
    if (!m_notify) return std::nullopt;
    CParametersCtrlNotify n;
    n.window = this;
    n.kind = kind;
    n.node = GetItemNode(item);
    n.text = text;
    return m_notify(n);
}

// --- building and refreshing

bool CParametersTreeModel::SetParametersTree(const CParametersTree* tree, IProgressSink* progress) {
    // The new items are made and refreshed apart, while the views still show
    // the old ones (the progress window pumps events meanwhile); the reset
    // only swaps them, with no event pumped between its begin and its end.
    // The fill always ends whole, since every page reads its tree back from
    // the items and a tree cut short would lose the nodes it lacks.
    Item fresh;
    const int shownCount = m_itemCount;
    m_itemCount = 0;
    Item* first = nullptr;
    if (tree) {
        if (progress) {
            progress->SetStatus(text::GetTranslatedText("IDMessage1ParametersTreeCtrl_01"));
            progress->SetRange(tree->GetItemCount());
        }
        InsertBranch(*tree, tree->GetRootItem(), &fresh, 0, progress, &first);
        if (progress) {
            progress->SetStatus(text::GetTranslatedText("IDMessage1ParametersTreeCtrl_02"));
            progress->SetRange(tree->GetItemCount());
        }
    }
    const int freshCount = m_itemCount;
    m_itemCount = shownCount;
    for (auto& top : fresh.children)
        WalkItems(top.get(), [&](Item* i) {
            if (progress) progress->Step();
            RefreshOne(i, false);
            return true;
        });
    beginResetModel();
    std::vector<std::unique_ptr<Item>> old = std::move(m_root.children);
    m_root.children = std::move(fresh.children);
    for (auto& top : m_root.children) top->parent = &m_root;
    m_itemCount = freshCount;
    endResetModel();
    // The old items go once no view refers to them any more.
    old.clear();
    WalkItems(nullptr, [&](Item* i) {
        if (i->hidden) Q_EMIT hiddenChanged(IndexOf(i), true);
        if (AttributesOf(i->node.get()) & Attr::kExpanded) Q_EMIT expandRequested(IndexOf(i));
        return true;
    });
    Item* select = nullptr;
    for (auto& top : m_root.children) {
        if (!top->node || !(AttributesOf(top->node.get()) & Attr::kHidden)) {
            Q_EMIT expandRequested(IndexOf(top.get()));
            if (!select) select = top.get();
        }
    }
    if (select) Q_EMIT selectRequested(IndexOf(select));
    return true;
}

void CParametersTreeModel::InsertBranch(const CParametersTree& source, const CParametersNode* node, Item* parent,
                                        int position, IProgressSink* progress, Item** first) {
    for (; node; node = source.GetNextSiblingItem(node)) {
        if (progress) progress->Step();
        auto item = std::make_unique<Item>();
        item->node.reset(node->Clone());
        item->name = node->GetName().str();
        item->parent = parent;
        Item* raw = item.get();
        parent->children.insert(
            parent->children.begin() + std::min<size_t>(static_cast<size_t>(position), parent->children.size()),
            std::move(item));
        ++position;
        ++m_itemCount;
        if (first && !*first) *first = raw;
        if (source.ItemHasChildren(node)) InsertBranch(source, source.GetChildItem(node), raw, 0, progress, nullptr);
    }
}

void CParametersTreeModel::RefreshOne(Item* item, bool emitChange) {
    CParametersNode* node = item->node.get();
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    const uint32_t attrs = AttributesOf(node);
    if (node && (node->GetStyle() & 0x1)) item->bold = true;
    if (attrs & (Attr::kCheckBox | Attr::kOption)) {
        SetCheck(item, d && (d->GetState() & 0x1));
    } else {
        item->image = (!m_hasButtons || (attrs & Attr::kNoIcon)) ? kImagePencil
                      : item->children.empty()                   ? kImagePage
                                                                 : kImageFolder;
    }
    const bool disabled = d && d->IsDisabled();
    item->locked = disabled;
    item->color = disabled ? kGreyRef : (node ? node->GetColor() : 0);
    const bool hide = (attrs & Attr::kHidden) != 0;
    const bool hiddenChange = hide != item->hidden;
    item->hidden = hide;
    const int kind = GetEditorKind(node);
    if (!d || d->GetValue().IsEmptyOrNull()) {
        item->value.clear();
    } else if ((kind == kEditorDateOrNone || kind == kEditorTimeOrNone) && !(d->GetState() & 0x8)) {
        item->value = text::GetTranslatedText("IDMessage1ParametersTreeCtrl_05");  // an unset date or time
    } else if ((attrs & Attr::kPath) && (attrs & Attr::kPathShortened)) {
        std::string v = d->GetValueAsString(true).str();
        item->value =
            v.empty() ? text::GetTranslatedText("IDMessage1ParametersTreeCtrl_03") : v.substr(0, kMaxPathChars);
    } else {
        item->value = d->GetValueAsString(true).str();
    }
    if (emitChange) {
        ChangedRow(item);
        if (hiddenChange) Q_EMIT hiddenChanged(IndexOf(item), hide);
    }
}

void CParametersTreeModel::ChangedRow(Item* item) {
    if (!item || item == &m_root) return;
    Q_EMIT dataChanged(IndexOf(item, 0), IndexOf(item, 1));
}

void CParametersTreeModel::WalkItems(Item* start, const std::function<bool(Item*)>& visit) const {
    std::function<bool(Item*)> walk = [&](Item* i) {
        if (!visit(i)) return false;
        for (auto& c : i->children) {
            if (!walk(c.get())) return false;
        }
        return true;
    };
    if (start) {
        walk(start);
        return;
    }
    for (auto& top : m_root.children) {
        if (!walk(top.get())) return;
    }
}

void CParametersTreeModel::RefreshItem(const QModelIndex& item) {
    if (Item* i = ItemOf(item)) RefreshOne(i, true);
}

void CParametersTreeModel::RefreshAll() {
    WalkItems(nullptr, [&](Item* i) {
        RefreshOne(i, false);
        if (AttributesOf(i->node.get()) & Attr::kExpanded) Q_EMIT expandRequested(IndexOf(i));
        return true;
    });
    if (!m_root.children.empty())
        Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(m_root.children.size()) - 1, 1));
    WalkItems(nullptr, [&](Item* i) {
        ChangedRow(i);
        Q_EMIT hiddenChanged(IndexOf(i), i->hidden);
        return true;
    });
}

void CParametersTreeModel::RefreshChildren(const QModelIndex& item) {
    Item* i = ItemOf(item);
    if (!i) return;
    for (auto& c : i->children) {
        WalkItems(c.get(), [&](Item* x) {
            RefreshOne(x, true);
            return true;
        });
    }
}

CParametersNode* CParametersTreeModel::GetItemNode(const QModelIndex& item) const {
    Item* i = ItemOf(item);
    return i ? i->node.get() : nullptr;
}

QModelIndex CParametersTreeModel::FindItemByNode(const CParametersNode* node) const {
    QModelIndex found;
    WalkItems(nullptr, [&](Item* i) {
        if (i->node.get() != node) return true;
        found = IndexOf(i);
        return false;
    });
    return found;
}

// --- checks

void CParametersTreeModel::SetCheck(Item* item, bool check) {
    CParameterDescriptor* d = item->node ? item->node->GetParameterDescriptor() : nullptr;
    if (!d) return;
    const bool option = d->GetGenericAttributes() & Attr::kOption;
    if (check)
        d->ModifyState(0, 0x1);
    else
        d->ModifyState(0x1, 0);
    item->image = option ? (check ? kImageOptionOn : kImageOptionOff) : (check ? kImageCheckOn : kImageCheckOff);
}

void CParametersTreeModel::SetSubtreeDisabled(Item* item, bool disable) {
    for (auto& c : item->children) {
        WalkItems(c.get(), [&](Item* x) {
            if (x->node && x->node->GetParameterDescriptor())
                x->node->GetParameterDescriptor()->Disable(disable, false);
            RefreshOne(x, true);
            return true;
        });
    }
}

void CParametersTreeModel::SetItemCheck(const QModelIndex& index, bool check) {
    Item* item = ItemOf(index);
    if (!item || item->locked || !item->node) return;
    const uint32_t attrs = AttributesOf(item->node.get());
    if (attrs & (Attr::kCheckBox | Attr::kOption)) {
        SetCheck(item, check);
        SetSubtreeDisabled(item, !check);
    }
    ChangedRow(item);
}

int CParametersTreeModel::GetItemCheck(const QModelIndex& index) const {
    const Item* item = ItemOf(index);
    if (!item || !item->node) return -1;
    const uint32_t attrs = AttributesOf(item->node.get());
    if (attrs & Attr::kCheckBox) return item->image == kImageCheckOn ? 1 : item->image == kImageCheckOff ? 0 : -1;
    if (attrs & Attr::kOption) return item->image == kImageOptionOn ? 1 : item->image == kImageOptionOff ? 0 : -1;
    return -1;
}

void CParametersTreeModel::SetCheckRange(const QModelIndex& first, const QModelIndex& last, const QModelIndex& check) {
    Item* f = ItemOf(first);
    Item* l = ItemOf(last);
    if (!f || !l || f->parent != l->parent) return;
    const int a = f->Row(), b = l->Row();
    for (int r = a; r <= b; ++r) {
        Item* i = f->parent->children[static_cast<size_t>(r)].get();
        if (AttributesOf(i->node.get()) & (Attr::kCheckBox | Attr::kOption))
            SetItemCheck(IndexOf(i), i == ItemOf(check));
    }
}

QModelIndex CParametersTreeModel::FindNextChecked(const QModelIndex& first, const QModelIndex& last) const {
    Item* f = ItemOf(first);
    Item* l = ItemOf(last);
    if (!f || !l || f->parent != l->parent) return {};
    for (int r = f->Row(); r <= l->Row(); ++r) {
        const QModelIndex i = IndexOf(f->parent->children[static_cast<size_t>(r)].get());
        if (GetItemCheck(i) == 1) return i;
    }
    return {};
}

void CParametersTreeModel::SetItemCheckLocked(const QModelIndex& index, bool lock) {
    if (Item* item = ItemOf(index)) {
        item->locked = lock;
        ChangedRow(item);
    }
}

bool CParametersTreeModel::IsItemCheckLocked(const QModelIndex& index) const {
    const Item* item = ItemOf(index);
    return item && item->locked;
}

void CParametersTreeModel::ToggleCheck(const QModelIndex& index) {
    Item* item = ItemOf(index);
    if (!item || item->locked || !item->node) return;
    const uint32_t attrs = AttributesOf(item->node.get());
    if (attrs & Attr::kOption) {
        // The group: the run of option siblings around the item, split where an
        // option starts a new group.
        auto& sib = item->parent->children;
        const int at = item->Row();
        auto isOption = [&](int r) {
            return (AttributesOf(sib[static_cast<size_t>(r)]->node.get()) & Attr::kOption) != 0;
        };
        auto starts = [&](int r) {
            return (AttributesOf(sib[static_cast<size_t>(r)]->node.get()) & Attr::kOptionGroupStart) != 0;
        };
        int first = at;
        while (!starts(first) && first > 0 && isOption(first - 1)) --first;
        int last = at;
        while (last + 1 < static_cast<int>(sib.size()) && isOption(last + 1) && !starts(last + 1)) ++last;
        SetCheckRange(IndexOf(sib[static_cast<size_t>(first)].get()), IndexOf(sib[static_cast<size_t>(last)].get()),
                      index.siblingAtColumn(0));
    } else if (attrs & Attr::kCheckBox) {
        SetItemCheck(index, GetItemCheck(index) != 1);
    } else {
        return;
    }
    RefreshChildren(index);
}

// --- values

bool CParametersTreeModel::Refuse(Item* item, const std::string& message, bool show) {
    // The message names the row: a refusal without a text says the value is
    // not valid, one that does not name the row gets its name before it.
    if (message.empty())
        item->lastMessage = text::FormatTranslatedText("IDLastErrorValidateParamsCpp04", {item->name});
    else if (item->name.empty() || message.find(item->name) != std::string::npos)
        item->lastMessage = message;
    else
        item->lastMessage = text::FormatTranslatedText("IDMsgTreeRowRefused", {item->name, message});
    if (show) ShowControlsMessage(message);
    ChangedRow(item);
    return false;
}

bool CParametersTreeModel::CommitValue(Item* item, const QVariant& value) {
    CParametersNode* node = item->node.get();
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d || item->locked) return false;
    const uint32_t attrs = d->GetGenericAttributes();
    const int kind = GetEditorKind(node);
    const QModelIndex idx = IndexOf(item);
    std::string pending;
    auto askOwner = [&](std::string& text) -> NotifyAnswer {
        if (!m_notify) return std::nullopt;
        CParametersCtrlNotify n;
        n.window = this;
        n.kind = kNotifyValidate;
        n.node = node;
        n.text = text;
        NotifyAnswer a = m_notify(n);
        if (!a) text = n.text;
        return a;
    };
    switch (kind) {
        case kEditorText:
        case kEditorCombo: {
            // The unit keeps texts in its code page: a character it lacks is refused.
            QChar refused;
            if (!ToUnitBytes(value.toString(), &refused)) return Refuse(item, UnitCharacterRefusal(refused));
            pending = FromDisplayText(value.toString());
            CSTR::CString error;
            if (!d->Validate(pending.c_str(), error)) return Refuse(item, error.str());
            if (NotifyAnswer refusal = askOwner(pending)) return Refuse(item, *refusal);
            if (attrs & Attr::kStripZeros) pending = StripLeadingZeros(pending);
            d->SetValue(pending.c_str());
            break;
        }
        case kEditorList: {
            pending = FromDisplayText(value.toString());
            if (pending.empty()) return true;  // no entry chosen: nothing changes
            int entry = -1;
            for (int i = 0; i < d->GetEnumCount(); ++i) {
                if (d->GetEnumAsStringAt(i).str() == pending) {
                    entry = i;
                    break;
                }
            }
            if (entry < 0) return Refuse(item, text::GetTranslatedText("IDMessage1ParametersTreeCtrl_06"));
            if (NotifyAnswer refusal = askOwner(pending)) return Refuse(item, *refusal);
            d->SetSelectedEnum(entry, true);
            pending = d->GetEnumAsStringAt(entry).str();
            break;
        }
        case kEditorPath:
            return true;  // the owner chooses paths (kind 3)
        case kEditorDate:
        case kEditorTime:
        case kEditorDateOrNone:
        case kEditorTimeOrNone: {
            const bool optional = kind == kEditorDateOrNone || kind == kEditorTimeOrNone;
            const bool timeOnly = kind == kEditorTime || kind == kEditorTimeOrNone;
            const QDateTime t = value.toDateTime();
            if (optional && !t.isValid()) {
                d->ModifyState(0x8, 0);
                pending = text::GetTranslatedText("IDMessage1ParametersTreeCtrl_05");
                break;
            }
            if (!t.isValid()) return Refuse(item, text::GetTranslatedText("IDMessage1ParametersTreeCtrl_06"));
            if (optional) d->ModifyState(0, 0x8);
            std::string text = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            CSTR::CString error;
            if (!d->Validate(text.c_str(), error)) return Refuse(item, error.str());
            if (NotifyAnswer refusal = askOwner(text)) return Refuse(item, *refusal);
            d->SetValue(CVariant::Date(ToAutomationDate(t)));
            pending = timeOnly ? HourMinuteText(t) : DayMonthText(t);
            break;
        }
        default:
            return false;
    }
    item->lastMessage.clear();
    item->value = pending;
    Q_EMIT dataChanged(idx, IndexOf(item, 1));
    return true;
}

static_assert(CParametersTreeModel::kValidationMessageRole == kValidationMessageRoleId);

bool CParametersTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Item* item = ItemOf(index);
    if (!item) return false;
    if (role == Qt::CheckStateRole && index.column() == 0) {
        if (item->locked || !(AttributesOf(item->node.get()) & (Attr::kCheckBox | Attr::kOption))) return false;
        const bool want = value.toInt() == Qt::Checked;
        if ((GetItemCheck(index) == 1) == want && (AttributesOf(item->node.get()) & Attr::kOption)) return true;
        ToggleCheck(index);
        Notify(kNotifyValueChanging, index);
        return true;
    }
    if (role != Qt::EditRole || index.column() != 1) return false;
    const CParameterDescriptor* d = item->node ? item->node->GetParameterDescriptor() : nullptr;
    if (d && !d->IsEditable()) return false;
    const std::string shownBefore = item->value;
    const std::string storedBefore = d ? d->GetValueAsString(true).str() : std::string();
    if (!CommitValue(item, value)) return false;
    // The owner hears of a value stored, when it changed (a list pick, a value
    // set from outside an editor); the editors also tell it of every change
    // the user makes, before the value is checked.
    if (item->value != shownBefore || (d && d->GetValueAsString(true).str() != storedBefore))
        Notify(kNotifyValueChanging, index.siblingAtColumn(0));
    // A number typed for an option chooses that option.
    const QModelIndex option = index.siblingAtColumn(0);
    if ((AttributesOf(item->node.get()) & Attr::kOption) && GetItemCheck(option) == 0 &&
        !FromDisplayText(value.toString()).empty()) {
        ToggleCheck(option);
        Notify(kNotifyValueChanging, option);
    }
    return true;
}

bool CParametersTreeModel::SetItemValue(const QModelIndex& index, const CVariant& value) {
    Item* item = ItemOf(index);
    if (!item || !item->node || !item->node->GetParameterDescriptor()) return false;
    item->node->GetParameterDescriptor()->SetValue(value);
    item->value = item->node->GetParameterDescriptor()->GetValueAsString(true).str();
    ChangedRow(item);
    return true;
}

bool CParametersTreeModel::SetItemValueString(const QModelIndex& index, const std::string& text) {
    return SetItemValue(index, CVariant(text));
}

void CParametersTreeModel::SetItemColor(const QModelIndex& item, uint32_t textColor, uint32_t selectedTextColor,
                                        const TreeFontChange* font, int column) {
    Item* i = ItemOf(item);
    if (!i) return;
    m_colors.SetItemColor(i, textColor, selectedTextColor, font, column);
    ChangedRow(i);
}

bool CParametersTreeModel::GetItemColor(const QModelIndex& item, uint32_t& textColor, uint32_t& selectedTextColor,
                                        TreeFontChange& font, int column) const {
    const TreeItemColor* record = m_colors.GetItemColor(ItemOf(item), column);
    if (!record) return false;
    textColor = record->textColor;
    selectedTextColor = record->selectedTextColor;
    font = record->font;
    return true;
}

bool CParametersTreeModel::ValidateItems(const NotifyHandler& check) {
    bool ok = true;
    WalkItems(nullptr, [&](Item* i) {
        CParameterDescriptor* d = i->node ? i->node->GetParameterDescriptor() : nullptr;
        CParametersCtrlNotify n;
        n.window = this;
        n.kind = kNotifyValidate;
        n.node = i->node.get();
        n.column = 0;
        n.text = d ? d->GetValueAsString(true).str() : std::string();
        NotifyAnswer refusal = check ? check(n) : (m_notify ? m_notify(n) : std::nullopt);
        if (!refusal) return true;
        ok = false;
        Q_EMIT selectRequested(IndexOf(i));
        Refuse(i, *refusal, true);
        return false;
    });
    return ok;
}

// --- export and subtree operations

void CParametersTreeModel::CollectNodes(CParametersTree& target, Item* start) const {
    std::function<void(Item*, CParametersNode*)> collect = [&](Item* i, CParametersNode* parentNode) {
        if (!i->node) return;
        if (!target.InsertItem(i->node.get(), parentNode, nullptr)) return;
        for (auto& c : i->children) collect(c.get(), i->node.get());
    };
    if (start) {
        collect(start, nullptr);
        return;
    }
    for (auto& top : m_root.children) collect(top.get(), nullptr);
}

void CParametersTreeModel::GetParametersTree(const QModelIndex& item, CParametersTree& target) const {
    CTempParametersTree temp;
    CollectNodes(temp, ItemOf(item));
    target.DeleteAllItems();
    target.InsertItem(temp, nullptr, nullptr);
}

std::unique_ptr<CParametersTree> CParametersTreeModel::GetParametersTree(const QModelIndex& item) const {
    auto tree = std::make_unique<CParametersTree>();
    GetParametersTree(item, *tree);
    return tree;
}

std::unique_ptr<CExportedTree> CParametersTreeModel::ExportToTree(const QModelIndex& item) {
    if (m_exportGuard) return nullptr;
    m_exportGuard = true;
    std::unique_ptr<CExportedTree> out(new CExportedTree(this));
    CollectNodes(out->m_tree, ItemOf(item));
    return out;
}

QModelIndex CParametersTreeModel::InsertParametersTree(const CParametersTree& source, const QModelIndex& parent,
                                                       const QModelIndex& after) {
    Item* p = parent.isValid() ? ItemOf(parent) : &m_root;
    if (!p || !source.GetRootItem()) return {};
    Item* a = ItemOf(after);
    const int position = a && a->parent == p ? a->Row() + 1 : static_cast<int>(p->children.size());
    int count = 0;
    for (const CParametersNode* n = source.GetRootItem(); n; n = source.GetNextSiblingItem(n)) ++count;
    beginInsertRows(p == &m_root ? QModelIndex() : IndexOf(p), position, position + count - 1);
    Item* first = nullptr;
    InsertBranch(source, source.GetRootItem(), p, position, nullptr, &first);
    endInsertRows();
    for (int r = position; r < position + count; ++r) {
        WalkItems(p->children[static_cast<size_t>(r)].get(), [&](Item* i) {
            RefreshOne(i, true);
            return true;
        });
    }
    if (p != &m_root) RefreshOne(p, true);
    return IndexOf(first);
}

QModelIndex CParametersTreeModel::ReplaceItem(const QModelIndex& index, const CParametersTree& source) {
    Item* item = ItemOf(index);
    if (!item) return {};
    Item* p = item->parent;
    const QModelIndex first = InsertParametersTree(source, p == &m_root ? QModelIndex() : IndexOf(p), IndexOf(item));
    const int row = item->Row();
    std::function<int(Item*)> count = [&](Item* i) {
        int n = 1;
        for (auto& c : i->children) n += count(c.get());
        return n;
    };
    beginRemoveRows(p == &m_root ? QModelIndex() : IndexOf(p), row, row);
    m_itemCount -= count(item);
    p->children.erase(p->children.begin() + row);
    endRemoveRows();
    return first.isValid() ? IndexOf(ItemOf(first)) : QModelIndex();
}

bool CParametersTreeModel::DuplicateItem(const QModelIndex& index) {
    Item* item = ItemOf(index);
    if (!item || !item->node) return false;
    CParametersTree copy;
    GetParametersTree(index, copy);
    if (copy.GetItemCount() + m_itemCount > kMaxDuplicateItems) {
        ShowControlsMessage(text::FormatTranslatedText("IDMessage1ParametersTreeCtrl_04", {kMaxDuplicateItems}));
        return false;
    }
    const std::string base = StripCopySuffix(item->name);
    std::vector<int> numbers;
    for (auto& s : item->parent->children) {
        if (!s->node) continue;
        const size_t at = s->name.find(" (#");
        if (at == std::string::npos || s->name.substr(0, at) != base) continue;
        std::string num = s->name.substr(at);
        num.erase(
            std::remove_if(num.begin(), num.end(), [](char c) { return c == ' ' || c == '#' || c == '(' || c == ')'; }),
            num.end());
        numbers.push_back(std::atoi(num.c_str()));
    }
    std::sort(numbers.begin(), numbers.end());
    int n = 1;
    for (int x : numbers) {
        if (x == n) ++n;
    }
    const std::string name = text::FormatChecked("%s (#%02d)", {base.c_str(), n}).value_or(base);
    copy.GetRootItem()->SetName(name, true);
    if (m_notify) {
        CParametersCtrlNotify note;
        note.window = this;
        note.kind = kNotifyCopyRequest;
        note.node = copy.GetRootItem();
        note.tree = &copy;
        if (m_notify(note)) return false;
    }
    Item* p = item->parent;
    const QModelIndex first = InsertParametersTree(copy, p == &m_root ? QModelIndex() : IndexOf(p), index);
    if (first.isValid()) Q_EMIT selectRequested(first);
    return first.isValid();
}

void CParametersTreeModel::SwapItems(const QModelIndex& a, const QModelIndex& b) {
    Item* ia = ItemOf(a);
    Item* ib = ItemOf(b);
    if (!ia || !ib || ia == ib || ia->parent != ib->parent) return;
    Item* p = ia->parent;
    const QModelIndex parentIndex = p == &m_root ? QModelIndex() : IndexOf(p);
    int ra = ia->Row(), rb = ib->Row();
    if (ra > rb) std::swap(ra, rb);
    // Two moves: the later item in front of the earlier, then the earlier to the later place.
    beginMoveRows(parentIndex, rb, rb, parentIndex, ra);
    auto later = std::move(p->children[static_cast<size_t>(rb)]);
    p->children.erase(p->children.begin() + rb);
    p->children.insert(p->children.begin() + ra, std::move(later));
    endMoveRows();
    if (rb > ra + 1) {
        beginMoveRows(parentIndex, ra + 1, ra + 1, parentIndex, rb + 1);
        auto earlier = std::move(p->children[static_cast<size_t>(ra + 1)]);
        p->children.erase(p->children.begin() + ra + 1);
        p->children.insert(p->children.begin() + rb, std::move(earlier));
        endMoveRows();
    }
    Q_EMIT selectRequested(IndexOf(ItemOf(a)));
}

void CParametersTreeModel::MoveItemUp(const QModelIndex& index) {
    Item* item = ItemOf(index);
    if (!item || item->Row() == 0) return;
    SwapItems(index, IndexOf(item->parent->children[static_cast<size_t>(item->Row() - 1)].get()));
}

void CParametersTreeModel::MoveItemDown(const QModelIndex& index) {
    Item* item = ItemOf(index);
    if (!item || item->Row() + 1 >= static_cast<int>(item->parent->children.size())) return;
    MoveItemUp(IndexOf(item->parent->children[static_cast<size_t>(item->Row() + 1)].get()));
}

CParametersTreeModel::Item* CParametersTreeModel::FindChild(Item* parent, const std::string& key, bool label) const {
    for (auto& c : parent->children) {
        if (label) {
            if (c->name == key) return c.get();
        } else if (c->node && SameNoCase(c->node->ML_GetTextID().str(), key)) {
            return c.get();
        }
    }
    return nullptr;
}

QModelIndex CParametersTreeModel::FindByPath(const std::string& path, bool enabledCheckedOnly, bool labels) const {
    const std::vector<std::string> tokens = SplitPath(path);
    if (tokens.empty()) return {};
    Item* current = const_cast<Item*>(&m_root);
    for (const std::string& t : tokens) {
        Item* next = FindChild(current, t, labels);
        if (!next || !next->node || !next->node->GetParameterDescriptor()) return {};
        const CParameterDescriptor* d = next->node->GetParameterDescriptor();
        if (enabledCheckedOnly) {
            if (d->IsDisabled()) return {};
            if ((d->GetGenericAttributes() & (Attr::kCheckBox | Attr::kOption)) && !(d->GetState() & 0x1)) return {};
        }
        current = next;
    }
    return IndexOf(current);
}

QModelIndex CParametersTreeModel::FindItemByPath(const std::string& path, bool enabledCheckedOnly) const {
    return FindByPath(path, enabledCheckedOnly, false);
}

QModelIndex CParametersTreeModel::FindItemByLabelPath(const std::string& path, bool enabledCheckedOnly) const {
    return FindByPath(path, enabledCheckedOnly, true);
}

QModelIndex CParametersTreeModel::FindChildByTextId(const QModelIndex& parent, const std::string& textId) const {
    Item* p = parent.isValid() ? ItemOf(parent) : const_cast<Item*>(&m_root);
    return p ? IndexOf(FindChild(p, textId, false)) : QModelIndex();
}

QModelIndex CParametersTreeModel::FindChildByLabel(const QModelIndex& parent, const std::string& label) const {
    Item* p = parent.isValid() ? ItemOf(parent) : const_cast<Item*>(&m_root);
    return p ? IndexOf(FindChild(p, label, true)) : QModelIndex();
}

QModelIndex CParametersTreeModel::GetNextSiblingN(const QModelIndex& item, int n) const {
    Item* i = ItemOf(item);
    if (!i || n < 0) return {};
    const int row = i->Row() + n;
    if (row >= static_cast<int>(i->parent->children.size())) return {};
    return IndexOf(i->parent->children[static_cast<size_t>(row)].get());
}

QModelIndex CParametersTreeModel::GetChildN(const QModelIndex& item, int n) const {
    Item* i = ItemOf(item);
    if (!i || n < 0 || n >= static_cast<int>(i->children.size())) return {};
    return IndexOf(i->children[static_cast<size_t>(n)].get());
}

bool CParametersTreeModel::ForEachItem(const QModelIndex& start, const ItemVisitor& visitor) const {
    if (!visitor) return false;
    bool completed = true;
    WalkItems(ItemOf(start), [&](Item* i) {
        if (visitor(IndexOf(i), i->node.get())) return true;
        completed = false;
        return false;
    });
    return completed;
}

QModelIndex CParametersTreeModel::CheckedOptionItem() const {
    QModelIndex found;
    WalkItems(nullptr, [&](Item* i) {
        const CParameterDescriptor* d = i->node ? i->node->GetParameterDescriptor() : nullptr;
        if (!d || !(d->GetGenericAttributes() & Attr::kOption) || !(d->GetState() & 0x1)) return true;
        found = IndexOf(i);
        return false;
    });
    return found;
}

int CParametersTreeModel::GetCheckedOptionID() {
    const QModelIndex i = CheckedOptionItem();
    if (CParametersNode* node = GetItemNode(i)) m_checkedOptionId = node->GetParameterDescriptor()->GetID();
    return m_checkedOptionId;
}

}  // namespace controls
