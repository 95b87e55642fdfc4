// The runtime's basic names: an object reference and a selector.
#pragma once

#include <memory>
#include <string>

class NSObject;
using id = std::shared_ptr<NSObject>;
using SEL = std::string;
