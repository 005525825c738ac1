/*
 * Loads or stores the report options in a fixed order, stopping at the first part that fails.
 */
#include "console/document/report_options.h"

namespace reports {

bool CReportOptions::Serialize(IStream* stream, bool store) {
    try {
        if (!CSerializableObject::Serialize(stream, store)) return false;
        // Cleared before the trees are read, so a load that fails there leaves both values at 0.
        if (!store) firstValue = secondValue = 0;
        if (!printOptions.Serialize(stream, store) || !secondTree.Serialize(stream, store)) return false;
        for (int32_t* value : {&firstValue, &secondValue}) {
            uint32_t done = 0;
            const int32_t rc = store ? stream->Write(value, 4, &done) : stream->Read(value, 4, &done);
            if (rc != IStream::kOk || done != 4) return false;
        }
        return true;
    } catch (int) {
        return false;  // a short transfer
    }
}

}  // namespace reports
