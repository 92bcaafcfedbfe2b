/*
 * Checks wsprintf on the program's own formats: %s, zero-padded %d that widens past its width, %%
 * kept literal, an unknown %q kept as is, and a missing argument.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

TEST(Format, TheFormsTheProgramUses) {
  EXPECT_EQ(wsprintf("Address File - %s  ( %d )", {"book.vnt", 12LL}), "Address File - book.vnt  ( 12 )");
  EXPECT_EQ(wsprintf("%s%04d", {"smit", 12LL}), "smit0012");
  EXPECT_EQ(wsprintf("<%02d> ", {7LL}), "<07> ");
  EXPECT_EQ(wsprintf("%04d|%d|%02d", {12345LL, -3LL, 100LL}), "12345|-3|100");
  EXPECT_EQ(wsprintf("100%% %q", {}), "100% %q");
  EXPECT_EQ(wsprintf("%s and %s", {"one"}), "one and ");  // missing argument prints nothing
}

}  // namespace
}  // namespace vantry
