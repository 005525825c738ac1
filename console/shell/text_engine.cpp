#include "console/shell/text_engine.h"

#include "console/schema/schema_text.h"
#include "console/document/error_object.h"
#include "console/common/shell_text.h"
#include "console/text/id_registration.h"
#include "console/text/multilanguage.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrell.h"

namespace radurad {

namespace {

std::string translatedText(const char* key) {
    return T(key);
}

}  // namespace

bool StartTextEngine() {
    text::InitMultilanguage(false);
    if (!text::IsMultilanguageReady()) return false;
    HandOutTextEngine(text::MultilanguageEngine());
    return true;
}

void HandOutTextEngine(IQMORVMultilanguageEngine* engine) {
    // RegisterSchemaIds below registers the same text and enumeration ids, with the
    // given engine; the shared engine needs them apart only when it is another one.
    if (engine != text::MultilanguageEngine()) {
        text::RegisterTextIds();
        text::RegisterEnumIds();
    }
    text::RegisterControlIds();
    // The schema's own node ids (the grouped e-mail layout) beside the shared tables.
    schema::RegisterSchemaIds(engine);
    // The schema's holder also gives the engine to the parameter trees.
    schema::SetMultilanguageEngine(engine);
    ZAZEZIZUDIZuro::SetOstrellMultilanguage(engine);
    SetExceptionTextSource(&translatedText);
}

void FillCoreTextTables() {
    InitGlobalDays();
    InitGlobalErrorTable();
    InitGlobalBackupErrorTable();
}

void ReleaseCoreTextTables() {
    ReleaseGlobalDays();
}

void WithdrawTextEngine() {
    SetExceptionTextSource(nullptr);
    schema::SetMultilanguageEngine(nullptr);
    ZAZEZIZUDIZuro::ReleaseOstrellMultilanguage();
}

}  // namespace radurad
