/*
 * Answers the trace command from one TraceState, shared by the handler and whoever holds the
 * returned pointer. The handler notes the kind, then copies or clears a buffer inside t->with, and
 * replies only afterwards from its own copies. The state can therefore be changed between
 * commands.
 */
#include "tools/unitsim/handlers_trace.h"

namespace unitsim {

std::shared_ptr<TraceUnit> installTraceHandlers(Unit& unit) {
    auto t = std::make_shared<TraceUnit>();
    unit.setHandler(pa::Trace, [t](Session& s, const Packet& p) {
        const std::optional<uint32_t> kind = p.word(1);
        std::optional<uint32_t> refusal;
        Bytes block;
        std::optional<uint32_t> announced;
        bool known = true;
        t->with([&](TraceState& st) {
            // A command without a kind word is noted as 0xFFFFFFFF and refused with BadSize,
            // unless a set refusal supplies its own error.
            st.kinds.push_back(kind.value_or(0xFFFFFFFF));
            refusal = st.refusal;
            if (refusal || !kind) return;
            switch (*kind) {
                case 0:
                    block = st.traceBuffer;
                    break;
                case 1:
                    block = st.errorLog;
                    announced = st.errorLogAnnounced;
                    break;
                case 2:
                    st.traceBuffer.clear();
                    break;
                case 3:
                    st.errorLog.clear();
                    break;
                default:
                    known = false;
                    break;
            }
        });
        if (refusal || !kind || !known) {
            s.reply(ap::ReturnNg, {refusal.value_or(err::BadSize)});
            return;
        }
        // Only kind 1 fills announced, so the trace buffer goes out with its real size.
        if (*kind <= 1 && announced)
            s.offerBlock(std::move(block), false, {}, *announced);
        else if (*kind <= 1)
            s.offerBlock(std::move(block), false);
        else
            s.reply(ap::ReturnOk, {0});
    });
    return t;
}

}  // namespace unitsim
