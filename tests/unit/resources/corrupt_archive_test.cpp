/*
 * Damages a well-formed archive image in one place at a time and checks where the reader notices.
 * Damage to the header, tables or entry fields must make the read itself fail and name the failed
 * check in the start-up report. Damage that only decoding can reveal must let the archive open and
 * then fail the load of that one entry. SetUp packs the image once per test, and each case edits
 * its own copy through the offset helpers, which mirror the archive's layout.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "archive_fixture.hpp"

namespace kelv::testing {
namespace {

// Same order as _files and as the archive's entries, so one index serves all three.
const char* const NAMES[] = {"a.txt", "b.bin", "c.txt"};

// Three packed files and where each part of the layout starts.
class CorruptArchiveTest : public ArchiveTest {
 public:
  // The members are public because the cases' lambdas reach them through a CorruptArchiveTest
  // pointer, which protected access would not allow from a test body.
  void SetUp() override {
    ArchiveTest::SetUp();
    std::vector<char> text(1000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 7);
    _files = {{NAMES[0], text}, {NAMES[1], Bytes("\x01\x02\x03\xF0\xFF")}, {NAMES[2], Bytes("hello")}};
    _image = Pack(_files);
    // Taken from the image and not assumed to be 3, since the builder may add padding entries; the
    // offsets below depend on the stored count.
    _n = GetInt(_image, 4);
    ASSERT_GE(_n, 3);
  }

  // Byte offsets into the image: an 8-byte header, n ints of G, n ints of V, n entries of three
  // ints (offset, compressed size, original size), then the data. With n = 3, V starts at 20, the
  // entries at 32 and the data at 68.
  size_t G(int32_t i) const { return 8 + 4 * i; }
  size_t V(int32_t i) const { return 8 + 4 * _n + 4 * i; }
  size_t Info(int32_t entry, int32_t field) const { return 8 + 8 * _n + 12 * entry + 4 * field; }
  size_t DataStart() const { return 8 + 20 * _n; }

  // Every name can still be asked for after a failed read; nothing may read outside the archive.
  void LoadEveryName(const RESOURCE_MANAGER_STATIC& archive) {
    for (const char* name : NAMES) {
      std::vector<char> buf;
      archive.LoadFile(name, &buf);
    }
  }

  std::vector<pack::PackFile> _files;
  std::vector<char> _image;
  int32_t _n = 0;
};

TEST_F(CorruptArchiveTest, EveryTruncationFailsCleanly) {
  for (size_t length = 0; length < _image.size(); ++length) {
    RESOURCE_MANAGER_STATIC archive("truncated");
    EXPECT_FALSE(ReadArchive(std::vector<char>(_image.begin(), _image.begin() + length), &archive)) << length;
    LoadEveryName(archive);
  }
}

struct Damage {
  const char* what;
  std::function<void(CorruptArchiveTest*, std::vector<char>*)> apply;
  // Text expected in the start-up report; null where the read is meant to succeed.
  const char* failureText;
};

TEST_F(CorruptArchiveTest, DamagedTablesFailWithTheirStep) {
  // These must match the report to the letter, since Reported looks for the whole line after its
  // [XX] mark.
  const char* const HEADER = "fread(&header, sizeof(header), 1, f) == 1";
  const char* const COUNT = "CountFitsFile(header.numFiles, fileSize)";
  const char* const ENTRIES = "EntriesInsideData()";
  const char* const TABLES = "HashTablesInRange()";
  auto cut = [](size_t length) { return [length](CorruptArchiveTest*, std::vector<char>* b) { b->resize(length); }; };
  // A negative G value names a slot directly, -1 being slot 0, so with n = 3 the value -4 means
  // slot 3, one past the end of V; INT_MIN cannot even be negated in 32 bits. For the original
  // size, an LZ4 block yields at most 255 bytes for each of its own, so a 6-byte block claiming
  // 255 * 6 + 1 = 1531 is refused before any decoding.
  const Damage cases[] = {
      {"empty file", cut(0), HEADER},
      {"half a header", cut(7), HEADER},
      {"cut in G", [](CorruptArchiveTest* t, std::vector<char>* b) { b->resize(t->G(1)); }, COUNT},
      {"cut in V", [](CorruptArchiveTest* t, std::vector<char>* b) { b->resize(t->V(1) + 2); }, COUNT},
      {"cut in the entries", [](CorruptArchiveTest* t, std::vector<char>* b) { b->resize(t->DataStart() - 1); }, COUNT},
      {"cut in the data", [](CorruptArchiveTest*, std::vector<char>* b) { b->pop_back(); }, ENTRIES},
      {"huge count", [](CorruptArchiveTest*, std::vector<char>* b) { SetInt(b, 4, INT_MAX); }, COUNT},
      {"negative count", [](CorruptArchiveTest*, std::vector<char>* b) { SetInt(b, 4, -1); }, COUNT},
      {"offset past the data",
       [](CorruptArchiveTest* t, std::vector<char>* b) {
         // An offset equal to the data's length is the first one outside it, and this entry's
         // block is not empty.
         SetInt(b, t->Info(1, 0), static_cast<int32_t>(b->size() - t->DataStart()));
       },
       ENTRIES},
      {"offset + size past 2 GiB",
       [](CorruptArchiveTest* t, std::vector<char>* b) {
         // The sum is 4294967278, which wraps to -18 in 32 bits and would then pass for a position
         // inside the data.
         SetInt(b, t->Info(0, 0), INT_MAX - 8);
         SetInt(b, t->Info(0, 1), INT_MAX - 8);
       },
       ENTRIES},
      {"negative offset", [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->Info(2, 0), -4); }, ENTRIES},
      {"negative size", [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->Info(0, 1), -1); }, ENTRIES},
      {"original size no block of that length decodes to",
       [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->Info(2, 2), 255 * GetInt(*b, t->Info(2, 1)) + 1); },
       ENTRIES},
      {"negative original size", [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->Info(0, 2), -1); }, ENTRIES},
      {"V past the entries", [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->V(0), t->_n); }, TABLES},
      {"negative V", [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->V(1), -1); }, TABLES},
      {"direct slot past V", [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->G(0), -t->_n - 1); }, TABLES},
      {"most negative G", [](CorruptArchiveTest* t, std::vector<char>* b) { SetInt(b, t->G(1), INT_MIN); }, TABLES},
  };
  for (const Damage& c : cases) {
    std::vector<char> bytes = _image;
    c.apply(this, &bytes);
    // Several cases share a failure text, so an earlier case's report must not satisfy this one.
    _log.clear();
    RESOURCE_MANAGER_STATIC archive("damaged");
    EXPECT_FALSE(ReadArchive(bytes, &archive)) << c.what;
    EXPECT_TRUE(Reported(c.failureText)) << c.what << "\n" << _log;
    LoadEveryName(archive);
  }
}

// A block that does not decode to exactly its original size fails its own load and no other.
TEST_F(CorruptArchiveTest, DamagedBlockFailsOnlyItsOwnLoad) {
  // A block of 0xFF bytes announces a literal length that keeps growing with each further byte, so
  // the block ends before the length does.
  const auto garbage = [](CorruptArchiveTest* t, std::vector<char>* b) {
    const size_t start = t->DataStart() + GetInt(*b, t->Info(0, 0));
    for (int32_t i = 0; i < GetInt(*b, t->Info(0, 1)); ++i) (*b)[start + i] = static_cast<char>(0xFF);
  };
  const auto addToField = [](int32_t field, int32_t delta) {
    return [field, delta](CorruptArchiveTest* t, std::vector<char>* b) {
      SetInt(b, t->Info(0, field), GetInt(*b, t->Info(0, field)) + delta);
    };
  };
  // These all pass the table checks: the sizes stay plausible and the block stays inside the data,
  // so the mismatch shows up only when entry 0 is decoded.
  const Damage cases[] = {
      {"garbage block", garbage, nullptr},
      {"original size one more", addToField(2, 1), nullptr},
      {"original size one less", addToField(2, -1), nullptr},
      {"block one byte short", addToField(1, -1), nullptr},
  };
  for (const Damage& c : cases) {
    std::vector<char> bytes = _image;
    c.apply(this, &bytes);
    RESOURCE_MANAGER_STATIC archive("damaged block");
    ASSERT_TRUE(ReadArchive(bytes, &archive)) << c.what;
    std::vector<char> buf;
    EXPECT_FALSE(archive.LoadFile(NAMES[0], &buf)) << c.what;
    EXPECT_NE(_log.find("is corrupt"), std::string::npos) << c.what;
    for (size_t i = 1; i < 3; ++i) {
      ASSERT_TRUE(archive.LoadFile(NAMES[i], &buf)) << c.what;
      EXPECT_EQ(buf, _files[i].bytes) << c.what;
    }
  }
}

}  // namespace
}  // namespace kelv::testing
