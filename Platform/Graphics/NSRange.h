// Ranges are Foundation's; kept here so that drawing code names them as before.
#pragma once

#include "Foundation/NSRange.h"
