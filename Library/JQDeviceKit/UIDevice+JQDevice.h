// Device identity: a random device UUID kept in the keychain store (so it
// survives a reinstall), whether it was created in this run, the global
// device id derived from it, the network addresses, the marketing model name
// and memory figures.
#pragma once

#include <ifaddrs.h>

#include <string>

#include "UIKit/UIDevice.h"

// The device UUID (key "uuid" of the keychain store), created and stored on
// first need; creating it marks the device as new for this run.
std::string uuid(UIDevice& device);

// Whether the UUID was created in this run (held by the device object).
bool isNewDevice(const UIDevice& device);
void setIsNewDevice(UIDevice& device, bool isNew);

// Lower-case MD5 hex of the UUID text, computed once per process.
std::string uniqueGlobalDeviceId(UIDevice& device);

// Dotted IPv4 address of the Wi-Fi interface "en0", else "127.0.0.1".
std::string ipAddress(const UIDevice& device);

// The link-level address of "en0" as "XX:XX:XX:XX:XX:XX", or the text of
// the failure ("if_nametoindex failure", "sysctl mgmtInfoBase failure",
// "sysctl msgBuffer failure"); both are logged to the console.
std::string getMacAddress(const UIDevice& device);

// The marketing model name of the machine identifier, computed once per
// process; "?unrecognized?" for an identifier the table does not know.
std::string deviceModel(const UIDevice& device);

// Memory in MiB. 2^63 (the not-found marker as a double) when the figure
// cannot be read: callers treat it as unknown.
double availableMemory(const UIDevice& device);
double usedMemory(const UIDevice& device);
double totalMemorySize(const UIDevice& device);

// The models of 32-bit processors, by their whole model names.
bool is32BitDevice(const UIDevice& device);
bool is64BitDevice(const UIDevice& device);

// ------------------------------------------------------------------ pieces

// The model-table lookup behind deviceModel: the name of a machine
// identifier ("iPhone12,1" -> "iPhone 11"), "?unrecognized?" when unknown.
std::string JQDeviceModelNameForMachine(const std::string& machine);

namespace jq_device_detail {
// The address of the first IPv4, non-loopback entry of the list named
// `name`, in dotted form; "127.0.0.1" when there is none.
std::string ipAddressInList(const ifaddrs* list, const std::string& name);
// getMacAddress for any interface name.
std::string macAddressOfInterface(const std::string& name);
}  // namespace jq_device_detail
