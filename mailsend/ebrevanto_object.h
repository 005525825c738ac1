// The EBrevanto object: the stored state of one mail and its Send, and the
// entry points of the component library.
#pragma once

#include "mailsend/ebrevanto.h"

namespace brevanto {

// Creates an object (the creator behind the class factory). An outer object
// is accepted when the IUnknown is asked for (aggregation).
HRESULT CreateEBrevanto(platform::com::IUnknown* outer, const char* iid, void** out);

// Live objects and server locks of the component library.
platform::com::ModuleCount& ComponentModule();

// The component's registration, with the library's path filled in.
platform::com::ClassRegistration EBrevantoRegistration(const std::string& modulePath);

}  // namespace brevanto
