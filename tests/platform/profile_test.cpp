/*
 * Tests ProfileFile, an ini-style settings store: parsing sections and keys matched without regard
 * to case, reading values with a default and a capacity, saving into folders that do not yet
 * exist, and the order in which SettingsDirectory consults the environment.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vantry {
namespace {

TEST(Profile, ParseDecimalReadsLeadingNumber) {
  const struct { const char* text; long value; } cases[] = {
      {"123", 123}, {"  -60", -60}, {"+7", 7}, {"12abc", 12}, {"abc", 0}, {"", 0},
      {"\t 42 ", 42}, {"- 5", 0}, {"99999999999999", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

TEST(Profile, GetStringGivesDefaultAndCountForAbsentKey) {
  ProfileFile ini;
  ini.Parse("; comment\n[Book]\r\nFileName = /home/me/book.vnt \r\nleft=10\nempty=\n[Other]\nleft=99\n");
  std::string out = "old";
  // Section and key match regardless of case, and the value is trimmed of its surrounding spaces
  // and the \r, giving length 17.
  EXPECT_EQ(ini.GetString("book", "FILENAME", "", out), 17);
  EXPECT_EQ(out, "/home/me/book.vnt");
  EXPECT_EQ(ini.GetString("Book", "top", "", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(ini.GetString("Book", "empty", "x", out), 0);
  // A key with an empty value counts for Has, while an absent key does not.
  EXPECT_FALSE(ini.Has("Book", "top"));
  EXPECT_TRUE(ini.Has("Book", "empty"));
  EXPECT_EQ(ini.GetString("Book", "FileName", "", out, 5), 4);  // capacity keeps room for the zero
  EXPECT_EQ(out, "/hom");
  EXPECT_EQ(ini.GetString("Other", "left", "", out), 2);
}

TEST(Profile, WritesAndReadsBack) {
  const auto dir = std::filesystem::temp_directory_path() / "vantry_profile_test" / "sub";
  std::filesystem::remove_all(dir.parent_path());
  ProfileFile ini((dir / "vantry.ini").string());
  // The folders are removed beforehand, so Save must create them.
  EXPECT_TRUE(ini.Load());  // missing file is an empty profile
  ini.SetString("Book", "left", "5");
  ini.SetString("Book", "email_msg", "0");
  // The differently cased second write replaces the first key in place, keeping its first spelling
  // and position, as Serialize shows.
  ini.SetString("book", "LEFT", "6");
  ASSERT_TRUE(ini.Save());
  ProfileFile again(ini.path());
  ASSERT_TRUE(again.Load());
  std::string out;
  again.GetString("Book", "left", "", out);
  EXPECT_EQ(out, "6");
  EXPECT_EQ(again.Serialize(), "[Book]\nleft=6\nemail_msg=0\n");
  std::filesystem::remove_all(dir.parent_path());
}

// VANTRY_CONFIG_DIR comes first, then XDG_CONFIG_HOME with vantry appended, then
// HOME/.config/vantry.
TEST(Profile, SettingsDirectoryFollowsEnvironment) {
  ::setenv("VANTRY_CONFIG_DIR", "/tmp/vc", 1);
  EXPECT_EQ(SettingsDirectory(), "/tmp/vc");
  ::unsetenv("VANTRY_CONFIG_DIR");
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(SettingsDirectory(), "/tmp/xdg/vantry");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/tmp/home", 1);
  EXPECT_EQ(SettingsDirectory(), "/tmp/home/.config/vantry");
}

}  // namespace
}  // namespace vantry
