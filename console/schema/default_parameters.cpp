/*
 * Builds the flat tree of PBX integration defaults from a list of rows made in code. Rows() fixes
 * ids, order, defaults and limits; DescribeParameters turns each row into a top-level node, and
 * AddLimit hangs the limits below it as integer children. Names come from the open language, with
 * the English name in the row as fallback. The row order is a storage layout, so moving, adding or
 * dropping a row changes what the codec writes.
 */
#include "console/schema/default_parameters.h"
#include "console/schema/schema_text.h"

#include <string>
#include <vector>

int32_t Negate(int32_t value) {
    return 0 - value;
}

namespace {

using namespace schema;

constexpr uint16_t kInt = 3;
constexpr uint16_t kText = 8;
constexpr int kNoUnits = 0;

struct Row {
    int32_t id;
    std::string name;
    uint16_t type;
    int32_t number;    // default of a number row
    const char* text;  // default of a text row
    int32_t minValue;
    int32_t maxValue;
    int32_t units;   // 0: the row has no "Units" child
    int32_t maxLen;  // 0: none set
    uint32_t generic;
};

// For text rows the limits stay integers; the operator extension, for example, has limits 1 and 5
// and a maximum text length of 5.
Row TextRow(int32_t id, std::string name, const char* value, int32_t min, int32_t max, int32_t maxLen) {
    return {id, std::move(name), kText, 0, value, min, max, kNoUnits, maxLen, 1};
}
Row IntRow(int32_t id, std::string name, int32_t value, int32_t min, int32_t max, int32_t units = kNoUnits) {
    return {id, std::move(name), kInt, value, "", min, max, units, 0, 1};
}

// Makes the rows in layout order: 4 operator rows, the extension length, 24 port rows, call
// waiting, 32 paging groups, the all-groups code, 3 transfer sequences and 16 line, tone, gain,
// AGC and caller-ID rows, 82 in all. This must stay equal to kDefaultParameterRows.
std::vector<Row> Rows() {
    std::vector<Row> rows;
    rows.reserve(kDefaultParameterRows);
    const char* services[] = {"Day", "Night", "Lunch", "Break"};
    // The ids run from 3020 (Day) to 3023 (Break), so the order of `services` decides which id
    // each service gets.
    for (int s = 0; s < 4; ++s)
        rows.push_back(TextRow(3020 + s,
                               std::string("Operator Service - ") + services[s] + " - Operator 1 - Operator Extension",
                               "0", 1, 5, 5));
    rows.push_back(IntRow(3092, "Maximum Extension Number Length", 4, 2, 5));
    // Ports take ids 3027 to 3050; 3026, the base of the sum, belongs to the call waiting row that
    // follows.
    for (int n = 1; n <= 24; ++n)
        rows.push_back(TextRow(3026 + n, "Extension Number of VPS Port " + std::to_string(n), "", 2, 5, 5));
    rows.push_back(TextRow(3026, "Call Waiting Sequence", "", 0, 16, 16));
    // Groups take ids 2987 to 3018. The neighbours are in use, 2986 by the off-hook delay and 3019
    // by the all-groups code, so the range cannot grow in either direction.
    for (int n = 1; n <= 32; ++n)
        rows.push_back(TextRow(2986 + n, "Paging Code for Group " + std::to_string(n), "", 0, 16, 16));
    rows.push_back(TextRow(3019, "Paging Code for All Groups", "", 0, 16, 16));
    rows.push_back(TextRow(442, "EFA Transfer Sequence (Up to 16 digits / [0-9 * # D F R T , ; N])", "", 0, 16, 16));
    rows.push_back(TextRow(443, "EFA Transfer Reconnect Sequence on Busy (Up to 16 digits / [0-9 * # D F R T , ; N])",
                           "", 0, 16, 16));
    rows.push_back(TextRow(444,
                           "EFA Transfer Reconnect Sequence on No Answer (Up to 16 digits / [0-9 * # D F R T , ; N])",
                           "", 0, 16, 16));
    // The choices come from the list set in DescribeParameters, so both limits are 0 and there is
    // no step.
    Row flash = IntRow(DefaultRowId::kFlashTime, "Flash Time (ms)", 600, 0, 0);
    flash.generic = 16;
    rows.push_back(flash);
    rows.push_back(
        IntRow(519, "Maximum Time to Wait for Dial Tone (500-20000 ms, units 100 ms)", 5000, 500, 20000, 100));
    // The null text is never used: DescribeParameters picks this row out by its id and takes the
    // text of the first enumeration id instead.
    Row dialStart = TextRow(DefaultRowId::kDialStartMode, "Dial Start Mode", nullptr, 0, 0, 0);
    dialStart.generic = 16;
    rows.push_back(dialStart);
    rows.push_back(IntRow(2986, "Off Hook Delay [500-20000 ms, units 100 ms]", 3000, 500, 20000, 100));
    rows.push_back(IntRow(3091, "Record Start Beep Tone - Amplitude [-24 - +6 dBm]", 0, Negate(24), 6, 1));
    rows.push_back(IntRow(559, "2way Record Start Beep Tone - Amplitude [-24 - +6 dBm]", 0, Negate(24), 6, 1));
    rows.push_back(IntRow(561, "2way Beep Tone - Amplitude [-24 - +6 dBm]", 0, Negate(24), 6, 1));
    rows.push_back(IntRow(3088, "DTMF Output Amplitude [-24 - +6 dBm]", Negate(4), Negate(24), 6, 1));
    rows.push_back(IntRow(3089, "Gain for Input Signal [-8 - +2 dB]", Negate(3), Negate(8), 2, 1));
    rows.push_back(IntRow(3090, "Gain for Output Signal [-2 - +8 dB]", Negate(2), Negate(2), 8, 1));
    rows.push_back(IntRow(3087, "AGC Optimum Level [-245 - 10 dBm]", Negate(6), Negate(245), 10, 1));
    rows.push_back(IntRow(3086, "AGC Minimum Level [-245 - 10 dBm]", Negate(17), Negate(245), 10, 1));
    rows.push_back(IntRow(2985, "AGC Noise Suppression", 2, 0, 4));
    rows.push_back(IntRow(2983, "AGC N Coefficient for Gain Down", 1, 1, 3));
    rows.push_back(IntRow(2984, "AGC N Coefficient for Gain Up", 2, 1, 5));
    Row callerId = IntRow(DefaultRowId::kCallerIdWait, "Waiting Time for Receiving Caller ID", 0, 0, 10);
    callerId.generic = 64;
    rows.push_back(callerId);
    return rows;
}

// Adds one limit as a child of `row`, which must already be in the tree. The same few ids recur
// under every row, so a limit is identified by its parent together with its id.
void AddLimit(CParametersTree& tree, CParametersNode* row, int32_t id, const char* name, int32_t value) {
    auto* node = new CParametersNode();
    auto* d = new CParameterDescriptor();
    node->SetParameterDescriptor(d);
    d->SetID(id);
    std::string shown;
    if (!schema::GetNodeNameText(id, shown)) shown = name;
    node->SetName(shown, false);
    node->SetColor(0);
    d->SetGenericAttributes(64);
    d->SetProtocolAttributes(0);
    d->SetParameterType(kInt);
    d->SetValue(CVariant(value));
    tree.InsertItem(node, row, nullptr);
}

}  // namespace

// Runs from the constructor and does not empty the tree first, so it is meant to be called on an
// empty one.
void CDefaultParametersTree::DescribeParameters() {
    // Flash time offers four durations; the encoder stores the selected index.
    static const CVariant flashTimes[] = {CVariant(int32_t{100}), CVariant(int32_t{300}), CVariant(int32_t{600}),
                                          CVariant(int32_t{900}), CVariant()};
    for (const Row& r : Rows()) {
        auto* node = new CParametersNode();
        auto* d = new CParameterDescriptor();
        node->SetParameterDescriptor(d);
        d->SetID(r.id);
        std::string shown;
        if (!schema::GetNodeNameText(r.id, shown)) shown = r.name;
        node->SetName(shown, false);
        node->SetColor(0);
        d->SetGenericAttributes(r.generic);
        d->SetProtocolAttributes(0);
        node->SetStyle(0);
        d->SetParameterType(r.type);
        // Number rows use `number`. Among the text rows, dial start mode takes the current
        // language's text of enumeration 127, and the rest use their literal text.
        if (r.type == kInt)
            d->SetValue(CVariant(r.number));
        else if (r.id == DefaultRowId::kDialStartMode)
            d->SetValue(CVariant(GetEnumTextByID(kDialStartModeEnums[0]).c_str()));
        else
            d->SetValue(CVariant(r.text));
        // The row goes in before its limits because AddLimit inserts them under this node. The
        // descriptor stays in use after the insertion.
        InsertItem(node, nullptr, nullptr);
        if (r.maxLen > 0) d->SetMaxTextLen(r.maxLen);
        if (r.id == DefaultRowId::kFlashTime) d->Enumeration(flashTimes);
        if (r.id == DefaultRowId::kDialStartMode) d->EnumerationML(kDialStartModeEnums);
        AddLimit(*this, node, DefaultLimitId::kMinValue, "MinValue", r.minValue);
        AddLimit(*this, node, DefaultLimitId::kMaxValue, "MaxValue", r.maxValue);
        // The dial tone wait gets 500, 20000 and a step of 100; a row with units 0 gets only the
        // first two children.
        if (r.units != kNoUnits) AddLimit(*this, node, DefaultLimitId::kUnits, "Units", r.units);
    }
}
