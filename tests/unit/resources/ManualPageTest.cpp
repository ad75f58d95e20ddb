// The manual page against the resources it describes: every key of the
// accelerator table is in its KEYS section, under the name the menus show.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ResourceLookup.h"
#include "resources/resource.h"

namespace {

// Returns the section from its .SH line up to the newline before the next .SH, or to the end of
// the page for the last section. An unreadable file leaves the page empty, so it gives an empty
// string just as a missing heading does.
std::string ManualSection(const std::string& heading) {
  std::ifstream in(std::string(VISTREL_SOURCE_DIR) + "/packaging/vistrel.1");
  std::stringstream text;
  text << in.rdbuf();
  const std::string page = text.str();
  const std::size_t start = page.find(".SH " + heading + "\n");
  if (start == std::string::npos) return std::string();
  const std::size_t end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// "Ctrl+Insert", as the menus' key hints write a key.
std::string KeyName(const AcceleratorResource& entry) {
  // The modifiers are joined in a fixed order, so the manual must write Ctrl+Shift+F6, not
  // Shift+Ctrl+F6, to match.
  std::string name;
  if (entry.fVirt & FCONTROL) name += "Ctrl+";
  if (entry.fVirt & FALT) name += "Alt+";
  if (entry.fVirt & FSHIFT) name += "Shift+";
  switch (entry.key) {
    case VK_BACK: return name + "Backspace";
    case VK_DELETE: return name + "Delete";
    case VK_INSERT: return name + "Insert";
    case VK_F6: return name + "F6";
    default:
      // Virtual-key codes of letters and digits equal their ASCII codes, so the cast gives the
      // character.
      if ((entry.key >= 'A' && entry.key <= 'Z') || (entry.key >= '0' && entry.key <= '9'))
        return name + char(entry.key);
      // A key without a case above, such as VK_F5, becomes "key 116".
      return name + "key " + std::to_string(entry.key);
  }
}

TEST(ManualPage, NamesEveryKeyOfTheAcceleratorTable) {
  const std::string keys = ManualSection("KEYS");
  ASSERT_FALSE(keys.empty()) << "no KEYS section in packaging/vistrel.1";
  const auto* table = resource_lookup::FindNumbered(g_resourceTable.accelerators, g_resourceTable.acceleratorCount,
                                                    UINT(IDR_MAINFRAME));
  ASSERT_NE(table, nullptr);
  // With an empty table the loop below would pass without checking anything.
  ASSERT_GT(table->count, 0u);
  for (std::size_t i = 0; i < table->count; ++i) {
    const std::string name = KeyName(table->data[i]);
    // A key stands alone: "Shift+F6" does not count for "F6".
    bool found = false;
    for (std::size_t at = keys.find(name); at != std::string::npos && !found; at = keys.find(name, at + 1)) {
      const bool startsWord = at == 0 || keys[at - 1] == ' ' || keys[at - 1] == '\n' || keys[at - 1] == '"';
      // The section is cut before its final newline, so a name at its very end counts as followed
      // by one. "Ctrl+I" is not found in "Ctrl+Insert", where 'n' follows.
      const char after = at + name.size() < keys.size() ? keys[at + name.size()] : '\n';
      found = startsWord && (after == '\n' || after == ' ' || after == '"');
    }
    EXPECT_TRUE(found) << name << " is not in the manual's KEYS section";
  }
}

TEST(ManualPage, OptionsSectionHasTheFrameworksSwitches) {
  const std::string options = ManualSection("OPTIONS");
  // In the last string the newline demands a bare \-\- alone after .B, which \-\-help cannot
  // satisfy.
  for (const char* option : {"\\-\\-help", "\\-h", "\\-\\-version", ".B \\-\\-\n"})
    EXPECT_NE(options.find(option), std::string::npos) << option;
}

}  // namespace
