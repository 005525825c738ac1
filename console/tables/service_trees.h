// The service tree of the service settings: the automated attendant (with the
// operator services of the four time services inside it), the rotary
// telephone service, name entry and the toll saver, in the order of the
// administration-table records the codec reads and writes them from.
#pragma once

#include "console/schema/node_table.h"

// The four time services of the operator service.
enum class TimeService : int { kDay = 0, kNight, kLunch, kBreak };

// One time service's operator service: the service's check box, its three
// operators and the operator no-answer time.
class COperatorServiceTimeTree : public CParametersTree {
public:
    explicit COperatorServiceTimeTree(TimeService service);
    ~COperatorServiceTimeTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

private:
    const TimeService m_service;
};

// One operator (n = 1 to 3) of a time service.
class COperatorServiceNoTree : public CParametersTree {
public:
    COperatorServiceNoTree(TimeService service, int operatorNumber);
    ~COperatorServiceNoTree() override { DeleteAllItems(); }
    void DescribeParameters() override;

private:
    const TimeService m_service;
    const int m_operator;
};

VP_SCHEMA_TREE(CAutomatedAttendantTree);
VP_SCHEMA_TREE(CRotaryTelephoneServiceTree);
VP_SCHEMA_TREE(CNameEntryTree);
VP_SCHEMA_TREE(CTollSaverTree);
VP_SCHEMA_TREE(CServiceSettingsTree);
