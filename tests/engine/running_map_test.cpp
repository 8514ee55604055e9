#include "engine/running_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qm::test {
namespace {

using engine::RunningMap;

// Whatever the order of starts and stops, and through the table's growth, every id that runs is
// found with its own flag, every other id is not, and a walk meets each running id once.
TEST(RunningMapTest, AgreesWithAnOrderedMapThroughStartsStopsAndGrowth) {
  std::vector<std::string> ids{"", std::string("\0", 1)};
  for (int i = 0; i < 200; ++i) ids.push_back(std::string("m").append(std::to_string(i)));
  std::vector<engine::RunFlag> flags;
  for (std::size_t i = 0; i < ids.size(); ++i) flags.push_back(std::make_shared<std::atomic<bool>>(true));

  RunningMap map;
  std::map<std::string, std::size_t> expected;  // id to its flag's index
  std::mt19937 random(7);
  // Mostly starts while it fills, mostly stops once full, so that the table grows and long runs of
  // neighbouring slots are taken apart again.
  for (int step = 0; step < 20000; ++step) {
    const std::size_t which = random() % ids.size();
    const bool start = random() % ids.size() >= expected.size() / 2;
    const std::string& id = ids[which];
    if (start) {
      const auto [entry, fresh] = map.try_emplace(id);
      ASSERT_EQ(fresh, expected.count(id) == 0) << step;
      if (fresh) {
        entry->second = flags[which];
        expected[id] = which;
      }
      ASSERT_EQ(entry->second, flags[expected[id]]) << step;
    } else if (const auto found = map.find(id); found != map.end()) {
      ASSERT_EQ(expected.count(id), 1u) << step;
      map.erase(found);
      expected.erase(id);
    } else {
      ASSERT_EQ(expected.count(id), 0u) << step;
    }
    ASSERT_EQ(map.size(), expected.size()) << step;
    if (step % 97 == 0) {
      std::map<std::string, std::size_t> walked;
      for (const auto& [key, flag] : map) {
        ASSERT_TRUE(walked.emplace(std::string(key), 0).second) << key;
        walked[std::string(key)] = static_cast<std::size_t>(std::find(flags.begin(), flags.end(), flag) - flags.begin());
      }
      ASSERT_EQ(walked, expected) << step;
      for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(map.count(ids[i]), expected.count(ids[i])) << ids[i];
    }
  }
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.begin(), map.end());
  EXPECT_EQ(map.find("m1"), map.end());
}

}  // namespace
}  // namespace qm::test
