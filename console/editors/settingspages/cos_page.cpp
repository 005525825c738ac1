#include "console/editors/cos/cos_parameters.h"
#include "console/editors/settingspages/cos_page.h"

#include "console/schema/schema_text.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "outside/templates/paramtree.h"

namespace settingspages {

namespace {
constexpr int kNotifyMailboxSheetChangedCos = 102;
constexpr uint32_t kManagerNameColour = 0x0000FF;  // 0x00BBGGRR: red
}  // namespace

CTabCOSPage::CTabCOSPage(CosPageContext context)
    : m_context(std::move(context)), m_working(std::make_unique<CCOSParameters>()) {}

CTabCOSPage::~CTabCOSPage() = default;

int CTabCOSPage::Rows() const {
    return m_working->GetCount();
}

bool CTabCOSPage::ActivatePage() {
    if (m_filled) return true;
    if (m_context.document && m_context.document->GetCount() > 0) {
        try {
            m_working->Assign(*m_context.document);
        } catch (...) {
            return false;
        }
    } else {
        m_working->Clear();
        for (int i = 0; i < cos::kClasses; ++i) {
            auto* tree = new CCOSTree();
            CParametersNode* name = tree->GetChild(tree->GetRootItem(), 0);
            CParameterDescriptor* d = name ? name->GetParameterDescriptor() : nullptr;
            if (d) {
                if (i < cos::kMessageManagerClass) {
                    d->SetValue(schema::FormatTranslatedText("IDMessageTabCOSPage_39", {i + 1}));
                } else {
                    d->SetValue(schema::GetTranslatedText(i == cos::kMessageManagerClass ? "IDMessageTabCOSPage_40"
                                                                                         : "IDMessageTabCOSPage_41"));
                    d->MakeEditable(false);
                    name->SetColor(kManagerNameColour);
                }
            }
            m_working->AddTree(tree);
        }
    }
    m_filled = true;
    return true;
}

bool CTabCOSPage::RefuseWhileSheetsOpen() const {
    if (m_openClasses.empty()) return false;
    if (m_context.ask) m_context.ask(schema::GetTranslatedText("IDMsgTabCOSPage_cpp1"), radurad::mb::kOk);
    return true;
}

bool CTabCOSPage::SavePageData() {
    return !RefuseWhileSheetsOpen();
}

bool CTabCOSPage::ApplyPageData() {
    if (RefuseWhileSheetsOpen()) return false;
    if (!m_filled) return true;
    if (!m_context.document) return false;
    try {
        m_context.document->Assign(*m_working);
    } catch (...) {
        return false;
    }
    return true;
}

bool CTabCOSPage::ConfirmClosePage() {
    if (!m_changedByPbx) return true;
    const int answer = m_context.ask ? m_context.ask(schema::GetTranslatedText("IDMsgTabCOSPage_cpp3"),
                                                     radurad::mb::kYesNoCancel | radurad::mb::kIconQuestion)
                                     : radurad::mb::kIdCancel;
    if (answer == radurad::mb::kIdCancel) return false;
    if (answer == radurad::mb::kIdNo) return true;
    if (!ApplyPageData()) return false;
    if (m_context.isConnected && m_context.isConnected()) {
        if (m_context.markChanged) m_context.markChanged();
        // A failed write keeps the page open (the failure was reported).
        if (!m_context.writeGroup || m_context.writeGroup() != 1) return false;
    }
    return true;
}

void CTabCOSPage::OnPageNotify(radurad::ITabPage*, int32_t code, uint32_t) {
    if ((code & 0xFFFF) == kNotifyMailboxSheetChangedCos) m_filled = false;
}

CParametersNode* CTabCOSPage::CellNode(int row, int column) const {
    CParametersTree* tree = m_working->GetTree(row);
    if (!tree || column < 1 || column > kColumns) return nullptr;
    int index = column - 1;
    for (CParametersNode* top = tree->GetRootItem(); top; top = tree->GetNextSiblingItem(top)) {
        const int count = tree->GetChildCount(top);
        if (index < count) return tree->GetChild(top, index);
        index -= count;
    }
    return nullptr;
}

std::string CTabCOSPage::CellText(int row, int column) const {
    if (column == 0) return row >= 0 && row < Rows() ? std::to_string(row + 1) : std::string();
    CParametersNode* node = CellNode(row, column);
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d ? d->GetValueAsString().str() : std::string();
}

bool CTabCOSPage::CellEditable(int row, int column) const {
    CParametersNode* node = CellNode(row, column);
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d && d->IsEditable() && !d->IsDisabled();
}

bool CTabCOSPage::CellPasteable(int row, int column) const {
    return !SheetOpen(row) && CellEditable(row, column);
}

CParametersTree* CTabCOSPage::ClassTree(int index) const {
    return index >= 0 && index < Rows() ? m_working->GetTree(index) : nullptr;
}

void CTabCOSPage::SheetApplied(int index) {
    if (SheetOpen(index) && m_context.markChanged) m_context.markChanged();
}

std::string CTabCOSPage::SetCell(int row, int column, const std::string& typed) {
    CParametersNode* node = CellNode(row, column);
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d || !CellEditable(row, column)) return {};
    std::string text = typed;
    if (m_context.validate) {
        std::string refusal = m_context.validate(node, text);
        if (!refusal.empty()) return refusal;
    }
    CSTR::CString error;
    if (!d->Validate(text.c_str(), error)) return error.str();
    if (d->GetEnumCount() > 0) {
        for (int i = 0; i < d->GetEnumCount(); ++i)
            if (d->GetEnumAsStringAt(i).str() == text) {
                d->SetSelectedEnum(i);
                break;
            }
    } else {
        d->SetValue(text);
    }
    if (m_context.markChanged) m_context.markChanged();
    return {};
}

}  // namespace settingspages
