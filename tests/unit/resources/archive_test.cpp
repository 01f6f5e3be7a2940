/*
 * Checks that archives made by the packer's builder read back correctly through the program's
 * reader. Several tests pack files in memory and read the image through a stream; the directory
 * tests go from files on disk through CollectFiles, the builder and Create to LoadFile on the
 * global manager. The fixture resets the start-up record around each test and deletes that
 * manager, so a test that uses Create needs no clean-up of its own. Entries are expected in the
 * order the files were handed to the packer, which the index checks rely on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "archive_fixture.hpp"

namespace kelv::testing {
namespace {

namespace fs = std::filesystem;

// Names can contain folders, so the parent directories are made first. The stream is a temporary,
// flushed and closed at the end of its statement, before the caller goes on to read the file.
void WriteFile(const fs::path& path, const std::vector<char>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// mt19937 yields the same sequence for the same seed on every platform, so this incompressible
// data does not change between runs.
std::vector<char> Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<char> bytes(size);
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The pattern is 11 characters long with its trailing space, so the index never reaches the
// terminator.
std::vector<char> Repetitive(size_t size) {
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = "scratch.bb "[i % 11];
  return bytes;
}

// What a directory of the production looks like: folders, an empty file, a non-ASCII name, data
// that compresses and data that does not.
std::vector<pack::PackFile> SampleFiles() {
  // Listed in byte order of the names, because the round trip compares the collected files with
  // this list position by position.
  return {
      {"app.gb", Bytes("demo_config = \"config/demo.gb\"\n")},
      {"caf\xC3\xA9/men\xFC.txt", Bytes("non-ASCII bytes in the name")},
      {"config/scratch.bb", Repetitive(200000)},
      {"empty.txt", {}},
      {"gfx/greets2.png", Noise(70000, 1)},
      {"x", Bytes("one-letter name")},
  };
}

TEST_F(ArchiveTest, DirectoryRoundTripsByteForByteThroughCreate) {
  const std::vector<pack::PackFile> files = SampleFiles();
  for (const pack::PackFile& file : files) WriteFile(Dir() / "in" / file.name, file.bytes);

  std::vector<pack::PackFile> collected;
  std::string error;
  ASSERT_TRUE(pack::CollectFiles(Dir() / "in", "", &collected, &error)) << error;
  ASSERT_EQ(collected.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(collected[i].name, files[i].name);
  WriteFile(Dir() / "resources.dat", Pack(collected));

  ASSERT_TRUE(RESOURCE_MANAGER_STATIC::Create((Dir() / "resources.dat").c_str()));
  ASSERT_NE(g_ResourceManager, nullptr);
  for (const pack::PackFile& file : files) {
    // Starts with a byte in it, so loading empty.txt has to clear the buffer to compare equal.
    std::vector<char> buf = {'x'};
    ASSERT_TRUE(RESOURCE_MANAGER.LoadFile(file.name.c_str(), &buf)) << file.name;
    EXPECT_EQ(buf, file.bytes) << file.name;
  }
}

// Thousands of names make buckets of several names, placed by seeds; every name must still reach
// its own entry. Packing twice gives the same bytes.
TEST_F(ArchiveTest, ManyNamesEachReachTheirOwnEntry) {
  for (size_t count : {2u, 3u, 4u, 1000u, 3001u}) {
    std::vector<pack::PackFile> files;
    for (size_t i = 0; i < count; ++i) {
      // Every third name, from data/0 on, ends in two bytes above 0x7F. They are negative where
      // char is signed, so packer and reader must extend them alike when hashing.
      const std::string name = "data/" + std::to_string(i) + (i % 3 ? ".bin" : "\xC3\xA9");
      files.push_back({name, Bytes("entry " + std::to_string(i))});
    }
    const std::vector<char> image = Pack(files);
    EXPECT_EQ(image, Pack(files));

    RESOURCE_MANAGER_STATIC archive("many");
    ASSERT_TRUE(ReadArchive(image, &archive)) << count;
    for (size_t i = 0; i < count; ++i) {
      std::vector<char> buf;
      ASSERT_EQ(archive.index(files[i].name.c_str()), static_cast<int32_t>(i)) << files[i].name;
      ASSERT_TRUE(archive.LoadFile(files[i].name.c_str(), &buf));
      ASSERT_EQ(buf, files[i].bytes);
    }
  }
}

TEST_F(ArchiveTest, EveryNameReachesTheOnlyEntryOfASingleFileArchive) {
  RESOURCE_MANAGER_STATIC archive("single");
  // With a single entry there is one bucket and one slot, so whatever a name hashes to, the lookup
  // ends at entry 0.
  ASSERT_TRUE(ReadArchive(Pack({{"app.gb", Bytes("only")}}), &archive));
  EXPECT_EQ(archive.NumFiles(), 1);
  for (const char* name : {"app.gb", "missing", ""}) {
    std::vector<char> buf;
    ASSERT_TRUE(archive.LoadFile(name, &buf)) << name;
    EXPECT_EQ(buf, Bytes("only"));
  }
}

// The archive keeps no names, so a name never packed reads some packed entry; it never fails.
TEST_F(ArchiveTest, MissingNameYieldsSomeOtherEntry) {
  const std::vector<pack::PackFile> files = SampleFiles();
  RESOURCE_MANAGER_STATIC archive("sample");
  ASSERT_TRUE(ReadArchive(Pack(files), &archive));
  std::vector<char> buf;
  ASSERT_TRUE(archive.LoadFile("not/packed.txt", &buf));
  const int32_t i = archive.index("not/packed.txt");
  ASSERT_GE(i, 0);
  // The archive may hold more entries than files were packed. Indexes below files.size() are the
  // packed files in order; the ones above carry no data.
  if (static_cast<size_t>(i) < files.size()) EXPECT_EQ(buf, files[i].bytes);
  else EXPECT_TRUE(buf.empty());  // an unnamed padding entry
}

TEST_F(ArchiveTest, EmptyDirectoryPacksToAnArchiveOfNoEntries) {
  fs::create_directories(Dir() / "in");
  std::vector<pack::PackFile> collected;
  std::string error;
  ASSERT_TRUE(pack::CollectFiles(Dir() / "in", "", &collected, &error)) << error;
  EXPECT_TRUE(collected.empty());
  WriteFile(Dir() / "resources.dat", Pack(collected));
  // Just the two 4-byte header fields: with a count of 0 there are no tables, entries or data.
  EXPECT_EQ(fs::file_size(Dir() / "resources.dat"), 8u);

  ASSERT_TRUE(RESOURCE_MANAGER_STATIC::Create((Dir() / "resources.dat").c_str()));
  std::vector<char> buf;
  EXPECT_FALSE(RESOURCE_MANAGER.LoadFile("app.gb", &buf));
}

TEST_F(ArchiveTest, MissingArchiveFailsTheOpenStep) {
  EXPECT_FALSE(RESOURCE_MANAGER_STATIC::Create("/nonexistent/resources.dat"));
  EXPECT_NE(g_ResourceManager, nullptr);  // stays global: start-up stops and Close deletes it
  EXPECT_TRUE(Reported("f")) << _log;
}

TEST(ArchiveBuilder, RefusesDuplicateAndEmptyNames) {
  std::vector<char> image;
  std::string error;
  // Equal names hash alike under every seed, so no table could lead them to different entries.
  EXPECT_FALSE(pack::BuildArchive({{"a", {}}, {"a", {}}}, 9, &image, &error));
  EXPECT_FALSE(pack::BuildArchive({{"", {}}}, 9, &image, &error));
  std::vector<pack::PackFile> files;
  EXPECT_FALSE(pack::CollectFiles("/nonexistent", "", &files, &error));
}

}  // namespace
}  // namespace kelv::testing
