/*
 * Builds a table whose entries pair a record size with a closure that runs one decoder and its
 * matching encoder over a raw buffer. The closure creates its own trees on every call, so no state
 * passes from one record to the next except what lies in the codec or the buffer. The Build
 * functions supply shapes that record_trees.h does not have. Two local helpers, one for the
 * versioned _ADMIEX records and one for single-node records, cut the repetition, and the remaining
 * entries are pushed by hand. The buffer must hold at least the entry's size in bytes and is
 * overwritten in place.
 */
#pragma once
// Every record kind the codec reads, with a tree of the shape its decoder
// walks: the fuzz target and the "any bytes" test decode arbitrary records
// through this table.

#include "core/codec/encoderdecoder.h"
#include "record_trees.h"
#include "tree_builder.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace codec_test {

// The returned root has eight children: six texts at 0 to 5, then two-way choices at 6 and 7.
// Order is the only thing that tells the children apart, so a new node in the middle shifts those
// behind it.
inline CParametersNode* BuildOutsideTransfer(CParametersTree& t) {
    CParametersNode* n = Add(t, nullptr);
    for (int i = 0; i < 6; ++i) Add(t, n, "9");
    AddChoiceN(t, n, 2, 0);
    AddChoiceN(t, n, 2, 0);
    return n;
}

// The guidance pointer must lead to at least ten trees, because the loop indexes 0 to 9 with no
// count to check against. The prompt root gets eleven children: an empty node at 0, five groups at
// 1 to 5, integers at 6 to 9 and an empty node at 10.
inline CParametersNode* BuildPromptSetting(CParametersTree& t, CParametersTree* guidance) {
    for (int s = 0; s < 10; ++s) {
        CParametersNode* root = Add(guidance[s], nullptr);
        AddChoiceN(guidance[s], root, 3, 0);
        AddChoiceN(guidance[s], root, 3, 0);
        AddChoiceN(guidance[s], root, 2, 0);
        AddChoiceN(guidance[s], root, 2, 0);
    }
    CParametersNode* prompt = Add(t, nullptr);
    Add(t, prompt);
    // A group is an empty node followed by a ten-way choice with its first option selected.
    for (int k = 0; k < 5; ++k) {
        CParametersNode* l = Add(t, prompt);
        Add(t, l);
        AddChoiceN(t, l, 10, 0);
    }
    for (int i = 0; i < 4; ++i) Add(t, prompt, "0", kInt);
    Add(t, prompt);
    return prompt;
}

// The string "choice" is a marker, not a value: it yields a three-way choice at that position.
// {"1", "choice"} gives a text child at 0 and a choice at 1, and an empty vector gives a bare
// root. A text node that really holds the word "choice" cannot be built this way.
inline CParametersNode* BuildFlat(CParametersTree& t, const std::vector<std::string>& values) {
    CParametersNode* n = Add(t, nullptr);
    for (const auto& v : values)
        if (v == "choice")
            AddChoiceN(t, n, 3, 0);
        else
            Add(t, n, v);
    return n;
}

// The first child stays empty because the area codes travel in a separate _LocalAreaCodeVector.
// The second child holds an integer and a text, in that order.
inline CParametersNode* BuildModifyTable(CParametersTree& t) {
    CParametersNode* table = Add(t, nullptr);
    Add(t, table);
    CParametersNode* ld = Add(t, table);
    Add(t, ld, "1", kInt);
    Add(t, ld, "12");
    return table;
}

// One root with eight pairs of texts. Nothing is returned, since the decoder is handed the whole
// tree and not a node.
inline void BuildTranslation(CParametersTree& t) {
    CParametersNode* root = Add(t, nullptr);
    for (int i = 0; i < 8; ++i) {
        CParametersNode* e = Add(t, root);
        Add(t, e, "1");
        Add(t, e, "2");
    }
}

// One root with four children: two two-way choices, then two texts.
inline void BuildTrunkGroup(CParametersTree& t) {
    CParametersNode* root = Add(t, nullptr);
    AddChoiceN(t, root, 2, 0);
    AddChoiceN(t, root, 2, 0);
    Add(t, root, "9");
    Add(t, root, "1");
}

// Describes one way to interpret a buffer. The name carries the version where a kind has several,
// as in "fax 20".
struct RecordKind {
    std::string name;
    // Bytes the buffer must have, taken from sizeof the record type. The closure casts the bare
    // pointer and cannot check the length itself.
    std::size_t size;
    // Decodes the record into a fresh tree; when that succeeds, encodes the
    // tree back into the same record. Returns the decoder's result.
    std::function<int(CEncoderDecoder&, unsigned char*)> decodeThenEncode;
};

// The fuzz target picks an entry by its first input byte modulo the table size, so order matters:
// adding or moving an entry changes which kind a stored input reaches. With the 29 entries built
// here, byte 30 gives 30 % 29 = 1, which is "security 10".
inline std::vector<RecordKind> RecordKinds() {
    std::vector<RecordKind> kinds;
    // The outer lambda may capture by reference because it runs only inside this function. The
    // stored closure outlives the call, so it copies the version and the codec step.
    auto admi = [&](const std::string& name, unsigned char version, auto run) {
        kinds.push_back({name + " " + std::to_string(version), sizeof(_ADMIEX),
                         [version, run](CEncoderDecoder& c, unsigned char* bytes) {
                             auto* a = reinterpret_cast<_ADMIEX*>(bytes);
                             // The version goes into the record itself, as the codec calls below
                             // take no version argument. Whatever the input held there is
                             // replaced, so the entry exercises the version in its name for any
                             // bytes.
                             a->version = version;
                             return run(c, a);
                         }});
    };
    // Three versions times three kinds make the first nine entries, interleaved as hardware,
    // security, services for 10, then again for 11 and 20.
    for (unsigned char v : {10, 11, 20}) {
        admi("hardware", v, [](CEncoderDecoder& c, _ADMIEX* a) {
            auto t = HardwareTree();
            const int r = c.DecodeHardwareSettings(a, t.get());
            if (r) c.EncodeHardwareSettings(a, t.get());
            return r;
        });
        admi("security", v, [](CEncoderDecoder& c, _ADMIEX* a) {
            SecurityTree s(0, "1", "2");
            const int r = c.DecodeSystemSecurity(a, &s.tree);
            if (r) c.EncodeSystemSecurity(a, &s.tree);
            return r;
        });
        admi("services", v, [](CEncoderDecoder& c, _ADMIEX* a) {
            ServiceTree s;
            const int r = c.DecodeServiceSettingsParametersTree(a, &s.tree);
            if (r) c.EncodeServiceSettingsParametersTree(a, &s.tree);
            return r;
        });
    }
    // Here the version travels in the THolidaySet view and is not written into the bytes. Both
    // calls share one view over the same buffer.
    for (unsigned char v : {11, 20})
        kinds.push_back(
            {"holiday " + std::to_string(v), sizeof(holiday_set), [v](CEncoderDecoder& c, unsigned char* b) {
                 HolidayTree h("1", 0, "");
                 THolidaySet view(b, v);
                 const int r = c.DecodeHolidayService(view, &h.tree);
                 if (r) c.EncodeHolidayService(view, &h.tree);
                 return r;
             }});
    // The last argument gives the number node its two predefined caller texts, which the DID entry
    // below goes without.
    kinds.push_back({"caller id entry", sizeof(cid_rout), [](CEncoderDecoder& c, unsigned char* b) {
                         CParametersTree t;
                         BuildEntry(t, "", kRoutes, true);
                         const int r = c.DecodeCallerID(reinterpret_cast<cid_rout*>(b), &t);
                         if (r) c.EncodeCallerID(reinterpret_cast<cid_rout*>(b), &t);
                         return r;
                     }});
    // The list starts empty and the decoder fills it, taking a tree for each stored entry from the
    // factory. The factory therefore has to return a complete entry tree each time.
    kinds.push_back({"did table", sizeof(did_rout_inf), [](CEncoderDecoder& c, unsigned char* b) {
                         CidDidPinList list;
                         auto make = [] {
                             auto t = std::make_unique<CParametersTree>();
                             BuildEntry(*t, "", kRoutes, false);
                             return t;
                         };
                         const int r = c.DecodeDIDRoutingMode(reinterpret_cast<did_rout_inf*>(b), list, make);
                         if (r) c.EncodeDIDRoutingMode(reinterpret_cast<did_rout_inf*>(b), list);
                         return r;
                     }});
    // Index 3 selects the last table in the record; the routing test expects the encoder to refuse
    // index 4. The codes vector receives the part of the table that has no tree nodes.
    kinds.push_back({"caller id modify table", sizeof(cmt_tbl), [](CEncoderDecoder& c, unsigned char* b) {
                         CParametersTree t;
                         CParametersNode* n = BuildModifyTable(t);
                         _LocalAreaCodeVector codes;
                         const int r = c.DecodeCallerIDModifyTable(reinterpret_cast<cmt_tbl*>(b), 3, &t, n, &codes);
                         if (r) c.EncodeCallerIDModifyTable(reinterpret_cast<cmt_tbl*>(b), 3, &t, n, &codes);
                         return r;
                     }});
    // All three versions use the size of emailinf, so the 1.x structs must not be larger than it,
    // or the casts below would reach past the buffer.
    for (int v : {10, 11, 20})
        kinds.push_back(
            {"email " + std::to_string(v), sizeof(emailinf), [v](CEncoderDecoder& c, unsigned char* b) {
                 CParametersTree t;
                 // The flag has to agree with the decoder chosen below, because the 2.0 and 1.x
                 // trees nest the advanced settings differently.
                 CParametersNode* n = BuildEmail(t, v == 20, "", "1");
                 int r = 0;
                 // The version test comes first, so r is assigned by one decoder at most and the
                 // other two conditions stop early. The encoder runs when that assignment is
                 // nonzero.
                 if (v == 20 && (r = c.DecodeEMailIntegration_V20(reinterpret_cast<emailinf*>(b), &t, n)))
                     c.EncodeEMailIntegration_V20(reinterpret_cast<emailinf*>(b), &t, n);
                 if (v == 11 && (r = c.DecodeEMailIntegration_V11(reinterpret_cast<emailinf_v1_1*>(b), &t, n)))
                     c.EncodeEMailIntegration_V11(reinterpret_cast<emailinf_v1_1*>(b), &t, n);
                 if (v == 10 && (r = c.DecodeEMailIntegration_V10(reinterpret_cast<emailinf_v1*>(b), &t, n)))
                     c.EncodeEMailIntegration_V10(reinterpret_cast<emailinf_v1*>(b), &t, n);
                 return r;
             }});
    // Values and both steps are copied into the closure, and the node tree is rebuilt from the
    // values on every call. Kinds that need more than one tree, or a shape BuildFlat cannot make,
    // do all their work in the decode step.
    auto flat = [&](const std::string& name, std::size_t size, std::vector<std::string> values, auto decode,
                    auto encode) {
        kinds.push_back({name, size, [values, decode, encode](CEncoderDecoder& c, unsigned char* b) {
                             CParametersTree t;
                             CParametersNode* n = BuildFlat(t, values);
                             const int r = decode(c, b, &t, n);
                             if (r) encode(c, b, &t, n);
                             return r;
                         }});
    };
    flat(
        "message delivery", sizeof(emd_info), {"1", "1", "1", "1", "1", "1", "1", "1"},
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.DecodeExternalMessageDelivery(reinterpret_cast<emd_info*>(b), t, n);
        },
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.EncodeExternalMessageDelivery(reinterpret_cast<emd_info*>(b), t, n);
        });
    // The marker puts a three-way choice at child 2, between plain texts.
    flat(
        "message waiting", sizeof(mwn_info), {"1", "1", "choice", "1", "1", "1"},
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.DecodeMessageWaitingNotification(reinterpret_cast<mwn_info*>(b), t, n);
        },
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.EncodeMessageWaitingNotification(reinterpret_cast<mwn_info*>(b), t, n);
        });
    // Choices sit at children 0, 5 and 6. Each step makes its own temporary TFaxManagement view,
    // so both must be given the same version to agree on the layout.
    for (unsigned char v : {11, 20})
        flat(
            "fax " + std::to_string(v), sizeof(faxmng), {"choice", "1", "1", "1", "1", "choice", "choice"},
            [v](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
                return c.DecodeFaxManagement(TFaxManagement(b, v), t, n);
            },
            [v](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
                return c.EncodeFaxManagement(TFaxManagement(b, v), t, n);
            });
    flat(
        "dialling", sizeof(dilpara), {"1", "1", "1", "100", "100", "1"},
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.DecodeDialingParameters(reinterpret_cast<dilpara*>(b), t, n);
        },
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.EncodeDialingParameters(reinterpret_cast<dilpara*>(b), t, n);
        });
    flat(
        "disconnect", sizeof(dispara), {"1", "1", "1", "1"},
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.DecodeDisconnectParameters(reinterpret_cast<dispara*>(b), t, n);
        },
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.EncodeDisconnectParameters(reinterpret_cast<dispara*>(b), t, n);
        });
    // Ten text children, each starting as "1".
    flat(
        "inband tones", sizeof(inbandsig), std::vector<std::string>(10, "1"),
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.DecodeInbandSignaling(reinterpret_cast<inbandsig*>(b), t, n);
        },
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            return c.EncodeInbandSignaling(reinterpret_cast<inbandsig*>(b), t, n);
        });
    // The codec needs a second tree, which the shared signature has no room for. Decoding and
    // encoding both happen in the first lambda while that tree is alive, and the second lambda
    // just reports success.
    flat(
        "digit translation", sizeof(dgttrntbl), {"1"},
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree* t, CParametersNode* n) {
            CParametersTree translation;
            BuildTranslation(translation);
            const int r = c.DecodeDigitTranslationTable(reinterpret_cast<dgttrntbl*>(b), t, n, &translation);
            if (r) c.EncodeDigitTranslationTable(reinterpret_cast<dgttrntbl*>(b), t, n, &translation);
            return r;
        },
        [](CEncoderDecoder&, unsigned char*, CParametersTree*, CParametersNode*) { return 1; });
    // The tree made from the empty value list is ignored. This kind builds its own shape in the
    // decode step and encodes there too, leaving the second lambda nothing to do.
    flat(
        "outside transfer", sizeof(cltroutl), {},
        [](CEncoderDecoder& c, unsigned char* b, CParametersTree*, CParametersNode*) {
            CParametersTree t;
            CParametersNode* n = BuildOutsideTransfer(t);
            const int r = c.DecodeOutsideTransferSequence(reinterpret_cast<cltroutl*>(b), &t, n);
            if (r) c.EncodeOutsideTransferSequence(reinterpret_cast<cltroutl*>(b), &t, n);
            return r;
        },
        [](CEncoderDecoder&, unsigned char*, CParametersTree*, CParametersNode*) { return 1; });
    // A count of 33 gives the codes "100" to "132".
    kinds.push_back({"intercom paging", sizeof(inpgpara), [](CEncoderDecoder& c, unsigned char* b) {
                         CParametersTree t;
                         CParametersNode* n = BuildPaging(t, 33);
                         const int r = c.DecodeIntercomPagingParameters(reinterpret_cast<inpgpara*>(b), &t, n);
                         if (r) c.EncodeIntercomPagingParameters(reinterpret_cast<inpgpara*>(b), &t, n);
                         return r;
                     }});
    // The codec takes a bare pointer with no count, so all 64 trees are built before the call.
    // They live on the heap and are freed when the closure returns.
    kinds.push_back({"trunk groups", sizeof(tgo_grp_tbl), [](CEncoderDecoder& c, unsigned char* b) {
                         auto trees = std::make_unique<_TrunkGroup[]>(64);
                         for (int i = 0; i < 64; ++i) BuildTrunkGroup(trees[i]);
                         const int r = c.DecodeTrunkGroups(reinterpret_cast<tgo_grp_tbl*>(b), trees.get());
                         if (r) c.EncodeTrunkGroups(reinterpret_cast<tgo_grp_tbl*>(b), trees.get());
                         return r;
                     }});
    // The array length matches the ten trees that BuildPromptSetting fills.
    kinds.push_back({"prompt setting", sizeof(prmptset), [](CEncoderDecoder& c, unsigned char* b) {
                         CParametersTree t;
                         CParametersTree guidance[10];
                         CParametersNode* n = BuildPromptSetting(t, guidance);
                         const int r = c.DecodePromptSetting(reinterpret_cast<prmptset*>(b), &t, n, guidance);
                         if (r) c.EncodePromptSetting(reinterpret_cast<prmptset*>(b), &t, n, guidance);
                         return r;
                     }});
    return kinds;
}

}  // namespace codec_test
