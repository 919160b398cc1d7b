// Editing, finding and sorting in a real terminal: an entry typed field by
// field reaches the list and PHONELIS, find reaches it by its notes, and
// sort reorders the file.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_harness.h"

using e2e::DirectoryFile;
using e2e::Record;
using e2e::Terminal;

TEST(EditingE2E, InsertedEntryIsOnTheListAndInPhonelisAndFoundByItsNotes) {
  std::string dir = e2e::MakeTempDir();
  e2e::WriteFile(dir + "/PHONELIS", DirectoryFile({Record("Ann", "555-0101", "sister"),
                                                   Record("Bob", "555-0102", "plumber")}));
  Terminal t(e2e::InFolder(dir));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();

  // End selects Bob, the last entry, and the new one goes in ahead of him, hence number 2.
  t.Keys({"End", "IC"});
  ASSERT_TRUE(t.WaitFor("# 2 ", 5)) << t.Screen();
  t.Settle();
  t.Type("Zara Quinn");
  t.Keys({"Enter"});
  // This prompt shows that Enter has moved on to the number field; text typed sooner could land in
  // the name.
  ASSERT_TRUE(t.WaitFor("Start The Number With 'X' To Ignore Prefix\\.", 5)) << t.Screen();
  t.Type("1-800-555-0199 ext 42");
  t.Keys({"Enter"});
  t.Settle();
  // The prompt has gone, so the next text goes to the notes.
  EXPECT_EQ(t.Screen().find("Ignore Prefix"), std::string::npos) << t.Screen();
  t.Type("met at the harbour");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitFor("met at the harbour", 5)) << t.Screen();
  t.Settle();

  // Entry 2 now, with Bob after it; the list shows 17 characters of the number.
  EXPECT_EQ(t.Row(5),
            "║Zara Quinn           │1-800-555-0199 ex│met at the harbour                    ║");
  EXPECT_NE(t.Row(6).find("Bob"), std::string::npos) << t.Screen();
  // The program is still running, so the insert itself saved the file. It holds all 21 characters
  // of the number, not just the 17 on the list.
  EXPECT_EQ(t.File("PHONELIS"),
            DirectoryFile({Record("Ann", "555-0101", "sister"),
                           Record("Zara Quinn", "1-800-555-0199 ext 42", "met at the harbour"),
                           Record("Bob", "555-0102", "plumber")}));

  // Find it again from the top by part of its notes.
  t.Keys({"Home"});
  // Seen before the search starts, so that the "# 2 " awaited below can only come from the find.
  ASSERT_TRUE(t.WaitFor("# 1 ", 5)) << t.Screen();
  t.Keys({"f"});
  ASSERT_TRUE(t.WaitFor("Type The Letters To Search For", 5)) << t.Screen();
  // Capitals find "harbour", and the selection moves while the letters are typed, before Enter.
  t.Type("HARB");
  ASSERT_TRUE(t.WaitFor("# 2 ", 5)) << t.Screen();
  t.Keys({"Enter"});
  t.Settle();
  EXPECT_EQ(t.Screen().find("Type The Letters"), std::string::npos) << t.Screen();
  EXPECT_NE(t.Row(2).find("# 2 "), std::string::npos) << t.Screen();

  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}

TEST(EditingE2E, SortReordersTheListAndTheFileAndDeleteAsksFirst) {
  std::string dir = e2e::MakeTempDir();
  // Each number belongs to one name, so the check of the file also shows that whole records move.
  // The expected order puts capitals first: Smith, Zed, abc.
  e2e::WriteFile(dir + "/PHONELIS",
                 DirectoryFile({Record("abc", "3"), Record("Zed", "2"), Record("Smith", "1")}));
  Terminal t(e2e::InFolder(dir));
  ASSERT_TRUE(e2e::WaitForMainScreen(t)) << t.Screen();

  t.Keys({"s"});
  ASSERT_TRUE(t.WaitFor("║Smith", 10)) << t.Screen();
  t.Settle();
  // substr counts bytes: the border "║" takes 3 and "Smith " 6, which makes 9.
  EXPECT_EQ(t.Row(4).substr(0, 9), "║Smith ");
  EXPECT_NE(t.Row(5).find("Zed"), std::string::npos) << t.Screen();
  EXPECT_NE(t.Row(6).find("abc"), std::string::npos) << t.Screen();
  const std::string sorted =
      DirectoryFile({Record("Smith", "1"), Record("Zed", "2"), Record("abc", "3")});
  EXPECT_EQ(t.File("PHONELIS"), sorted);

  t.Keys({"Down", "DC"});
  // The name in the question proves that Down reached the second entry.
  ASSERT_TRUE(t.WaitFor("Are You Sure You Want To Delete Zed\\?   \\(Y\\)es Or \\(N\\)o", 5))
      << t.Screen();
  t.Keys({"n"});
  t.Settle();
  // After N the file must be the same byte for byte.
  EXPECT_EQ(t.File("PHONELIS"), sorted);
  // No Down this time: the refusal left Zed selected.
  t.Keys({"DC"});
  ASSERT_TRUE(t.WaitFor("Are You Sure", 5)) << t.Screen();
  t.Keys({"y"});
  t.Settle(500);
  // Row 5 was Zed's, and abc has moved up into it.
  EXPECT_EQ(t.Row(5).substr(0, 6), "║abc") << t.Screen();
  EXPECT_EQ(t.Screen().find("Are You Sure"), std::string::npos) << t.Screen();
  // The count on the file's first line has to drop from 3 to 2 along with the record.
  EXPECT_EQ(t.File("PHONELIS"), DirectoryFile({Record("Smith", "1"), Record("abc", "3")}));

  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitExit(10));
}
