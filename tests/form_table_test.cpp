// The table of forms against what tells the user of them: each form has its section in the
// man page, and the completion offers exactly the table's forms, in its order.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/forms/form.h"

namespace {

std::string source_file(const std::string& path) {
  std::ifstream file(std::string(CALLSIGN_ARP_SOURCE_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A name as roff writes it, each '-' a minus sign.
std::string roff(const std::string& name) {
  std::string text;
  for (const char c : name) {
    text += c == '-' ? std::string("\\-") : std::string(1, c);
  }
  return text;
}

TEST(FormTable, EachFormIsDocumentedAndCompleted) {
  const std::string page = source_file("man/callsign-arp-batch.1.in");
  ASSERT_FALSE(page.empty());
  const std::size_t formats = page.find("\n.SH FORMATS\n");
  ASSERT_NE(formats, std::string::npos);
  const std::string section = page.substr(formats, page.find("\n.SH ", formats + 1) - formats);
  std::vector<std::string> names;
  for (const Form& form : kForms) {
    names.push_back(form.name);
    EXPECT_NE(section.find("\n.TP\n.B " + roff(form.name) + "\n"), std::string::npos)
        << form.name << " has no section under FORMATS in the man page";
    EXPECT_NE(std::string(form.summary), "") << form.name;
  }

  const std::string completion = source_file("completion/callsign-arp-batch");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      completion, match, std::regex(R"(-f \| --format\)\s*COMPREPLY=\(\$\(compgen -W '([^']*)')")));
  std::istringstream offered(match[1].str());
  const std::vector<std::string> completed{std::istream_iterator<std::string>(offered),
                                           std::istream_iterator<std::string>()};
  EXPECT_EQ(completed, names) << "the completion's forms are not the table's";
}

}  // namespace
