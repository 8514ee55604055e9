#include <gtest/gtest.h>

#include "platform/linux/x11/key_table.hpp"

namespace qm::platform::x11 {
namespace {

// What the engine does: ask for the scan code, send it back with the extended flag for its own
// extended set. Every key of the table must come back as the key the code was asked for.
TEST(KeyTable, EveryVirtualKeyRoundTripsThroughItsScanCode) {
  KeyTable table;
  const std::uint32_t engine_extended[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                           0x28, 0x2D, 0x2E, 0x6F, 0x90, 0xA3, 0xA5};
  for (const KeyRow& row : default_key_rows()) {
    SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << row.vk);
    const std::uint32_t scan = table.scan_for_vk(row.vk);
    ASSERT_NE(scan, 0u);
    const bool extended = std::find(std::begin(engine_extended), std::end(engine_extended), row.vk) != std::end(engine_extended);
    EXPECT_EQ(KeyTable::evdev_for_record_scan(scan & 0xFFFF, extended), table.evdev_for_vk(row.vk));
    // Only the low byte and the extended flag, as Windows' own scan codes are sent.
    if ((scan & 0xFF00) == kScanPrefixExtended) {
      EXPECT_EQ(KeyTable::evdev_for_record_scan(scan & 0xFF, true), table.evdev_for_vk(row.vk));
    }
  }
}

TEST(KeyTable, KnownKeys) {
  KeyTable table;
  struct Case {
    std::uint32_t vk, scan, evdev;
  };
  const Case cases[] = {
      {0x41, 0x1E, 30},     // A
      {0x31, 0x02, 2},      // 1
      {0x1B, 0x01, 1},      // Esc
      {0x23, 0xE04F, 107},  // End
      {0x27, 0xE04D, 106},  // Right
      {0xA2, 0x1D, 29},     // left Ctrl
      {0xA3, 0xE01D, 97},   // right Ctrl
      {0xA5, 0xE038, 100},  // right Alt
      {0x5B, 0xE05B, 125},  // left Windows key
      {0x6F, 0xE035, 98},   // keypad divide
      {0x90, 0x45, 69},     // NumLock
      {0x13, 0xE11D, 119},  // Pause
      {0x7B, 0x58, 88},     // F12
      {0x7C, 0x64, 183},    // F13
      {0x87, 0x76, 194},    // F24
      {0xBA, 0x27, 39},     // ;
      {0xE2, 0x56, 86},     // the key beside left Shift
      {0x10, 0x2A, 42},     // Shift sends the left one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << c.vk);
    EXPECT_EQ(table.scan_for_vk(c.vk), c.scan);
    EXPECT_EQ(table.evdev_for_vk(c.vk), c.evdev);
  }
}

TEST(KeyTable, KeysMapBackToTheirLeftRightOrKeypadCodes) {
  KeyTable table;
  EXPECT_EQ(table.vk_for_evdev(42), 0xA0u);   // left Shift, not the generic code
  EXPECT_EQ(table.vk_for_evdev(54), 0xA1u);   // right Shift
  EXPECT_EQ(table.vk_for_evdev(100), 0xA5u);  // right Alt
  EXPECT_EQ(table.vk_for_evdev(28), 0x0Du);   // Enter
  EXPECT_EQ(table.vk_for_evdev(96), 0x0Du);   // keypad Enter is Enter too
  EXPECT_EQ(table.vk_for_evdev(240), std::nullopt);
}

TEST(KeyTable, RecordsThatNameNoKey) {
  KeyTable table;
  EXPECT_EQ(table.scan_for_vk(0x07), 0u);  // an unassigned code
  EXPECT_EQ(table.scan_for_vk(0x100), 0u);
  EXPECT_EQ(KeyTable::evdev_for_record_scan(0, false), std::nullopt);
  EXPECT_EQ(KeyTable::evdev_for_record_scan(0x7F, false), std::nullopt);
  EXPECT_EQ(KeyTable::evdev_for_record_scan(0xE0FF, true), std::nullopt);
  // NumLock comes with the extended flag from the engine: still NumLock.
  EXPECT_EQ(KeyTable::evdev_for_record_scan(0x45, true), 69u);
  // The keypad Enter is the extended Enter.
  EXPECT_EQ(KeyTable::evdev_for_record_scan(0x1C, true), 96u);
  EXPECT_EQ(KeyTable::evdev_for_record_scan(0x1C, false), 28u);
}

// A layout that swaps A and Q (as the French one does) moves both codes; the scan codes follow the keys.
TEST(KeyTable, LayoutMovesSwapKeys) {
  KeyTable table;
  table.move_vk(0x41, 16);
  table.move_vk(0x51, 30);
  EXPECT_EQ(table.evdev_for_vk(0x41), 16u);
  EXPECT_EQ(table.evdev_for_vk(0x51), 30u);
  EXPECT_EQ(table.vk_for_evdev(16), 0x41u);
  EXPECT_EQ(table.vk_for_evdev(30), 0x51u);
  EXPECT_EQ(table.scan_for_vk(0x41), 0x10u);
}

}  // namespace
}  // namespace qm::platform::x11
