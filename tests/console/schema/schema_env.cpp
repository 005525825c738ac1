/*
 * Opens the English language file once for the whole test run and hands the engine to the schema
 * code, which then registers its ids and looks up its texts through it. The helpers below read
 * trees and texts for the test files, so they depend on that setup having succeeded. TearDown
 * undoes it in the opposite order.
 */
#include "tests/console/schema/schema_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "console/schema/schema_text.h"
#include "outside/mlengine/mlengine.h"

namespace {

class SchemaEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* dir = std::getenv("VP_LANG_DIR");
        ASSERT_NE(dir, nullptr);
        m_engine = CreateMultilanguageEngine();
        m_engine->Initialize(0, 0);
        ASSERT_EQ(m_engine->OpenLanguageFile(std::string(dir) + "/English.lng"), mlengine::kOk);
        schema::RegisterSchemaIds(m_engine);
        schema::SetMultilanguageEngine(m_engine);
    }
    void TearDown() override {
        // The schema code lets go of the engine first, so no lookup can reach it once it is
        // released.
        schema::SetMultilanguageEngine(nullptr);
        if (!m_engine) return;
        m_engine->Uninitialize();
        m_engine->Release();
        m_engine = nullptr;
    }

private:
    IQMORVMultilanguageEngine* m_engine = nullptr;
};

// Registration happens during static initialization, before the tests start; gtest owns and
// deletes the environment.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new SchemaEnvironment);

}  // namespace

namespace schematest {

CParametersNode* NodeAt(const CParametersTree& tree, const char* path) {
    CParametersNode* node = tree.GetParameterNodeByID(path);
    EXPECT_NE(node, nullptr) << "no node at " << path;
    return node;
}

int CountNodes(const CParametersTree& tree, const CParametersNode* node) {
    // Starts at one for the node itself, so a leaf counts 1.
    int count = 1;
    for (const CParametersNode* c = tree.GetChildItem(node); c; c = tree.GetNextSiblingItem(c))
        count += CountNodes(tree, c);
    return count;
}

std::string ValueAt(const CParametersTree& tree, const char* path) {
    CSTR::CString out;
    if (!tree.GetValueAsStringByID(path, out)) return "<missing>";
    return out.str();
}

std::string Text(const char* key) {
    return schema::GetTranslatedText(key);
}

std::string EnumText(int id) {
    return CParametersTree::GetEnumTextByID(id).str();
}

}  // namespace schematest
