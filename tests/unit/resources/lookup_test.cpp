#include <gtest/gtest.h>

#include "archive_fixture.hpp"

namespace kelv::testing {
namespace {

struct HashCase {
  uint32_t seed;
  const char* name;
  uint32_t expected;
};

// Expected values worked out apart from this code base.
TEST(NameHash, MixesBytesSignExtended) {
  const HashCase cases[] = {
      {NAME_HASH_PRIME, "", 0x01000193},
      {NAME_HASH_PRIME, "a", 0x26027a08},
      {NAME_HASH_PRIME, "app.gb", 0xc27c40dd},
      {NAME_HASH_PRIME, "\xE9", 0xd9fd8580},  // 0xE9 mixed in as 0xFFFFFFE9 (as 0xE9 it would be 0x26027a80)
      {NAME_HASH_PRIME, "caf\xC3\xA9.txt", 0xaf103289},
      {7, "gfx/greets2.png", 0xd7bf882e},
  };
  for (const HashCase& c : cases) EXPECT_EQ(NameHash(c.seed, c.name), c.expected) << c.name;
}

struct IndexCase {
  std::vector<int32_t> g;
  const char* name;
  int32_t expected;
};

// Five entries with V = {3, 0, 4, 1, 2}; each row sets G and names the entry the lookup must reach.
TEST_F(ArchiveTest, IndexFollowsBothTablesAsStored) {
  const IndexCase cases[] = {
      {{-1, -2, -3, -4, -5}, "a", 3},                // bucket 0 holds -1: slot 0 without a second pass
      {{-5, -4, -3, -2, -1}, "caf\xC3\xA9.txt", 0},  // bucket 3 holds -2: slot 1
      {{-1, -2, -3, -4, -5}, "\xE9", 0},             // signed byte: bucket 1, not bucket 0
      {{0, 0, 0, 0, 0}, "app.gb", 1},                // G 0 reseeds with the first pass's start value
      {{0, 0, 0, 0, 0}, "\xE9", 0},
      {{7, 7, 7, 7, 7}, "gfx/greets2.png", 1},       // a seed: second pass from 7, slot 3
  };
  for (const IndexCase& c : cases) {
    RawArchive raw{c.g, {3, 0, 4, 1, 2}, std::vector<PackedFileInfo>(5, PackedFileInfo{0, 0, 0}), {}};
    RESOURCE_MANAGER_STATIC archive("raw");
    ASSERT_TRUE(ReadArchive(raw.Bytes(), &archive));
    EXPECT_EQ(archive.index(c.name), c.expected) << c.name;
  }
}

TEST_F(ArchiveTest, ArchiveOfNoEntriesOpensButFindsNothing) {
  RESOURCE_MANAGER_STATIC archive("empty");
  ASSERT_TRUE(ReadArchive(RawArchive{}.Bytes(), &archive));
  EXPECT_EQ(archive.NumFiles(), 0);
  EXPECT_EQ(archive.index("app.gb"), -1);
  std::vector<char> buf;
  EXPECT_FALSE(archive.LoadFile("app.gb", &buf));
}

}  // namespace
}  // namespace kelv::testing
