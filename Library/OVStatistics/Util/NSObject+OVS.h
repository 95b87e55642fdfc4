// Key-value lookups of the whole app: with the statistics engine linked,
// every object answers nil for a key it does not know instead of raising.
// Classes with an undefined-key answer of their own keep it, and the crash
// guard, when it is on, still reports the misuse first.
#pragma once

#include <any>
#include <string>

class NSObject;

// The replacement the engine installs when it is loaded.
std::any ovs_valueForUndefinedKey(NSObject& receiver, const std::string& key);
