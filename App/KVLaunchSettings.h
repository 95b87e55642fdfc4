// The settings a launch reads from the environment, checked before anything
// starts: a value the app cannot use would otherwise be taken silently as the
// default (a run on another device, another network state, another place
// than the one asked for) or fail much later (a keychain that cannot be
// written loses the login). Each problem is one line naming the setting, the
// value and what is accepted; the app and the tour say them and stop.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> KVLaunchSettingProblems();
