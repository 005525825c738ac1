// Registers the class-of-service page (page 1) and the service settings page
// (page 3) with the view's page makers.
#pragma once

namespace settingspages {
void RegisterSettingsPages();
}
