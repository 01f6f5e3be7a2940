// The timing reports of --stats read back as CSV: every row of the frames file and of the passes
// file has the header's fields, a compute pass's "compute, N groups" included.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e.hpp"

namespace kelv::e2e {
namespace {

using Row = std::vector<std::string>;

// The records of a CSV text as RFC 4180 reads them: fields split at commas outside quotes, a quoted
// field's doubled quotes read as one, a line break inside quotes kept in the field. `wellFormed`
// turns false at a quote inside an unquoted field or a quoted field that does not end.
std::vector<Row> ReadCsv(const std::string& text, bool& wellFormed) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false;     // inside a quoted field
  bool wasQuoted = false;  // the field began with a quote
  wellFormed = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      if (!field.empty() || wasQuoted) wellFormed = false;
      quoted = wasQuoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      wasQuoted = false;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      wasQuoted = false;
    } else {
      if (wasQuoted) wellFormed = false;  // text after a closing quote
      field += c;
    }
  }
  if (quoted) wellFormed = false;
  if (!field.empty() || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

TEST(StatsCsv, TheReaderSplitsQuotedFieldsAsTheStandardSays) {
  struct Case {
    std::string text;
    std::vector<Row> rows;
    bool wellFormed;
  };
  const std::vector<Case> cases = {
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, true},
      {"a,\"compute, 3 groups\",c\r\n", {{"a", "compute, 3 groups", "c"}}, true},
      {"\"say \"\"hi\"\"\",,\"\"\n", {{"say \"hi\"", "", ""}}, true},
      {"\"two\nlines\",x", {{"two\nlines", "x"}}, true},
      {"a\"b\",c\n", {}, false},  // what a malformed text reads as is not specified
      {"\"open,c\n", {}, false},
  };
  for (const Case& c : cases) {
    bool wellFormed = true;
    const std::vector<Row> rows = ReadCsv(c.text, wellFormed);
    EXPECT_EQ(wellFormed, c.wellFormed) << c.text;
    if (c.wellFormed) {
      EXPECT_EQ(rows, c.rows) << c.text;
    }
  }
}

std::vector<Row> ReadCsvFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  bool wellFormed = true;
  std::vector<Row> rows = ReadCsv(text.str(), wellFormed);
  EXPECT_TRUE(wellFormed) << path;
  return rows;
}

// A short span of the tunnel; the warm-up before it draws every effect once, the blurs' compute
// passes among them, and those passes are timed too.
TEST(StatsCsv, EveryRowOfBothReportsHasTheHeadersFields) {
  const std::string dir = test::TestSubfolder("frames").string();
  const std::string stats = dir + "/stats.csv";
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 320x180 --fps 5 --from 92 --to 92.4 --stats '" + stats + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  for (const std::string& path : {stats, dir + "/stats-passes.csv"}) {
    const std::vector<Row> rows = ReadCsvFile(path);
    ASSERT_GE(rows.size(), 2u) << path;
    for (size_t r = 1; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), rows[0].size()) << path << ", row " << r + 1;
    }
  }

  const std::vector<Row> passes = ReadCsvFile(dir + "/stats-passes.csv");
  size_t draws = 0;
  while (draws < passes[0].size() && passes[0][draws] != "draws") ++draws;
  ASSERT_LT(draws, passes[0].size());
  int computePasses = 0;
  for (size_t r = 1; r < passes.size(); ++r) {
    const std::string& what = passes[r][draws];
    if (what.starts_with("compute, ") && what.ends_with(" groups")) ++computePasses;
  }
  EXPECT_GT(computePasses, 0) << "no compute pass was timed, so none was checked";
}

}  // namespace
}  // namespace kelv::e2e
