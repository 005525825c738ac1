/*
 * Describes the hardware settings as constant row tables and assembles them into one tree.
 * CHardwareSettingsTree joins a global subtree and a port subtree, and the latter joins one
 * CHardwarePortTree for each of the 24 ports. Each subtree is built in full by its own
 * constructor, then InsertParameterNode moves its nodes into the larger tree and deletes the
 * emptied one. Table order and assembly order together give the record layout, so neither can
 * change alone.
 */
#include "console/schema/hardware_trees.h"

#include <array>

using namespace schema;

namespace {

// Enumeration ids, ended by 0. The three frequency lists use separate ids, so a default must come
// from its own row's list: 84 for the first, 90 for the second and 96 for the third.
constexpr int32_t kCpcSignal[] = {72, 73, 74, 75, 76, 77, 78, 0};
constexpr int32_t kDialStartMode[] = {79, 80, 0};
constexpr int32_t kFreq[] = {81, 82, 83, 84, 85, 86, 0};
constexpr int32_t kFreq1[] = {87, 88, 89, 90, 91, 92, 0};
constexpr int32_t kFreq2[] = {93, 94, 95, 96, 97, 98, 0};
constexpr int32_t kCompressMode[] = {157, 158, 0};
constexpr int32_t kBusyReorder[] = {159, 0};

// Flash time is the one list of literal values; it is registered after the build.
constexpr int32_t kFlashTimes[] = {100, 300, 600, 900};

// The first argument of a row is its parent's index in this table. The tone groups sit at 9, 13
// and 17, so a row added or removed above them means renumbering their children. Flash time must
// remain the first child of row 0, because CGlobalParametersTree finds it by that position.
constexpr NodeDef kGlobalRows[] = {
    Group(-1, 553, "Global Parameters", 1),
    // 1: flash time, a list of integers (see kFlashTimes)
    IntNode(0, 554, "Flash Time (ms)", 600).WithEditor(Editor::kList),
    ListNode(0, 555, "CPC Signal (ms)", kCpcSignal, 72),
    IntNode(0, 517, "Disconnect Time (1-8 s)", 1),
    IntNode(0, 518, "Delay After Dialing Before Analysis (0-20000 ms, units 100 ms)", 0),
    IntNode(0, 519, "Maximum Time to Wait for Dial Tone (500-20000 ms, units 100 ms)", 5000),
    ListNode(0, 3144, "Dial Start Mode", kDialStartMode, 79),
    IntNode(0, 520, "Offhook Delay (500-20000 ms, units 100 ms)", 3000),
    IntNode(0, 521, "Delay After Dialing Before Onhook (0-250 s)", 60),
    Group(0, 557, "Record Start Beep Tone"),  // 9
    ListNode(9, 558, "Frequency [Hz]", kFreq, 84),
    IntNode(9, 522, "Amplitude (-24 - +6 dBm)", 0),
    IntNode(9, 523, "Duration (200-2800 ms, units 200 ms)", 600),
    Group(0, 2982, "2-way Record Start Beep Tone"),  // 13
    ListNode(13, 560, "Frequency [Hz]", kFreq1, 90),
    IntNode(13, 524, "Amplitude (-24 - +6 dBm)", 0),
    IntNode(13, 525, "Duration (200-2800 ms, units 200 ms)", 600),
    Group(0, 2981, "2-way Beep Tone"),  // 17
    ListNode(17, 562, "Frequency [Hz]", kFreq2, 96),
    IntNode(17, 526, "Amplitude (-24 - +6 dBm)", 0),
    IntNode(17, 527, "Duration (200-2800 ms, units 200 ms)", 600),
    IntNode(17, 528, "Interval (0-60 s)", 16),
    IntNode(0, 529, "DTMF Cut Length (0-500 ms)", 110),
    IntNode(0, 530, "Minimum Message Length (0-9 s)", 2),
    ListNode(0, 563, "Call Progress Tone Detection for Inbound Mode", kEnableDisable, kEnabled),
};

// Children of a port root (row 0 is the root, patched per port).
constexpr NodeDef kPortRows[] = {
    Group(-1, 0, ""),
    ListNode(0, 595, "Compression Mode", kCompressMode, 157),
    IntNode(0, 531, "Gain for Input Signal (-8 - +2 dB)", -3),
    IntNode(0, 532, "Gain for Output Signal (-2 - +8 dB)", -2),
    IntNode(0, 533, "DTMF Detection Sensitivity (-50 - -20 dBm)", -38),
    RealNode(0, 534, "DTMF Detection Standard Twist Level (0-9.0 dB, units 0.1 dB)", 6.0f),
    RealNode(0, 535, "DTMF Detection Reverse Twist Level (0-9.0 dB, units 0.1 dB)", 7.0f),
    IntNode(0, 536, "DTMF Detection Guard Time (40-200 ms, units 20 ms)", 40),
    IntNode(0, 537, "DTMF Detection Interdigit Pause (40-200 ms, units 20 ms)", 40),
    IntNode(0, 538, "Call Progress Tone Detection Sensitivity (-50 - -20 dBm)", -35),
    ListNode(0, 596, "Use First Tone for Ringback Tone Detection", kEnableDisable, kDisabled),
    IntNode(0, 539, "Dial Tone Detection Time (500-3000 ms, units 10 ms)", 1000),
    ListNode(0, 540, "Busy/Reorder Threshold Time (None/100-1000 ms units 50 ms)", kBusyReorder, 159)
        .WithEditor(Editor::kCombo),
    IntNode(0, 541, "Number of Glitch (0-5)", 3),
    IntNode(0, 542, "Glitch Time (40-100 ms)", 56),
    ListNode(0, 597, "Unique Cyclic Tone Detection", kEnableDisable, kDisabled),
    ListNode(0, 598, "Silence Detection for Off Hook Detection", kEnableDisable, kEnabled),
    IntNode(0, 543, "CNG Detection Sensitivity (-53 - -43 dBm)", -48),
    IntNode(0, 544, "VOX Detection Sensitivity (-55 - -25 dBm)", -45),
    IntNode(0, 545, "VOX Undetected Length (1000-60000 ms, units 500 ms)", 10000),
    ListNode(0, 599, "AGC", kEnableDisable, kEnabled),
    IntNode(0, 546, "AGC Optimum Level (-245 - 10 dBm)", -6),
    IntNode(0, 547, "AGC Minimum Level (-245 - 10 dBm)", -17),
    IntNode(0, 548, "AGC Noise Suppression Gain (0-4)", 2),
    IntNode(0, 549, "AGC N Coefficient for Gain Down (1-3)", 1),
    IntNode(0, 550, "AGC N Coefficient for Gain Up (1-5)", 2),
    ListNode(0, 600, "Echo Canceller", kEnableDisable, kEnabled),
    IntNode(0, 551, "DTMF Output Amplitude (-24 - +6 dBm)", -4),
    RealNode(0, 552, "DTMF Output Twist Level (0-4.0 dB, units 0.1 dB)", 2.0f),
};

}  // namespace

// m_port is set before the build, which reads it to choose the root's name and id. The qualified
// call names this class's version outright, as virtual dispatch in a constructor would not reach a
// derived one.
CHardwarePortTree::CHardwarePortTree(int port) : m_port(port) {
    CHardwarePortTree::DescribeParameters();
}

void CHardwarePortTree::DescribeParameters() {
    // A local copy, because row 0 differs for each port while the constant table is shared.
    std::array<NodeDef, std::size(kPortRows)> rows;
    std::copy(std::begin(kPortRows), std::end(kPortRows), rows.begin());
    // Declared outside the branches because rows[0] keeps only a pointer to its characters, which
    // must stay valid until BuildNodes has run.
    std::string name;
    // The template's id is 570 - 1 = 569 and its style 1. Port 7 becomes "Port #07" with id 577
    // and style 0.
    if (m_port == kAllPortsTemplate) {
        name = "Port Parameters";
        rows[0] = Group(-1, HwId::kPortRootBase + m_port, name.c_str(), 1);
    } else {
        name = FormatNumbered("Port #%02d", m_port);
        rows[0] = Group(-1, HwId::kPortRootBase + m_port, name.c_str(), 0);
    }
    BuildNodes(*this, rows);
}

void CPortParametersTree::DescribeParameters() {
    constexpr NodeDef kRoot[] = {PathNode(-1, HwId::kEditAllPorts, "Port Parameters").Style(1)};
    CParametersNode* root = BuildNodes(*this, kRoot);
    // Ports are appended in ascending order, which puts their subtrees in record order with root
    // ids 571 to 594. InsertParameterNode takes over each new tree, so nothing is deleted here.
    for (int port = 1; port <= kPortCount; ++port) {
        InsertParameterNode(*this, new CHardwarePortTree(port), root);
    }
}

void CGlobalParametersTree::DescribeParameters() {
    CParametersNode* root = BuildNodes(*this, kGlobalRows);
    // BuildNodes returns the node of row 0, and its first child is the flash time row. The table
    // can only name lists of enumeration ids, so these literal durations are attached afterwards.
    CParametersNode* flash = GetChildItem(root);
    if (flash && flash->GetParameterDescriptor()) {
        // One slot more than the durations, for the empty variant that closes the list.
        CVariant values[std::size(kFlashTimes) + 1];
        for (size_t i = 0; i < std::size(kFlashTimes); ++i) values[i] = CVariant(kFlashTimes[i]);
        values[std::size(kFlashTimes)] = CVariant();
        flash->GetParameterDescriptor()->Enumeration(values);
    }
}

// A null parent puts both subtrees at the top level, global parameters first.
void CHardwareSettingsTree::DescribeParameters() {
    InsertParameterNode(*this, new CGlobalParametersTree(), nullptr);
    InsertParameterNode(*this, new CPortParametersTree(), nullptr);
}
