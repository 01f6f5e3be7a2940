#include "common/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <system_error>

namespace kelv::test {

namespace fs = std::filesystem;

namespace {

// Names are kept short enough for any file system and for Wine's paths.
constexpr size_t MAX_TAG = 80;

std::string SafeTag(std::string_view tag) {
  std::string safe = "orvane-";
  for (char c : tag.substr(0, MAX_TAG)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.';
    safe += plain ? c : '_';
  }
  return safe + "-XXXXXX";
}

// Makes the folder `pattern` names, its last six characters replaced so that it did not exist.
bool MakeUniqueFolder(std::string& pattern) {
#ifdef _WIN32
  // No mkdtemp here; making a folder fails when the name is taken, which is as good.
  static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) pattern[i] = LETTERS[random() % 36];
    std::error_code error;
    if (fs::create_directory(pattern, error)) return true;
    if (error) return false;
  }
  return false;
#else
  return mkdtemp(pattern.data()) != nullptr;
#endif
}

// Whatever is running now failed: the test, or (between tests) the suite, or the program.
bool Failing() {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (unit.current_test_info()) return ::testing::Test::HasFailure();
  const ::testing::TestSuite* suite = unit.current_test_suite();
  return suite ? suite->Failed() : unit.Failed();
}

// Ends the folders of each test and suite as gtest leaves them.
class FolderScopes : public ::testing::EmptyTestEventListener {
 public:
  static FolderScopes& Instance() {
    static FolderScopes* scopes = [] {
      auto* created = new FolderScopes;
      ::testing::UnitTest::GetInstance()->listeners().Append(created);  // gtest owns it from here
      return created;
    }();
    return *scopes;
  }

  const fs::path& Current() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (const ::testing::TestInfo* test = unit.current_test_info()) {
      if (!_test) _test = std::make_unique<TempFolder>(std::string(test->test_suite_name()) + "." + test->name());
      return _test->Path();
    }
    const ::testing::TestSuite* suite = unit.current_test_suite();
    if (!_suite) _suite = std::make_unique<TempFolder>(suite ? suite->name() : "tests");
    return _suite->Path();
  }

  void OnTestEnd(const ::testing::TestInfo&) override { _test.reset(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { _suite.reset(); }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { _suite.reset(); }

 private:
  std::unique_ptr<TempFolder> _test, _suite;
};

// Registered before main runs, so that a failing test's folder is reported in its own output.
[[maybe_unused]] const bool registered = (FolderScopes::Instance(), true);

}  // namespace

TempFolder::TempFolder(std::string_view tag, const fs::path& parent) {
  std::string pattern = (parent / SafeTag(tag)).string();
  if (!MakeUniqueFolder(pattern)) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    return;
  }
  _path = pattern;
}

TempFolder::~TempFolder() {
  if (_path.empty()) return;
  if (Failing()) {
    std::cout << "[   KEPT   ] " << _path.string() << " (the failing test's files)" << std::endl;
    return;
  }
  std::error_code error;
  fs::remove_all(_path, error);
  if (error) std::cout << "[  LEFT    ] " << _path.string() << ": " << error.message() << std::endl;
}

const fs::path& TestFolder() {
  return FolderScopes::Instance().Current();
}

fs::path TestSubfolder(std::string_view name) {
  const fs::path folder = TestFolder() / fs::path(name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace kelv::test
