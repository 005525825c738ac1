// The document's small queries and its requests to the main window.
#include "console/document/raduraddoc.h"

#include "console/common/frame_messages.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"

#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"

#include <cstdlib>

namespace radurad {

intptr_t CRaduradDoc::RequestDisconnect(uintptr_t value) {
    // A document being destroyed joins its worker on the user-interface
    // thread, which then cannot answer a send.
    if (!m_services.mainWindow || m_closing.load()) return 0;
    return m_services.mainWindow->send(frame_msg::kDisconnectRequest, value, 0);
}

int CRaduradDoc::GetSystemTypeFromAdmin(const uint8_t* admin) {
    constexpr size_t kPbxInfo = 3760;
    CEncoderDecoder codec;
    auto* record = reinterpret_cast<pbxinf*>(const_cast<uint8_t*>(admin + kPbxInfo));
    // The codec takes every unknown product code for model 5; the console
    // must tell such a unit apart.
    const uint16_t model = CountryCodeOf(admin);
    if (!CEncoderDecoder::IsKnownModelCode(model)) return kNoSystemType;
    return static_cast<int>(codec.GetSelectedORVFromAdmi(record, model));
}

bool CRaduradDoc::GetMailboxNames(const std::string& number, std::string& firstName, std::string& lastName) {
    CMailboxList& list = Groups().Mailboxes();
    const int index = list.FindByNumber(number);
    if (index < 0) return false;
    firstName = list.GetFieldText(index, CMailboxList::kFirstName);
    lastName = list.GetFieldText(index, CMailboxList::kLastName);
    return true;
}

bool CRaduradDoc::GetMailboxField(const std::string& number, int32_t& classOfService) {
    CMailboxList& list = Groups().Mailboxes();
    const int index = list.FindByNumber(number);
    if (index < 0) return false;
    classOfService = static_cast<int32_t>(std::atoi(list.GetFieldText(index, CMailboxList::kClassOfService).c_str()));
    return true;
}

std::string CRaduradDoc::GetOperatorServiceDay() {
    // The service settings as read, or, until they are, as the administration
    // table holds them: the answer does not depend on a page opened before.
    CSTR::CString day;
    if (!Groups().ServiceSettingsForChecks().GetValueAsStringByID(
            "IDAutAttendant|IDOperatorService|IDOperatorServDay|IDOperatorServNo1|IDOperatorNo1DayServiceExt", day))
        return {};
    return day.c_str();
}

int CRaduradDoc::GetMailboxSummaryList(CMemberRecordList& out, bool documentList) {
    out.RemoveAll();
    CMailboxList* page = nullptr;
    if (!m_services.activeView || !m_services.activeView(page)) return 0;
    CMailboxList& list = documentList || !page ? Groups().Mailboxes() : *page;
    for (int i = 0; i < list.GetCount(); ++i) {
        CMemberRecord* r = out.Add();
        r->mailboxNumber = list.GetFieldText(i, CMailboxList::kNumber);
        r->extension = list.GetFieldText(i, CMailboxList::kExtension);
        r->firstName = list.GetFieldText(i, CMailboxList::kFirstName);
        r->lastName = list.GetFieldText(i, CMailboxList::kLastName);
    }
    return 1;
}

int CRaduradDoc::GetDefaultIntegrationMode(int pbxType) {
    (void)pbxType;  // every PBX type starts in the first integration mode
    return 0;
}

}  // namespace radurad
