// The class-of-service header declares a namespace `cos` that clashes with the
// C library's cos: first, in a source without Qt's widget headers.
#include "console/tables/cos_parameters.h"

#include "console/editors/mailboxes/qt/mailbox_sheet_cos.h"

#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"

namespace mailboxes {

CosSetCopy::CosSetCopy(radurad::CRaduradDoc& doc) : m_doc(doc) {
    auto set = std::make_unique<CCOSParameters>();
    try {
        set->Assign(doc.Groups().ClassesOfService());
    } catch (...) {
        return;
    }
    m_set = std::move(set);
}

CosSetCopy::~CosSetCopy() = default;

CParametersTree* CosSetCopy::Tree(int index) const {
    return m_set ? m_set->GetTree(index) : nullptr;
}

bool CosSetCopy::AssignToDocument() {
    if (!m_set) return false;
    try {
        m_doc.Groups().ClassesOfService().Assign(*m_set);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace mailboxes
