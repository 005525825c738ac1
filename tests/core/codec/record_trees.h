/*
 * Builds parameter trees by appending nodes in a fixed order; position identifies a node, so
 * inserting or swapping children changes what a codec or a test finds at an index. The free
 * functions add to a tree the caller owns and hand back nodes that belong to it. The structs own
 * their tree and keep raw pointers to the nodes tests need, which are valid only as long as the
 * struct lives. Starting values differ between neighbours in many places, so that mixed-up fields
 * show.
 */
#pragma once
// Trees in the shapes the record codecs walk, shared by the codec tests and
// the fuzz target.

#include "core/codec/encoderdecoder.h"
#include "tree_builder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace codec_test {

// The e-mail integration node: the 2.0 form groups the advanced settings in an
// SMTP and a POP group, the 1.x forms keep one flat list.
inline CParametersNode* BuildEmail(CParametersTree& t, bool v20, const std::string& server,
                                   const std::string& maxLength) {
    // The root has six children: a choice, address, name, server, maximum length and the advanced
    // node at 5. Only the advanced node depends on the version flag.
    CParametersNode* n = Add(t, nullptr);
    AddChoiceN(t, n, 2, 0);
    Add(t, n, "unit@example.org");
    Add(t, n, "Voice Unit");
    Add(t, n, server);
    Add(t, n, maxLength, kInt);
    CParametersNode* adv = Add(t, n);
    if (v20) {
        CParametersNode* smtp = Add(t, adv);
        Add(t, smtp, "587", kInt);
        AddChoiceN(t, smtp, 2, 0);
        Add(t, smtp, "smtpuser");
        Add(t, smtp, "smtppass");
        AddChoiceN(t, smtp, 2, 1);
        CParametersNode* pop = Add(t, adv);
        Add(t, pop, "pop.example.org");
        Add(t, pop, "995", kInt);
        AddChoiceN(t, pop, 2, 1);
        Add(t, pop, "popuser");
        Add(t, pop, "poppass");
        AddChoiceN(t, pop, 2, 0);
    } else {
        // The flat list has ten children and no POP server node. The POP login comes before the
        // SMTP login, the reverse of the grouped form.
        Add(t, adv, "587", kInt);
        Add(t, adv, "995", kInt);
        AddChoiceN(t, adv, 2, 1);
        Add(t, adv, "popuser");
        Add(t, adv, "poppass");
        AddChoiceN(t, adv, 2, 0);
        Add(t, adv, "smtpuser");
        Add(t, adv, "smtppass");
        AddChoiceN(t, adv, 2, 1);
        AddChoiceN(t, adv, 2, 0);
    }
    return n;
}

// Two texts, three integers and a choice come first, which puts the code list at child 6. A count
// of 0 leaves that list empty; 3 gives "100", "101" and "102".
inline CParametersNode* BuildPaging(CParametersTree& t, int codeCount) {
    CParametersNode* p = Add(t, nullptr);
    Add(t, p, "*5");
    Add(t, p, "#");
    for (const char* v : {"10", "2", "5"}) Add(t, p, v, kInt);
    AddChoiceN(t, p, 2, 0);
    CParametersNode* codes = Add(t, p);
    for (int i = 0; i < codeCount; ++i) Add(t, codes, std::to_string(100 + i));
    return p;
}

// The frequency argument is an option index from 0 to 5, not a value in hertz. Without an interval
// the node has three children, with one it has four.
inline CParametersNode* AddBeepTone(CParametersTree& t, CParametersNode* parent, int freq, const char* amp,
                                    const char* dur, const char* interval = nullptr) {
    CParametersNode* n = Add(t, parent);
    AddChoiceN(t, n, 6, freq);
    Add(t, n, amp, kInt);
    Add(t, n, dur, kInt);
    if (interval) Add(t, n, interval, kInt);
    return n;
}

// The root has fourteen children, with the three beep tones at 8, 9 and 10. Only the last tone has
// an interval.
inline CParametersNode* AddGlobal(CParametersTree& t) {
    CParametersNode* g = Add(t, nullptr);
    AddChoice(t, g, {"100", "300", "600", "900"}, 2);
    AddChoiceN(t, g, 7, 3);
    Add(t, g, "8", kInt);
    Add(t, g, "1500", kInt);
    Add(t, g, "600", kInt);
    AddChoiceN(t, g, 2, 1);
    Add(t, g, "20000", kInt);
    Add(t, g, "250", kInt);
    AddBeepTone(t, g, 0, "6", "200");
    AddBeepTone(t, g, 1, "-24", "2800");
    AddBeepTone(t, g, 5, "0", "1000", "60");
    Add(t, g, "500", kInt);
    Add(t, g, "9", kInt);
    AddChoiceN(t, g, 2, 0);
    return g;
}

// Port children: choices at 0, 9, 14, 15, 19, 25; reals at 4, 5, 27; text at 11.
inline CParametersNode* AddPort(CParametersTree& t, CParametersNode* parent, int childCount = 28) {
    // Blank entries mark the choice positions, whose text the switch below never reads. A child
    // count under 28 gives a truncated port; one above 28 would index past this array.
    const char* values[28] = {"",     "-8",   "8", "-50", "2.3", "0", "200", "40",  "-20",   "",
                              "3000", "1000", "5", "100", "",    "",  "-53", "-25", "60000", "",
                              "-245", "10",   "4", "3",   "5",   "",  "6",   "4.0"};
    CParametersNode* p = Add(t, parent);
    for (int i = 0; i < childCount; ++i) {
        switch (i) {
            case 0:
            case 9:
            case 14:
            case 15:
            case 19:
            case 25:
                // Only the first choice starts on its second option.
                AddChoiceN(t, p, 2, i == 0 ? 1 : 0);
                break;
            case 4:
            case 5:
            case 27:
                Add(t, p, values[i], CVariant::VT_R4);
                break;
            case 11:
                Add(t, p, values[i]);
                break;
            default:
                Add(t, p, values[i], kInt);
        }
    }
    return p;
}

// The global settings must be added first, as they form the first root and the ports the second.
// The second root holds 24 ports of 28 children.
inline std::unique_ptr<CParametersTree> HardwareTree() {
    auto t = std::make_unique<CParametersTree>();
    AddGlobal(*t);
    CParametersNode* ports = Add(*t, nullptr);
    for (int i = 0; i < 24; ++i) AddPort(*t, ports);
    return t;
}

// An entry tree: number, description, four routes of four options
// (None, Custom Service Menu, Mailbox, Extension).
inline void BuildEntry(CParametersTree& t, const std::string& number,
                       const std::vector<std::pair<int, std::string>>& routes, bool callerId) {
    // The number is child 0, the description child 1, and the routes follow from child 2 in the
    // order given. The number of routes is not checked, so callers pass four.
    CParametersNode* root = Add(t, nullptr);
    CParametersNode* n = Add(t, root, number);
    if (callerId) {
        // Insertion order sets the option index: text 45 becomes 0 and text 46 becomes 1, the
        // index a test expects after decoding the second text.
        n->GetParameterDescriptor()->InsertEnum(CVariant(CParametersTree::GetEnumTextByID(45).str()));
        n->GetParameterDescriptor()->InsertEnum(CVariant(CParametersTree::GetEnumTextByID(46).str()));
    }
    Add(t, root, "Front desk");
    // The target text is put on all three options that take one, and the choice selects among
    // them. {2, "1234"} gives "", "1234", "1234", "1234" with option 2 selected.
    for (const auto& [choice, value] : routes) {
        CParametersNode* route = Add(t, root);
        AddOptions(t, route, 4, choice, {"", value, value, value});
    }
}

// One route for each option, with targets of 0, 1, 4 and 5 digits. The byte values expected in the
// routing test depend on these.
inline const std::vector<std::pair<int, std::string>> kRoutes = {{0, ""}, {1, "7"}, {2, "1234"}, {3, "56789"}};

// The clear text goes into the node's user stream, while the node's own text stays the placeholder
// it was created with.
inline void SetPassword(CParametersNode* n, const std::string& clear) {
    n->GetParameterDescriptor()->CreateUserStream()->WriteString(clear);
}

struct SecurityTree {
    CParametersTree tree;
    CParametersNode* admin;
    CParametersNode* subscriber;
    CParametersNode* options;  // first option of "Default Password"

    // The two strings are the texts of default password options 0 and 1, and the first argument
    // selects one. Administrator passwords sit at children 0, 3 and 5.
    SecurityTree(int option, const std::string& fixed, const std::string& prefix) {
        admin = Add(tree, nullptr);
        SetPassword(Add(tree, admin, "(password)"), "Adm!n");
        Add(tree, admin, "5", kInt);
        AddChoiceN(tree, admin, 2, 0);
        SetPassword(Add(tree, admin, "(password)"), "1234");
        AddChoiceN(tree, admin, 2, 1);
        Add(tree, admin, "(password)");  // no stream: empty
        subscriber = Add(tree, nullptr);
        Add(tree, subscriber, "4", kInt);
        AddChoiceN(tree, subscriber, 2, 0);
        Add(tree, subscriber, "3", kInt);
        AddChoiceN(tree, subscriber, 2, 1);
        CParametersNode* dp = Add(tree, subscriber);
        options = AddOptions(tree, dp, 2, option, {fixed, prefix});
    }
};

// The stream holds 101, the count, then the strings: two numbers give 101, 2 and both texts.
// ServiceTree leaves its alternates node without this stream until a test calls here.
inline void SetAlternates(CParametersNode* n, const std::vector<std::string>& numbers) {
    CMemoryStream* s = n->GetParameterDescriptor()->CreateUserStream();
    s->WriteInt(101);
    s->WriteInt(static_cast<int32_t>(numbers.size()));
    for (const auto& x : numbers) s->WriteString(x);
}

struct ServiceTree {
    CParametersTree tree;
    CParametersNode* aa;
    CParametersNode* operators;
    CParametersNode* callHold;
    CParametersNode* alternates;
    CParametersNode* rotary;

    // Roots are added in the order aa, rotary, name, toll. The flag decides whether the last node
    // of each operator group gets ID 222 or 223.
    explicit ServiceTree(bool lastIs222 = true) {
        aa = Add(tree, nullptr);
        Add(tree, aa, "10", kInt);
        Add(tree, aa, "3", kInt);
        AddChoiceN(tree, aa, 2, 1);
        operators = Add(tree, aa);
        for (int g = 0; g < 4; ++g) {
            CParametersNode* group = Add(tree, operators);
            group->GetParameterDescriptor()->SetState(g % 2);
            for (int o = 0; o < 3; ++o) {
                CParametersNode* op = Add(tree, group);
                // Numbers encode their position: group 2, operator 1 gets "221" here and "321"
                // next.
                Add(tree, op, std::to_string(200 + 10 * g + o));
                Add(tree, op, std::to_string(300 + 10 * g + o));
                AddChoiceN(tree, op, 4, o);
                // The two choices are never equal: operators 0, 1 and 2 give 0/3, 1/2 and 2/1, so
                // a swap would be noticed.
                AddChoiceN(tree, op, 4, 3 - o);
            }
            CParametersNode* noAnswer = Add(tree, group, std::to_string(20 + g), kInt);
            noAnswer->GetParameterDescriptor()->SetID(lastIs222 ? 222 : 223);
        }
        callHold = Add(tree, aa);
        callHold->GetParameterDescriptor()->SetState(1);
        AddChoiceN(tree, callHold, 2, 1);
        Add(tree, callHold, "15", kInt);
        AddChoiceN(tree, callHold, 4, 2);
        AddChoiceN(tree, aa, 2, 0);
        alternates = Add(tree, aa);
        AddChoiceN(tree, aa, 2, 1);

        rotary = Add(tree, nullptr);
        for (int g = 0; g < 4; ++g) {
            CParametersNode* group = Add(tree, rotary);
            // Group g selects option g, so the four groups cover all four options. Group 3 selects
            // "5003".
            AddOptions(tree, group, 4, g, {"", "", std::to_string(4000 + g), std::to_string(5000 + g)});
        }
        CParametersNode* name = Add(tree, nullptr);
        Add(tree, name, "2", kInt);
        Add(tree, name, "5", kInt);
        AddChoiceN(tree, name, 2, 1);
        AddChoiceN(tree, name, 3, 2);
        CParametersNode* toll = Add(tree, nullptr);
        Add(tree, toll, "4", kInt);
        Add(tree, toll, "6", kInt);
    }
};

struct HolidayTree {
    CParametersTree tree;
    CParametersNode* root;
    CParametersNode* retain;
    CParametersNode* greeting;
    CParametersNode* service;
    CParametersNode* ports;
    CParametersNode* trunks;

    // Children are the description, four date nodes at 1 to 4, then retain, greeting, service,
    // ports and trunks at 5 to 9.
    HolidayTree(const std::string& greetingText, int serviceChoice, const std::string& serviceValue) {
        root = Add(tree, nullptr);
        Add(tree, root, "New Year");
        CVariant::DateParts start{2024, 12, 31, 18, 0, 0}, end{2024, 1, 2, 8, 30, 0};
        double d1 = 0, d2 = 0;
        CVariant::MakeDate(start, d1);
        CVariant::MakeDate(end, d2);
        // Each moment is stored in two nodes with different parameter types, first the start pair
        // and then the end pair.
        for (auto [date, type] : {std::pair{d1, 0x0207}, {d1, 0x0407}, {d2, 0x0207}, {d2, 0x4407}}) {
            CParametersNode* n = Add(tree, root);
            n->GetParameterDescriptor()->SetParameterType(static_cast<uint16_t>(type));
            n->GetParameterDescriptor()->SetValue(CVariant::Date(date));
        }
        retain = AddChoiceN(tree, root, 2, 0);
        greeting = Add(tree, root, greetingText);
        service = Add(tree, root);
        AddOptions(tree, service, 4, serviceChoice, {"", "", serviceValue, serviceValue});
        ports = Add(tree, root, "1-4,24");
        trunks = Add(tree, root, "1-3,5");
    }
};

}  // namespace codec_test
