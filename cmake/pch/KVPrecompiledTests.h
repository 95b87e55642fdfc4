// The tests' precompiled header: the tree's common one plus GoogleTest.
#pragma once

#include "KVPrecompiled.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
