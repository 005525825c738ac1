// Removal of older driver installations for one device: old setup
// information files (with their precompiled files) in the setup folder,
// driver keys of older versions under the USB device setup class, and
// device instances whose driver key is gone, in the three control sets of
// the machine's registry.
#pragma once

#include <string>

namespace qmhmxusb {

// The folder of the drivers' setup information files: VP_USB_INF_DIR, else
// the user's data folder plus "usb/inf".
std::string SetupInformationFolder();

// `commandLine`: "<device id>,<driver version>" (the new driver's DriverVer
// value, "mm/dd/yyyy,version"). A text without a comma, longer than 251
// characters, or a device id longer than 99 characters or holding a path
// separator changes nothing.
void RemoveOldInstallations(const std::string& commandLine, const std::string& infFolder);

// "01/05/2005,..." -> "1-5-2005": the date of a driver version as driver
// keys hold it.
std::string DriverDateOf(const std::string& driverVersion);

}  // namespace qmhmxusb
