// The display dialog on its own: which items the cards show after OK or Cancel.
#include <gtest/gtest.h>

#include "support/memory_dialog.h"
#include "view/display_options.h"

namespace vantry::testing {
namespace {

// Maps a display item index to its checkbox control through kDisplayItemIds, so tests click items
// by index instead of control id.
int Box(int item) { return kDisplayItemIds[item]; }

class DisplayOptionsTest : public ::testing::Test {
 protected:
  // Starts every test from a known state: only home phone and note shown and e-mail hidden, so the
  // checks can tell what the dialog changed.
  DisplayOptionsTest() {
    for (auto& item : settings.display) item.shown = 0;
    settings.display[kShowHomePhone].shown = 1;
    settings.display[kShowNote].shown = 1;
    settings.email_shown = 0;
  }
  // Lists shown item indices in ascending order, the order the expected vectors are written in.
  std::vector<int> Shown() const {
    std::vector<int> out;
    for (int i = 0; i < kDisplayItemCount; ++i)
      if (settings.display[static_cast<std::size_t>(i)].shown) out.push_back(i);
    return out;
  }

  BookSettings settings;
  int relayouts = 0;
  // The relayout callback only counts calls; OK should fire it once and Cancel or Escape never.
  DisplayOptionsProc proc{settings, [this] { ++relayouts; }};
  // Declared after settings and proc because members are built in declaration order and the dialog
  // needs both.
  MemoryDialog dialog{DisplayOptionsTemplate(), proc};
};

TEST_F(DisplayOptionsTest, ShowsTheSettingsAndOkStoresTheClicks) {
  dialog.Initialize();
  EXPECT_TRUE(dialog.IsChecked(Box(kShowHomePhone)));
  EXPECT_TRUE(dialog.IsChecked(Box(kShowNote)));
  EXPECT_FALSE(dialog.IsChecked(Box(kShowFax)));
  EXPECT_FALSE(dialog.IsChecked(kDisplayEmailId));
  dialog.Click(Box(kShowNote));
  dialog.Click(Box(kShowWorkAddress));
  dialog.Click(Box(kShowBirthday));
  dialog.Click(kDisplayEmailId);
  // Clicks alone change neither settings nor layout; only OK applies them.
  EXPECT_EQ(relayouts, 0);
  dialog.Click(kDisplayOk);
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(Shown(), (std::vector<int>{kShowBirthday, kShowHomePhone, kShowWorkAddress}));
  EXPECT_EQ(settings.email_shown, 1);
  EXPECT_EQ(relayouts, 1);
}

TEST_F(DisplayOptionsTest, CancelAndEscapeChangeNothing) {
  for (bool escape : {false, true}) {
    // Each pass builds a fresh dialog over the same proc and settings, so the escape pass also
    // checks that the cancel pass left the settings untouched.
    MemoryDialog d(DisplayOptionsTemplate(), proc);
    d.Initialize();
    d.Click(Box(kShowHomePhone));
    d.Click(kDisplayEmailId);
    if (escape) d.Escape();
    else d.Click(kDisplayCancel);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(Shown(), (std::vector<int>{kShowHomePhone, kShowNote}));
    EXPECT_EQ(settings.email_shown, 0);
    EXPECT_EQ(relayouts, 0);
  }
}

}  // namespace
}  // namespace vantry::testing
