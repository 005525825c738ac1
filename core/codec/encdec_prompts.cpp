// Prompt settings, the system guidance table and the installed-language list.

#include "core/codec/encoderdecoder.h"
#include "core/codec/nodeutil.h"
#include "core/foundation/coretext.h"
#include "core/foundation/textformat.h"

#include <new>
#include <string>
#include <vector>

using namespace codec_detail;

namespace {

// Moves prompt and system guidance settings between parameter trees and their records, and builds
// the language choices shown along the way. Decoding a prompt setting turns the guidance slots of
// the same record into a list of installed languages, fills each language node with it and selects
// an entry by stored position. Encoding saves the selected positions, so both directions rely on
// the list keeping one order. Both prompt calls finish by handing the record's guidance part and
// the guidance trees to the matching guidance call. A return of 0 can leave the target partly
// updated.
constexpr int kGuidanceSlots = 10;
constexpr int kSelectableLanguages = 5;
constexpr unsigned char kNoLanguage = 0xFF;

constexpr const char* kLanguageKeys[] = {
    "ORVLANG_OTHER",         "ORVLANG_US_ENGLISH", "ORVLANG_UK_ENGLISH", "ORVLANG_GERMAN",      "ORVLANG_FRENCH",
    "ORVLANG_ITALIAN",       "ORVLANG_SPANISH",    "ORVLANG_DUTCH",      "ORVLANG_PORTUGUESE",  "ORVLANG_SWEDISH",
    "ORVLANG_GREEK",         "ORVLANG_DANISH",     "ORVLANG_FINNISH",    "ORVLANG_HUNGARIAN",   "ORVLANG_CZECH",
    "ORVLANG_NORWEGIAN",     "ORVLANG_RUSSIAN",    "ORVLANG_POLISH",     "ORVLANG_CA_FRENCH",   "ORVLANG_LA_SPANISH",
    "ORVLANG_BR_PORTUGUESE", "ORVLANG_CHINESE",    "ORVLANG_CA_ENGLISH", "ORVLANG_ARABIA_MALE", "ORVLANG_ARABIA_FEMALE",
    "ORVLANG_BULGARIAN",     "ORVLANG_TAIWANESE",  "ORVLANG_CANTONESE",  "ORVLANG_CATALAN",     "ORVLANG_HEBREW",
    "ORVLANG_ICELANDIC",     "ORVLANG_KOREAN",     "ORVLANG_ROMANIAN",   "ORVLANG_CROATIAN",    "ORVLANG_SERBIAN",
    "ORVLANG_SLOVAK",        "ORVLANG_ALBANIAN",   "ORVLANG_THAI",       "ORVLANG_TURKISH",     "ORVLANG_URDU",
    "ORVLANG_INDONESIAN",    "ORVLANG_UKRAINIAN",  "ORVLANG_BELARUSIAN", "ORVLANG_SLOVENIAN",   "ORVLANG_ESTONIAN",
    "ORVLANG_LATVIAN",       "ORVLANG_LITHUANIAN", "ORVLANG_FARSI",      "ORVLANG_VIETNAMESE",  "ORVLANG_ARMENIAN",
    "ORVLANG_AZERI",         "ORVLANG_BASQUE",     "ORVLANG_MACEDONIAN", "ORVLANG_AFRIKAANS",   "ORVLANG_GEORGIAN",
    "ORVLANG_FAEROESE",      "ORVLANG_HINDI",      "ORVLANG_MALAY",      "ORVLANG_KAZAK",       "ORVLANG_KYRGYZ",
    "ORVLANG_SWAHILI",       "ORVLANG_UZBEK",      "ORVLANG_TATAR",      "ORVLANG_PUNJABI",     "ORVLANG_GUJARATI",
    "ORVLANG_TAMIL",         "ORVLANG_TELUGU",     "ORVLANG_KANNADA",    "ORVLANG_MARATHI",     "ORVLANG_SANSKRIT",
    "ORVLANG_MONGOLIAN",     "ORVLANG_GALICIAN",   "ORVLANG_KONKANI",    "ORVLANG_SYRIAC",      "ORVLANG_DIVEHI",
};
// The position in the table is the language code, so entries must keep their order: code 3 is
// ORVLANG_GERMAN. The assertion stops the build when a key is dropped or added without changing
// the count.
static_assert(sizeof(kLanguageKeys) / sizeof(kLanguageKeys[0]) == 75);

// Slot s starts 32 bytes into the data and spans 40 bytes, so slot 9 covers bytes 392 to 431. Byte
// 0 holds the language code and bytes 1 to 4 the choices coded below. The caller keeps s within 0
// to 9.
unsigned char* Slot(guidance_inf* g, int s) {
    return g->data + 32 + 40 * s;
}

}  // namespace

// ---- Languages ----

int CEncoderDecoder::GetLanguageName(unsigned char code, _VM::CString& name) {
    // A code of 75 or more leaves name as the caller passed it, and the call still returns 1.
    if (code < sizeof(kLanguageKeys) / sizeof(kLanguageKeys[0]))
        name = GetCoreSectionText("LANGUAGES", (std::string("ID") + kLanguageKeys[code]).c_str());
    return 1;
}

// Puts the optional entries first (none, mode 1, mode 2), then the installed languages in slot
// order. On success the caller owns the array and must release it with DeleteLanguageList. Having
// no entries is a success too, with a null list and count 0.
int CEncoderDecoder::GetLanguageList(_VM::CString** list, int* count, guidance_inf* guidance, int withPromptMode1,
                                     int withPromptMode2, int withNone) {
    if (!list || !count || !guidance) return 0;
    *list = nullptr;
    std::vector<_VM::CString> slots;
    const _VM::CString format = GetCoreText("IDNewMessageEncoderDecoder10");
    for (int s = 0; s < kGuidanceSlots; ++s) {
        const unsigned char code = Slot(guidance, s)[0];
        // An empty slot takes no place in the list, but labels keep the slot number s + 1. With
        // languages in slots 0 and 2 only, the labels carry 1 and 3 while the positions are 0 and
        // 1.
        if (code == kNoLanguage) continue;
        _VM::CString name;
        GetLanguageName(code, name);
        slots.emplace_back(vm::FormatText(format.str(), {s + 1, name.str()}));
    }
    std::vector<_VM::CString> extras;
    if (withNone) extras.emplace_back(EnumText(CodecEnum::kLanguageNone));
    if (withPromptMode1) extras.emplace_back(EnumText(CodecEnum::kPromptMode1));
    if (withPromptMode2) extras.emplace_back(EnumText(CodecEnum::kPromptMode2));

    const std::size_t total = extras.size() + slots.size();
    *count = static_cast<int>(total);
    if (total == 0) return 1;
    // The nothrow form turns a failed allocation of the array into a 0 return with the count
    // reset, so the count never promises entries that do not exist.
    _VM::CString* out = new (std::nothrow) _VM::CString[total];
    if (!out) {
        *count = 0;
        return 0;
    }
    std::size_t i = 0;
    for (auto& e : extras) out[i++] = std::move(e);
    for (auto& e : slots) out[i++] = std::move(e);
    *list = out;
    return 1;
}

// Must stay paired with the new[] in GetLanguageList. A null list is accepted, since delete[]
// ignores null.
void CEncoderDecoder::DeleteLanguageList(_VM::CString* list) {
    delete[] list;
}

// Here selection is a position in the list built with the same three flags, not a language code.
// The old choices are cleared first, so a failed list leaves the node without them.
int CEncoderDecoder::SetupLanguageNode(CParametersNode* node, guidance_inf* guidance, unsigned int selection,
                                       int withPromptMode1, int withPromptMode2, int withNone) {
    CParameterDescriptor* d = Desc(node);
    if (!d) return 0;
    d->ClearEnum();
    _VM::CString* list = nullptr;
    int count = 0;
    if (!GetLanguageList(&list, &count, guidance, withPromptMode1, withPromptMode2, withNone)) return 0;
    for (int i = 0; i < count; ++i) d->InsertEnum(CVariant(list[i].str()));
    DeleteLanguageList(list);
    // A position past the end falls back to entry 0: with 3 entries, a selection of 5 gives 0.
    const int index = selection < static_cast<unsigned>(count) ? static_cast<int>(selection) : 0;
    d->SetSelectedEnum(index, true);
    return 1;
}

// ---- System guidance ----

int CEncoderDecoder::EncodeSystemGuidance(guidance_inf* record, CParametersTree* trees) {
    // The trees argument must point to ten consecutive trees, one for each slot.
    if (!record || !trees) return 0;
    for (int s = 0; s < kGuidanceSlots; ++s) {
        // Byte 0, the language code, is not written here, so the installed languages survive an
        // encode.
        unsigned char* slot = Slot(record, s);
        CParametersNode* language = trees[s].GetRootItem();
        if (!Desc(language)) return 0;
        ChildWalk w(language);
        CODEC_NEXT(w, ampm);
        slot[1] = static_cast<unsigned char>(Selected(ampm));
        CODEC_NEXT(w, clock);
        const int clockIndex = Selected(clock);
        // Checked before the cast, because the decoder refuses a clock byte above 2.
        if (clockIndex < 0 || clockIndex > 2) return 0;
        slot[2] = static_cast<unsigned char>(clockIndex);
        // The unit reads 1 as the first choice and any other value as the
        // second: a stored second value stays as the unit holds it.
        CODEC_NEXT(w, monthDay);
        if (Selected(monthDay) == 0)
            slot[3] = 1;
        else if (slot[3] == 1)
            slot[3] = 2;
        CODEC_NEXT(w, announcement);
        StoreFirstOfTwo(slot[4], Selected(announcement) == 0);
    }
    return 1;
}

int CEncoderDecoder::DecodeSystemGuidance(guidance_inf* record, CParametersTree* trees) {
    if (!record || !trees) return 0;
    for (int s = 0; s < kGuidanceSlots; ++s) {
        unsigned char* slot = Slot(record, s);
        CParametersNode* language = trees[s].GetRootItem();
        if (!Desc(language)) return 0;
        ChildWalk w(language);
        CODEC_NEXT(w, ampm);
        Select(ampm, slot[1]);
        CODEC_NEXT(w, clock);
        if (slot[2] > 2) return 0;
        Select(clock, slot[2]);
        CODEC_NEXT(w, monthDay);
        // Both 0 and 2 show as the second choice; the encoder leaves either value alone while that
        // choice stays selected.
        Select(monthDay, slot[3] == 1 ? 0 : 1);
        CODEC_NEXT(w, announcement);
        Select(announcement, slot[4] == 1 ? 0 : 1);
    }
    return 1;
}

// ---- Prompt settings ----

int CEncoderDecoder::EncodePromptSetting(prmptset* record, CParametersTree*, CParametersNode* node,
                                         CParametersTree* guidanceTrees) {
    if (!record || !node || !guidanceTrees) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, primary);
    // The primary list has no none entry, so its position is stored unshifted. Byte 1 of the
    // record is not written.
    r[0] = static_cast<unsigned char>(Selected(primary));
    for (int k = 0; k < kSelectableLanguages; ++k) {
        CODEC_NEXT(w, languageK);
        ChildWalk lw(languageK);
        CODEC_NEXT(lw, language);
        // Entry 0 is the none choice, so 0 - 1 becomes 0xFF in a byte, and the first installed
        // language is stored as 0.
        r[2 + 2 * k] = static_cast<unsigned char>(Selected(language) - 1);
        CODEC_NEXT(lw, dtmf);
        const int key = Selected(dtmf);
        // Choices 0 to 8 become keys 1 to 9, and any other choice becomes 0xFF, which decoding
        // shows as choice 9.
        r[3 + 2 * k] = key >= 0 && key <= 8 ? static_cast<unsigned char>(key + 1) : 0xFF;
    }
    for (int i = 12; i < 16; ++i) {
        CODEC_NEXT(w, n);
        EncodeByte(r + i, n);
    }
    // The node only holds its place in the walk; the guidance values come from the separate trees.
    CODEC_NEXT(w, guidanceNode);
    return EncodeSystemGuidance(&record->guidance, guidanceTrees);
}

int CEncoderDecoder::DecodePromptSetting(prmptset* record, CParametersTree*, CParametersNode* node,
                                         CParametersTree* guidanceTrees) {
    if (!record || !node || !guidanceTrees) return 0;
    unsigned char* r = record->data;
    ChildWalk w(node);
    CODEC_NEXT(w, primary);
    // The choices are built from the guidance part of this record, so its language codes must be
    // in place before decoding.
    if (!SetupLanguageNode(primary, &record->guidance, r[0], 0, 0, 0)) return 0;
    for (int k = 0; k < kSelectableLanguages; ++k) {
        CODEC_NEXT(w, languageK);
        ChildWalk lw(languageK);
        CODEC_NEXT(lw, language);
        const unsigned char stored = r[2 + 2 * k];
        // Undoes the shift made when encoding: 0xFF selects entry 0, none, and a stored 2 selects
        // entry 3.
        if (!SetupLanguageNode(language, &record->guidance, stored == 0xFF ? 0u : stored + 1u, 0, 0, 1)) return 0;
        CODEC_NEXT(lw, dtmf);
        const unsigned char key = r[3 + 2 * k];
        Select(dtmf, key == 0xFF ? 9 : key - 1);
    }
    for (int i = 12; i < 16; ++i) {
        CODEC_NEXT(w, n);
        DecodeByte(r + i, n);
    }
    CODEC_NEXT(w, guidanceNode);
    return DecodeSystemGuidance(&record->guidance, guidanceTrees);
}
