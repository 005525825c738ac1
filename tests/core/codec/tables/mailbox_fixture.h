// A mailbox holder with the three trees in the codec's order, and a unit
// administration table that supplies the key layout byte.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/codec/mailbox.h"
#include "core/codec/timeframe.h"
#include "tests/core/codec/tables/treebuild.h"

namespace codec2test {

// Builds the three parameter trees of a mailbox in the order the codec walks them and keeps a
// pointer to each node a test may want to edit or read. The constructor registers the text ids,
// then creates the nodes; Fill writes a complete set of example values through those pointers.
// Password and distribution members are kept in user streams, so separate helpers write and read
// them. The position of a node among its siblings matters as much as its id, so nodes must not be
// reordered or dropped.
struct MailboxFixture {
    // Owns the trees. The node pointers below only refer into them, so they are valid as long as
    // this object lives and the node has not been deleted from its tree.
    std::unique_ptr<_MailboxParams> box = std::make_unique<_MailboxParams>();
    // Tree 0, mailbox parameters.
    CParametersNode *number, *extension, *firstName, *lastName, *password, *cos, *covering, *interview, *allCalls,
        *sequence, *noAnswer;
    // These three nodes form one radio group: position 0 is select, 1 is customService0 and 2 is
    // phone.
    CParametersNode *select, *customService0, *phone;
    CParametersNode *noAnswerChecks[6], *customService1, *busyChecks[6], *customService2;
    // Personal services.
    CParametersNode *lamp, *beeper, *deviceNotification, *timers[4];
    CParametersNode *emdActive, *emdPrompt;
    CParametersNode *fwdActive, *fwdMailbox, *fwdDelay, *fwdMode;
    CParametersNode *pdlName[4], *pdlMembers[4];
    CParametersNode* remote[2];
    CParametersNode *loginExtension, *loginNumbers[3], *loginTrunk, *loginToll;
    CParametersNode *emailUser, *emailAddress, *emailSend, *emailAttach, *emailSchedule;
    // Tree 1 devices.
    struct Device {
        // The modes are radio options below useMode, while the values are direct children of the
        // device node.
        CParametersNode *type, *number, *deviceType, *useMode, *modes[3], *values[3];
    } devices[3];
    // Tree 2.
    CParametersNode *keys[8], *keyValues[8], *outside[4], *noDtmf;

    MailboxFixture() {
        // The registration is shared by the whole process, so a static initializer runs it once,
        // however many fixtures are built. It comes before the first node is added.
        static const bool registered = [] {
            const std::pair<int, const char*> ids[] = {{39, "IDMailboxParam"},
                                                       {41, "IDCallTransferStatus"},
                                                       {15, "IDMbxTransferToCustServ0"},
                                                       {43, "IDIncompleteCallHandNoAns"},
                                                       {16, "IDMbxTransferToCustServ1"},
                                                       {50, "IDIncompleteCallHandBusy"},
                                                       {17, "IDMbxTransferToCustServ2"},
                                                       {90, "IDPersCustService"},
                                                       {107, "IDOutNo1"},
                                                       {111, "IDNoDTMFInOp"}};
            // The numbers registered here return below as node ids, for example 39 for the main
            // node and 90 for the key node of tree 2.
            for (auto [n, name] : ids) CParametersTree::RegisterTextId(n, name);
            return true;
        }();
        (void)registered;
        CParametersTree& t0 = box->tree[0];
        CParametersNode* main = AddNode(t0, nullptr, 39);
        number = AddNode(t0, main, 1);
        extension = AddNode(t0, main, 2);
        firstName = AddNode(t0, main, 3);
        lastName = AddNode(t0, main, 4);
        password = AddNode(t0, main, 5);
        cos = AddNumber(t0, main, 6);
        covering = AddNode(t0, main, 7);
        interview = AddNode(t0, main, 8);
        allCalls = AddChoice(t0, main, {107, 108}, 40);
        sequence = AddNode(t0, main, 9);
        noAnswer = AddChoice(t0, main, {38}, 10);
        // This field has one fixed choice but also takes a typed number, which is why Fill can set
        // \"25\" while other tests pick choice 0.
        noAnswer->GetParameterDescriptor()->SetParameterType(kInt);
        CParametersNode* status = AddNode(t0, main, 41);
        select = AddChoice(t0, status, {39, 40, 41, 42, 43, 44}, 42);
        // The flag for the group start belongs to the first option alone; customService0 and phone
        // join the group by following it. The group must be complete before SetRadioCheck selects
        // a position in it.
        select->GetParameterDescriptor()->SetGenericAttributes(ParamAttr::kOption | ParamAttr::kOptionGroupStart);
        customService0 = AddNode(t0, status, 15, kText, ParamAttr::kOption);
        phone = AddNode(t0, status, 14, kText, ParamAttr::kOption);
        t0.SetRadioCheck(select, 0);
        CParametersNode* noAns = AddNode(t0, main, 43);
        // The six checks take ids 44 to 49 here and 51 to 56 in the busy block, each time followed
        // by a custom service node.
        for (int i = 0; i < 6; ++i) noAnswerChecks[i] = AddNode(t0, noAns, 44 + i, kText, ParamAttr::kCheckBox);
        customService1 = AddNode(t0, noAns, 16, kText, ParamAttr::kCheckBox);
        CParametersNode* busy = AddNode(t0, main, 50);
        for (int i = 0; i < 6; ++i) busyChecks[i] = AddNode(t0, busy, 51 + i, kText, ParamAttr::kCheckBox);
        customService2 = AddNode(t0, busy, 17, kText, ParamAttr::kCheckBox);

        CParametersNode* notif = AddNode(t0, nullptr, 78);
        lamp = AddChoice(t0, notif, {105, 106});
        beeper = AddChoice(t0, notif, {122, 123, 124, 125, 126});
        deviceNotification = AddChoice(t0, notif, {107, 108});
        // No test needs a pointer to this node, but it keeps its place between the device
        // notification and the timers.
        AddNode(t0, notif, 622);
        CParametersNode* timer = AddNode(t0, notif, 81);
        // The loop variable has to be a reference, otherwise the new nodes would not be stored in
        // the array.
        for (auto& n : timers) n = AddNumber(t0, timer);

        CParametersNode* emd = AddNode(t0, nullptr, 614);
        emdActive = AddChoice(t0, emd, {107, 108}, 65);
        emdPrompt = AddChoice(t0, emd, {63, 64, 65}, 66);

        CParametersNode* fwd = AddNode(t0, nullptr, 57);
        fwdActive = AddChoice(t0, fwd, {107, 108});
        fwdMailbox = AddNode(t0, fwd, 18);
        fwdDelay = AddNode(t0, fwd, 19);
        fwdMode = AddChoice(t0, fwd, {47, 48});

        CParametersNode* pdl = AddNode(t0, nullptr, 88);
        for (int i = 0; i < 4; ++i) {
            // Each list node has exactly two children, first the name and then the members.
            CParametersNode* list = AddNode(t0, pdl, 84 + i);
            pdlName[i] = AddNode(t0, list);
            pdlMembers[i] = AddNode(t0, list);
        }
        // An empty node that holds the sixth top-level place. Without it the e-mail node would no
        // longer be the ninth, which the codec requires.
        AddNode(t0, nullptr, 624);
        CParametersNode* rcf = AddNode(t0, nullptr, 89);
        for (auto& n : remote) n = AddNode(t0, rcf);
        CParametersNode* login = AddNode(t0, nullptr, 60);
        loginExtension = AddChoice(t0, login, {105, 106});
        for (auto& n : loginNumbers) n = AddNode(t0, login);
        loginTrunk = AddNode(t0, login, 23);
        loginToll = AddChoice(t0, login, {59, 60, 61, 62});
        CParametersNode* email = AddNode(t0, nullptr, 63);
        emailUser = AddNode(t0, email);
        emailAddress = AddNode(t0, email);
        emailSend = AddChoice(t0, email, {105, 106});
        emailAttach = AddChoice(t0, email, {105, 106});
        emailSchedule = AddNode(t0, email, 27);

        CParametersTree& t1 = box->tree[1];
        CParametersNode* schedule = AddNode(t1, nullptr, 77);
        for (int d = 0; d < 3; ++d) {
            Device& dev = devices[d];
            CParametersNode* node = AddNode(t1, schedule, 72 + d);
            dev.type = AddChoice(t1, node, {118, 119});
            dev.number = AddNode(t1, node, 28);
            dev.deviceType = AddChoice(t1, node, {120, 121});
            dev.useMode = AddNode(t1, node, 67);
            // Only the first mode opens the radio group, so the three modes exclude each other
            // within one device and do not mix with those of the next.
            for (int m = 0; m < 3; ++m)
                dev.modes[m] = AddNode(t1, dev.useMode, 68 + m, kText,
                                       ParamAttr::kOption | (m == 0 ? ParamAttr::kOptionGroupStart : 0));
            t1.SetRadioCheck(dev.modes[0], 0);
            for (auto& v : dev.values) v = AddNumber(t1, node);
        }

        CParametersTree& t2 = box->tree[2];
        CParametersNode* pcs = AddNode(t2, nullptr, 90);
        for (int k = 0; k < 8; ++k) {
            // Keys and their values alternate in the id range: key 0 has 91 and its value 92, key
            // 7 has 105 and 106. The value node is a child of its key, not a sibling.
            keys[k] =
                AddChoice(t2, pcs, {140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153}, 91 + 2 * k);
            keyValues[k] = AddNode(t2, keys[k], 92 + 2 * k);
        }
        // The ids go on directly after the last key value, 107 to 110, and the no-DTMF choice
        // follows with 111.
        for (int i = 0; i < 4; ++i) outside[i] = AddNode(t2, pcs, 107 + i);
        noDtmf = AddChoice(t2, pcs, {154, 155, 156}, 111);
    }

    // Gives every field a value the record can hold.
    void Fill() {
        Set(number, "123");
        Set(extension, "2001");
        Set(firstName, "Ann");
        Set(lastName, "Lee");
        SetPassword("4711");
        Set(cos, "5");
        Set(covering, "2002");
        Set(interview, "456");
        Choose(allCalls, 0);
        Set(sequence, "12#");
        // Typed as a number of its own, not picked from the choice list.
        Set(noAnswer, "25");
        box->tree[0].SetRadioCheck(select, 1);  // custom service menu
        Set(customService0, "7");
        // The phone number is set although option 1 is selected, so an encoder that ignored the
        // selection would be noticed.
        Set(phone, "0123");
        // Checks 0, 2 and 4 are on here, and 0 and 3 in the busy block. The different patterns
        // reveal a mix-up of the two blocks.
        for (int i = 0; i < 6; ++i) SetOn(noAnswerChecks[i], i % 2 == 0);
        SetOn(customService1, true);
        Set(customService1, "3");
        for (int i = 0; i < 6; ++i) SetOn(busyChecks[i], i % 3 == 0);
        Set(customService2, "4");
        Choose(lamp, 0);
        Choose(beeper, 2);
        Choose(deviceNotification, 0);
        for (int i = 0; i < 4; ++i) Set(timers[i], std::to_string(10 + i));
        Choose(emdActive, 0);
        Choose(emdPrompt, 2);
        Choose(fwdActive, 0);
        Set(fwdMailbox, "789");
        Set(fwdDelay, "1:30");
        Choose(fwdMode, 1);
        for (int i = 0; i < 4; ++i) Set(pdlName[i], "List" + std::to_string(i));
        // Lists 1 and 3 get a name but no members here, so the record holds filled and empty lists
        // side by side.
        SetMembers(pdlMembers[0], {"100", "101", "102"});
        SetMembers(pdlMembers[2], {"300"});
        Set(remote[0], "5551234");
        Set(remote[1], "5559876");
        Choose(loginExtension, 0);
        Set(loginNumbers[0], "111");
        Set(loginNumbers[1], "222");
        Set(loginNumbers[2], "333");
        Set(loginTrunk, "2");
        Choose(loginToll, 3);
        Set(emailUser, "ann");
        Set(emailAddress, "ann@example.com");
        Choose(emailSend, 0);
        Choose(emailAttach, 1);
        for (int d = 0; d < 3; ++d) {
            Device& dev = devices[d];
            // The types alternate 0, 1, 0, and each device selects a different mode, so all three
            // modes occur in one record.
            Choose(dev.type, d % 2);
            Set(dev.number, "20" + std::to_string(d));
            Choose(dev.deviceType, 1);
            box->tree[1].SetRadioCheck(dev.modes[0], d);
            for (int v = 0; v < 3; ++v) Set(dev.values[v], std::to_string(d + v));
        }
        // The values are positions in the choice list, not stored codes; position 9 stands for id
        // 149. All eight differ, so two swapped keys would show up.
        const int keyChoices[8] = {9, 0, 1, 4, 6, 7, 2, 3};  // To10, To1, To2, To5, To7, To8, To3, To4
        for (int k = 0; k < 8; ++k) Choose(keys[k], keyChoices[k]);
        Set(keyValues[1], "4001");
        Set(keyValues[2], "4002");
        Set(keyValues[3], "5");
        Set(keyValues[4], "3");
        for (int i = 0; i < 4; ++i) Set(outside[i], "9" + std::to_string(i));
        Choose(noDtmf, 1);
        // Seven values from 0 to 60, kept in the box itself and not in a tree.
        for (int i = 0; i < 7; ++i) box->emailValues[i] = 10 * i;
    }

    void SetPassword(const std::string& text) {
        CMemoryStream* s = password->GetParameterDescriptor()->CreateUserStream();
        // The stream holds 101, the length and then the characters without a terminator;
        // GetPassword reads in the same order.
        s->WriteInt(101).WriteInt(static_cast<int32_t>(text.size()));
        s->Write(text.data(), static_cast<uint32_t>(text.size()));
    }
    std::string GetPassword() const {
        CMemoryStream* s = password->GetParameterDescriptor()->GetUserStream();
        // The two marker texts keep a missing stream and a wrong version apart from a password
        // that is really empty.
        if (!s) return "<none>";
        int32_t version = 0, length = 0;
        s->ReadInt(version).ReadInt(length);
        std::string text(static_cast<size_t>(length), '\0');
        s->Read(text.data(), static_cast<uint32_t>(length));
        return version == 101 ? text : "<bad version>";
    }
    static void SetOn(CParametersNode* node, bool on) {
        // The first argument names the bit and the second its new value, so other state bits are
        // not affected.
        node->GetParameterDescriptor()->ModifyState(ParamState::kOn, on ? ParamState::kOn : 0);
    }
    static void SetMembers(CParametersNode* node, const std::vector<std::string>& mailboxes) {
        // The list is only a temporary; the node keeps the members in saved form in its user
        // stream.
        CMemberRecordList list;
        for (const auto& m : mailboxes) list.Add()->mailboxNumber = m;
        list.Save(node->GetParameterDescriptor()->CreateUserStream()->GetStream());
    }
    static std::vector<std::string> Members(CParametersNode* node) {
        std::vector<std::string> out;
        CMemoryStream* s = node->GetParameterDescriptor()->GetUserStream();
        CMemberRecordList list;
        // A missing stream and one that cannot be loaded both give an empty result, so a test
        // cannot tell them from a list without members.
        if (s && list.Load(s->GetStream()))
            for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i)->mailboxNumber);
        return out;
    }
};

// An administration table whose key layout byte is 0.
inline std::unique_ptr<_ADMIEX> MakeAdmi(unsigned char version) {
    auto admi = std::make_unique<_ADMIEX>();
    // The fill must come before the version is set, or it would erase it. It is also what makes
    // the key layout byte 0.
    std::memset(admi.get(), 0, sizeof *admi);
    admi->version = version;
    return admi;
}

}  // namespace codec2test
