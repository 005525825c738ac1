// The client's system parameters in the shapes the administration table's codecs
// walk (shared by the table test and the benchmark).
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "core/codec/admin.h"
#include "tests/core/codec/record_trees.h"

namespace codec2test {

using namespace codec_test;

// Stores a date in a node as the double that CVariant uses for dates. The year is fixed at 2024,
// so callers pick only month, day and time.
inline void SetDateValue(CParametersNode* node, int month, int day, int hour, int minute) {
    CVariant::DateParts p;
    p.year = 2024;
    p.month = month;
    p.day = day;
    p.hour = hour;
    p.minute = minute;
    double d = 0;
    CVariant::MakeDate(p, d);
    node->GetParameterDescriptor()->SetValue(CVariant::Date(d));
}

// Adds an empty node of a given variant type. The generic attributes go on after the node exists,
// because they are set through its descriptor.
inline CParametersNode* AddTyped(CParametersTree& t, CParametersNode* parent, uint16_t type, uint32_t generic) {
    CParametersNode* n = Add(t, parent, "", type);
    n->GetParameterDescriptor()->SetGenericAttributes(generic);
    return n;
}

// The client's system parameters in the shapes the table's codecs walk; `filled`
// gives the nodes values, otherwise they are left empty for a decoder to set.
inline std::unique_ptr<_SystemParameters> BuildSystem(unsigned char version, unsigned long model, bool filled) {
    // Nodes are added without ids, so their order among siblings is what identifies them.
    // Inserting or dropping an Add shifts the nodes after it, including the placeholders that hold
    // no value. Tree 0 holds the main parameters, tree 1 the digit translation, tree 2 a list of
    // 24 numbers, and trees 3 to 12 the ten prompt groups.
    auto params = std::make_unique<_SystemParameters>();
    CParametersTree& t = params->trees[0];
    // Lets one sequence of calls build both variants: the node is added either way, and only its
    // text becomes empty when filled is false.
    auto value = [filled](const char* v) { return filled ? std::string(v) : std::string(); };

    // Time setting.
    CParametersNode* time = Add(t, nullptr);
    CParametersNode* clock = Add(t, time);
    Add(t, clock);
    AddChoiceN(t, clock, 2, filled ? 1 : 0);
    AddChoiceN(t, clock, 2, filled ? 1 : 0);
    CParametersNode* hours = Add(t, time);
    // The filled times are 6:00, 12:15 and 18:30, so swapped entries or lost minutes are visible.
    for (int i = 0; i < 3; ++i) {
        CParametersNode* h = AddTyped(t, hours, CVariant::VT_DATE, ParamAttr::kTime);
        if (filled) SetDateValue(h, 1, 1, 6 + 6 * i, 15 * i);
    }
    CParametersNode* dst = Add(t, time);
    CParametersNode* none = AddOptions(t, dst, 2, filled ? 1 : 0);
    // AddOptions returns the first option, and the second is reached as its sibling. The date
    // nodes hang under that second option, which is the one switched on when filled.
    CParametersNode* set = none->GetNextSibling();
    // Gives 25 March and 26 October. The nodes are added in both variants, and only their values
    // depend on filled.
    for (int i = 0; i < 2; ++i) {
        CParametersNode* d = AddTyped(t, set, CVariant::VT_DATE, ParamAttr::kDate);
        if (filled) SetDateValue(d, 3 + 7 * i, 25 + i, 0, 0);
    }

    // Prompt setting (no guidance languages installed).
    CParametersNode* prompt = Add(t, nullptr);
    Add(t, prompt);
    for (int k = 0; k < 5; ++k) {
        CParametersNode* l = Add(t, prompt);
        AddChoiceN(t, l, 1, 0);  // the language list holds only "none"
        // Index 9 is the last of the ten choices, so the upper end of the range is covered.
        AddChoiceN(t, l, 10, filled ? 9 : 0);
    }
    for (int i = 0; i < 4; ++i) Add(t, prompt, value("3"), kInt);
    Add(t, prompt);
    // Each prompt group has a tree of its own, offset by 3 because the first three trees have
    // other uses. Its choices start at index 0 in both variants.
    for (int g = 0; g < 10; ++g) {
        CParametersTree& gt = params->trees[3 + g];
        CParametersNode* root = Add(gt, nullptr);
        AddChoiceN(gt, root, 3, 0);
        AddChoiceN(gt, root, 3, 0);
        AddChoiceN(gt, root, 2, 0);
        AddChoiceN(gt, root, 2, 0);
    }

    // PBX parameters: environment, inband signalling, digit translation.
    CParametersNode* pbxParameters = Add(t, nullptr);
    CParametersNode* env = Add(t, pbxParameters);
    // The PBX has to be one that the given model supports, so it is looked up from the model
    // instead of being fixed.
    COrvPbxIntegrationRelativeParams relation(
        static_cast<unsigned char>(CEncoderDecoder().GetSelectedORVFromAdmi(nullptr, model)));
    // Takes the second entry of the list, so the model must offer at least two PBX types, and
    // FindPbx must know the one chosen.
    const _PBX_TYPE_CELL* pbx = FindPbx(static_cast<PBX_TYPE>(relation.GetPBXVector()[1]));
    // The names are read from the lookup tables, so the fixture follows a change of wording there.
    Add(t, env, filled ? pbx->name : "");
    Add(t, env, filled ? GetIntegrationModeRowName(0).str() : "");
    Add(t, env, value("4"), kInt);
    Add(t, env);
    for (int i = 0; i < 8; ++i) Add(t, env, value("12#"));
    Add(t, env, value("3"), kInt);
    Add(t, env, value("10"), kInt);
    Add(t, env, value("*7"));
    Add(t, env, value("#7"));
    // The reverse of the other choices: an unfilled tree starts at index 1 and a filled one at 0,
    // so the two variants still differ.
    AddChoiceN(t, env, 2, filled ? 0 : 1);
    Add(t, env, value("5"), kInt);
    CParametersNode* vpsRoot = Add(params->trees[2], nullptr);
    // The filled texts run from "200" to "223", which makes the position of an entry readable from
    // its value.
    for (int n = 0; n < 24; ++n) Add(params->trees[2], vpsRoot, filled ? std::to_string(200 + n) : "");
    CParametersNode* tones = Add(t, pbxParameters);
    for (int i = 0; i < 10; ++i) Add(t, tones, filled ? "AB" + std::to_string(i % 10) : "");
    CParametersNode* translation = Add(t, pbxParameters);
    Add(t, translation, value("3"), kInt);
    CParametersNode* trRoot = Add(params->trees[1], nullptr);
    // Entry i pairs the texts iK and Si, for example "3K" with "S3", so a mismatched pair is easy
    // to spot.
    for (int i = 0; i < 8; ++i) {
        CParametersNode* e = Add(params->trees[1], trRoot);
        Add(params->trees[1], e, filled ? std::to_string(i) + "K" : "");
        Add(params->trees[1], e, filled ? "S" + std::to_string(i) : "");
    }

    // Dialling, message waiting, external delivery, paging, fax, disconnect.
    CParametersNode* dialling = Add(t, nullptr);
    for (const char* v : {"1", "30", "45", "1500", "200"}) Add(t, dialling, value(v), kInt);
    Add(t, dialling, value("9,T"));
    CParametersNode* mwn = Add(t, nullptr);
    Add(t, mwn, value("1-24"));
    Add(t, mwn, filled ? CParametersTree::GetEnumTextByID(101).str() : "");
    AddChoiceN(t, mwn, 2, filled ? 1 : 0);
    Add(t, mwn, value("48"), kInt);
    Add(t, mwn, value("10"), kInt);
    Add(t, mwn, value("5551234"));
    CParametersNode* emd = Add(t, nullptr);
    for (const char* v : {"3", "10", "90"}) Add(t, emd, value(v), kInt);
    Add(t, emd, value("1-2,24"));
    for (const char* v : {"6", "100", "9"}) Add(t, emd, value(v), kInt);
    Add(t, emd, value("0123456789"));
    // This call has to stay between external delivery and fax to keep the order of the top nodes.
    // It is not given filled, so its part is the same in both variants.
    BuildPaging(t, 33);
    CParametersNode* fax = Add(t, nullptr);
    AddChoiceN(t, fax, 2, 0);
    Add(t, fax, value("201"));
    Add(t, fax, value("202"));
    Add(t, fax, value("30"), kInt);
    Add(t, fax, value("12345"));
    AddChoiceN(t, fax, 3, filled ? 1 : 0);
    AddChoiceN(t, fax, 3, filled ? 2 : 0);
    CParametersNode* disconnect = Add(t, nullptr);
    for (const char* v : {"60", "30", "20", "59"}) Add(t, disconnect, value(v), kInt);

    // Transfer to outside: sequences, trunk group (skipped), digits, four modify tables.
    CParametersNode* outside = Add(t, nullptr);
    CParametersNode* sequences = Add(t, outside);
    for (const char* v : {"91", "92", "93", "94", "95", "96"}) Add(t, sequences, value(v));
    AddChoiceN(t, sequences, 2, filled ? 1 : 0);
    AddChoiceN(t, sequences, 2, 0);
    // Stands in for the trunk group. Without it the digit count on the next line would move into
    // that position.
    Add(t, outside);
    Add(t, outside, value("10"), kInt);
    // In each table an empty node comes first, so the long distance node is always the second
    // child.
    for (int i = 0; i < 4; ++i) {
        CParametersNode* table = Add(t, outside);
        Add(t, table);
        CParametersNode* longDistance = Add(t, table);
        Add(t, longDistance, value("1"), kInt);
        Add(t, longDistance, value("0"));
    }

    // VM menu and e-mail integration.
    CParametersNode* vm = Add(t, nullptr);
    Add(t, vm, value("4"), kInt);
    // The server is a host name for version 20 and a dotted address for older versions. The same
    // version test is passed to BuildEmail, and the two must agree.
    BuildEmail(t, version == 20, filled ? (version == 20 ? "smtp.example.org" : "10.1.2.3") : "", value("30"));
    return params;
}

}  // namespace codec2test
