#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Sections.h"

namespace {

const char kMarkerText[] = "section marker";
// A pointer placed in a named section, relocated at load like any other.
__attribute__((used, section("kv_test_sect"))) const char* const kMarker = kMarkerText;

TEST(Sections, ANamedSectionOfThisImageHoldsTheRelocatedPointer) {
    objc::ImageSection sect = objc::sectionInImageContaining(reinterpret_cast<const void*>(&kMarker), "kv_test_sect");
    ASSERT_TRUE(sect);
    ASSERT_EQ(sect.size, sizeof(const char*));
    const char* const* slot = static_cast<const char* const*>(sect.start);
    EXPECT_STREQ(*slot, "section marker");

    objc::ImageSection same = objc::sectionInMainExecutable("kv_test_sect");
    EXPECT_EQ(same.start, sect.start);
}

TEST(Sections, AMissingSectionIsEmpty) {
    EXPECT_FALSE(objc::sectionInMainExecutable("kv_no_such_section"));
    EXPECT_FALSE(objc::sectionInImageContaining(reinterpret_cast<const void*>(&kMarker), "kv_no_such_section"));
    // Sections that are not loaded cannot be read in memory.
    EXPECT_FALSE(objc::sectionInMainExecutable(".symtab"));
}

}  // namespace
