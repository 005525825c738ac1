/*
 * Adds diagnostics, prompt import and list cancelling to a unit, and puts a refusal check in front
 * of these and other commands. All handlers share one UnitOpsState, which records what arrived and
 * holds the switches. An import runs over several packets: its command creates a record, and a
 * packet callback that arms itself again fills it. The wrapping loop must run last, since it
 * captures the handlers present at that moment; one set later for the same code replaces the check
 * too.
 */
#include "tools/unitsim/handlers_unitops.h"

#include <algorithm>
#include <optional>

namespace unitsim {

namespace {

bool isPromptCommand(uint32_t code) {
    return code == pa::Turn || code == pa::PromptDelete || code == pa::Import || code == pa::ImportCancel;
}

// The refusal a command gets, if any.
std::optional<uint32_t> refusalOf(UnitOps& ops, const Packet& p) {
    const auto code = p.code();
    if (!code) return std::nullopt;
    return ops.with([&](UnitOpsState& st) -> std::optional<uint32_t> {
        // The broadest switch is tried first: the command code, then the quick set-up kind, then
        // the table and key. A packet without a code is never refused.
        if (st.refused.count(*code)) return st.refusalError;
        if (*code == pa::QuickSetup && p.word(1) && st.refusedQuickSetup.count(*p.word(1))) return st.refusalError;
        if ((*code == pa::Read || *code == pa::Write || *code == pa::WriteChanged) && p.word(1)) {
            const uint32_t key = *code == pa::Read ? p.word(2).value_or(kNoKey) : p.word(2).value_or(kNoKey);
            // The pair must match exactly: {50, kNoKey} refuses a read of table 50 without a key
            // word, but not one naming key 101.
            if (st.refusedTables.count({*p.word(1), key})) return st.refusalError;
        }
        return std::nullopt;
    });
}

void refuse(Session& s, uint32_t code, uint32_t error) {
    if (isPromptCommand(code))
        s.reply(ap::PromptNg, {1, error});
    else
        s.reply(ap::ReturnNg, {error});
}

// Waits for the data packets of an import; each is acknowledged with
// PRS_RETURN_OK {Import}. IMPORT_CANCEL ends the import with PRS_RETURN_OK.
void armImport(const std::shared_ptr<UnitOps>& ops, size_t index, Session& session) {
    // The record is found by index because a later import may grow the vector and move its
    // elements.
    session.expectNext([ops, index](Session& s, const Packet& p) {
        if (p.type == kData) {
            // The callback and the finished record are copied out, so that the callback can run
            // after ops->with has returned and before the last packet is acknowledged.
            std::function<void(const ImportRecord&)> imported;
            std::optional<ImportRecord> whole;
            const bool complete = ops->with([&](UnitOpsState& st) {
                ImportRecord& r = st.imports[index];
                r.data.insert(r.data.end(), p.payload.begin(), p.payload.end());
                r.packetSizes.push_back(p.payload.size());
                // Complete means at least size bytes: for size 1000, packets of 600 and 600 finish
                // the import, and all 1200 bytes are kept.
                if (r.data.size() < r.size) return false;
                imported = st.imported;
                if (imported) whole = r;
                return true;
            });
            if (imported && whole) imported(*whole);
            s.reply(ap::PromptOk, {pa::Import, 0});
            if (!complete) armImport(ops, index, s);
            return true;
        }
        if (p.code() == pa::ImportCancel) {
            // Data received before the cancel stays in the record.
            ops->with([&](UnitOpsState& st) { st.imports[index].cancelled = true; });
            return false;  // the cancel's own handler answers it
        }
        return false;
    });
}

}  // namespace

std::shared_ptr<UnitOps> installUnitOpsHandlers(Unit& unit) {
    auto ops = std::make_shared<UnitOps>();
    // The unit's clock (table 50): year minus 2000, month, day, hour, minute, second.
    if (!unit.table(50)) unit.setTable(50, Bytes{8, 3, 15, 10, 30, 0});

    // Diagnostic {kind}: RETURN_OK with the kind's result word.
    unit.setHandler(pa::Diagnostic, [ops](Session& s, const Packet& p) {
        // A missing kind word counts as kind 0 and is noted as such.
        const uint32_t kind = p.word(1).value_or(0);
        const uint32_t result = ops->with([&](UnitOpsState& st) {
            st.diagnostics.push_back(kind);
            auto it = st.diagnosticResults.find(kind);
            return it == st.diagnosticResults.end() ? 0u : it->second;
        });
        s.reply(ap::ReturnOk, {result});
    });

    // Import {kind, number, mailbox word, size}: READY, then the data.
    unit.setHandler(pa::Import, [ops](Session& s, const Packet& p) {
        auto kind = p.word(1), number = p.word(2), mailbox = p.word(3), size = p.word(4);
        if (!kind || !number || !mailbox || !size) {
            s.reply(ap::PromptNg, {1, err::BadRequest});
            return;
        }
        // Adding the record and taking its index happen in one ops->with call, so another import
        // cannot come between them.
        const size_t index = ops->with([&](UnitOpsState& st) {
            st.imports.push_back(ImportRecord{*kind, *number, *mailbox, *size, {}, {}, false});
            return st.imports.size() - 1;
        });
        s.reply(ap::Ready);
        // An import of size 0 leaves a record but waits for no data, and imported is not called
        // for it.
        if (*size == 0) return;
        armImport(ops, index, s);
    });
    // A cancel outside an import is acknowledged all the same.
    unit.setHandler(pa::ImportCancel, [](Session& s, const Packet&) { s.reply(ap::PromptOk, {pa::ImportCancel, 0}); });

    unit.setHandler(pa::ListCancel, [ops](Session& s, const Packet&) {
        ops->with([](UnitOpsState& st) { ++st.listCancels; });
        s.reply(ap::ReturnOk);
    });

    // The refusal switches in front of every command of the operations.
    for (uint32_t code : {pa::Read, pa::Write, pa::WriteChanged, pa::QuickSetup, pa::Versions, pa::ReportClear,
                          pa::List, pa::ListCancel, pa::Turn, pa::PromptDelete, pa::Import, pa::ImportCancel,
                          pa::Diagnostic, pa::ConsoleCommand, pa::OnLine, pa::OffLine}) {
        // The current handler must be fetched before setHandler replaces it. Installing twice on
        // one unit would wrap the wrappers, each with its own state.
        Handler inner = unit.handler(code);
        unit.setHandler(code, [ops, inner, code](Session& s, const Packet& p) {
            // A refused command never reaches its inner handler, so a refused import leaves no
            // record and a refused diagnostic is not noted.
            if (auto error = refusalOf(*ops, p)) {
                refuse(s, code, *error);
                return;
            }
            if (inner) inner(s, p);
        });
    }
    return ops;
}

}  // namespace unitsim
