// The mail component loaded as a client loads it: registered from its module,
// created by class id.
#pragma once

#include "mailsend/ebrevanto.h"
#include "platform/com/com.h"
#include "platform/dynlib.h"
#include "tests/support/private_home.h"

#include <gtest/gtest.h>

namespace mail_test {

namespace com = platform::com;

class ComponentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::UsePrivateHome();
        ASSERT_EQ(com::RegisterServer(BREVANTO_MODULE), com::S_OK);
        // Held open for DllCanUnloadNow.
        ASSERT_TRUE(m_module.open(BREVANTO_MODULE)) << m_module.error();
    }

    com::ComPtr<brevanto::IEBrevanto> create() {
        com::ComPtr<brevanto::IEBrevanto> mail;
        EXPECT_EQ(com::CreateInstance(brevanto::kCLSID_EBrevanto, nullptr, brevanto::kIID_IEBrevanto, mail.put()),
                  com::S_OK);
        return mail;
    }

    com::HRESULT canUnloadNow() const { return m_module.function<com::HRESULT (*)()>("DllCanUnloadNow")(); }

    platform::DynLib m_module;
};

}  // namespace mail_test
