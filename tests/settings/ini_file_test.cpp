/*
 * Table-driven tests of IniFile. Read cases parse text with fromText and check one lookup against
 * a default. Write cases apply one write, compare the whole resulting text, then read the value
 * back. Disk tests go through writeProfileString, load and save in a temporary folder, and count
 * the folder's entries to show that no temporary file is left behind. Names and values are handled
 * as raw bytes, and GBK double-byte characters are kept whole when brackets are found and case is
 * folded.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/case_name.h"
#include "temp_folder_test.h"

namespace tessaly {
namespace {

// One lookup: a section, a key and a default, tried against the file text.
struct ReadCase {
  const char* label;
  std::string file;
  std::string section;
  std::string key;
  std::string defaultValue;
  std::string expected;
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsLikeThePrivateProfileFunctions) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(IniFile::fromText(c.file).read(c.section, c.key, c.defaultValue), c.expected);
}

// Rules the table fixes. Names match without regard to ASCII case, and the first matching section
// or key wins. Blanks and tabs around names and values are trimmed. A value wrapped in matching
// double or single quotes loses them but keeps the blanks inside. An empty value is returned as
// empty, not replaced by the default. The default loses its trailing blanks but not its leading
// ones. A line starting with ";" is a comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    testing::Values(
        ReadCase{"plain key", "[hosts]\r\ngateway=gw.localhost:8123\r\n", "hosts", "gateway", "",
                 "gw.localhost:8123"},
        ReadCase{"section name in other case", "[HOSTS]\r\ngateway=a\r\n", "hosts", "gateway", "",
                 "a"},
        ReadCase{"key name in other case", "[hosts]\r\nGateWay=a\r\n", "hosts", "GATEWAY", "", "a"},
        ReadCase{"blanks and tabs around names and value",
                 " [ hosts ] \r\n \tgateway  = \t x y \t\r\n", "hosts", "gateway", "", "x y"},
        ReadCase{"double quotes removed", "[s]\r\nk=\"  a  \"\r\n", "s", "k", "", "  a  "},
        ReadCase{"single quotes removed", "[s]\r\nk='b'\r\n", "s", "k", "", "b"},
        ReadCase{"unmatched quotes kept", "[s]\r\nk=\"b'\r\n", "s", "k", "", "\"b'"},
        ReadCase{"value with equals sign", "[s]\r\nk=a=b\r\n", "s", "k", "", "a=b"},
        ReadCase{"empty value is not the default", "[s]\r\nk=\r\n", "s", "k", "d", ""},
        ReadCase{"missing key gives the default", "[s]\r\nother=1\r\n", "s", "k", "d", "d"},
        ReadCase{"default loses trailing blanks", "", "s", "k", " d  ", " d"},
        ReadCase{"key of another section not found", "[a]\r\nk=1\r\n[b]\r\n", "b", "k", "none",
                 "none"},
        ReadCase{"first of two sections wins", "[s]\r\nk=1\r\n[S]\r\nk=2\r\n", "s", "k", "", "1"},
        ReadCase{"first of two keys wins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "", "1"},
        ReadCase{"line feeds alone end lines", "[s]\nk=1\nj=2\n", "s", "j", "", "2"},
        ReadCase{"comment line is not the key", "[s]\r\n;k=1\r\n", "s", "k", "d", "d"},
        ReadCase{"gbk value kept byte for byte", "[s]\r\ntitle=\xB1\xA6\xB1\xB4 \xA1\xA1x\r\n", "s",
                 "title", "", "\xB1\xA6\xB1\xB4 \xA1\xA1x"},
        // B1 5D is one character whose trail byte is "]".
        ReadCase{"gbk section name with a bracket trail byte", "[\xB1\x5D]\r\nk=1\r\n", "\xB1\x5D",
                 "k", "", "1"},
        // B1 41 and B1 61 are two characters; the trail bytes only look like letters.
        ReadCase{"gbk trail bytes are not case folded", "[s]\r\n\xB1\x41=upper\r\n", "s",
                 "\xB1\x61", "d", "d"},
        ReadCase{"gbk key matched exactly", "[s]\r\n\xB1\x41=upper\r\n", "s", "\xB1\x41", "d",
                 "upper"}),
    testing_support::CaseName());

struct WriteCase {
  const char* label;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

// Comparing the whole text shows that nothing besides the written line changed; the read
// afterwards shows that write and read agree on the value.
TEST_P(IniWriteTest, ChangesOnlyWhatIsWritten) {
  const WriteCase& c = GetParam();
  IniFile ini = IniFile::fromText(c.before);
  ini.write(c.section, c.key, c.value);
  EXPECT_EQ(ini.text(), c.after);
  EXPECT_EQ(ini.read(c.section, c.key), c.value);
}

// Written lines end in \r\n. Only the touched line is normalised: a replaced key loses its spacing
// and takes the caller's key case. A new key goes after the last key of its section, ahead of any
// blank line. A missing section is appended at the end. Lines that end in a bare \n get \r\n and
// otherwise keep their bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    testing::Values(WriteCase{"empty file gets section and key", "", "hosts", "gateway", "gw",
                              "[hosts]\r\ngateway=gw\r\n"},
                    WriteCase{"existing key replaced in place",
                              "; mine\r\n[s]\r\n a = 1 \r\nb=2\r\n", "s", "a", "9",
                              "; mine\r\n[s]\r\na=9\r\nb=2\r\n"},
                    WriteCase{"key matched without case", "[S]\r\nKey=1\r\n", "s", "key", "2",
                              "[S]\r\nkey=2\r\n"},
                    WriteCase{"new key after the last key of its section",
                              "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "a", "z", "3",
                              "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
                    WriteCase{"new section at the end", "[a]\r\nx=1\r\n", "b", "y", "\xB1\xA6",
                              "[a]\r\nx=1\r\n[b]\r\ny=\xB1\xA6\r\n"},
                    WriteCase{"untouched lines keep their bytes", "[a]\nodd line\n x = \"q\" \n",
                              "a", "n", "1", "[a]\r\nodd line\r\n x = \"q\" \r\nn=1\r\n"}),
    testing_support::CaseName());

class IniFileOnDiskTest : public testing_support::TempFolderTest {
 protected:
  // Reads the file byte for byte; a missing file gives an empty string.
  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(IniFileOnDiskTest, WriteCreatesTheFileAndReadFindsTheValue) {
  const auto file = m_folder / "options.ini";
  // The first write creates the file and the second adds to the same section; a later load matches
  // names in any letter case.
  ASSERT_TRUE(writeProfileString(file, "set", "price", "120"));
  ASSERT_TRUE(writeProfileString(file, "set", "num", "5"));
  EXPECT_EQ(contents(file), "[set]\r\nprice=120\r\nnum=5\r\n");
  EXPECT_EQ(IniFile::load(file).read("SET", "PRICE"), "120");
  EXPECT_EQ(IniFile::load(m_folder / "missing.ini").read("set", "price", "d"), "d");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(IniFileOnDiskTest, SaveIntoAMissingFolderFailsAndCreatesNothing) {
  // Writing does not create a missing folder, so the save fails and options/ never appears.
  EXPECT_FALSE(writeProfileString(m_folder / "options" / "options.ini", "s", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(m_folder / "options"));
}

TEST_F(IniFileOnDiskTest, FolderInTheFilesPlaceReadsEmptyAndCannotBeWritten) {
  // A folder stands where the file should go: reading gives the default,
  // and the rename of a save fails without leaving a temporary behind.
  std::filesystem::create_directories(m_folder / "taken.ini" / "inside");
  EXPECT_EQ(IniFile::load(m_folder / "taken.ini").read("s", "k", "d"), "d");
  EXPECT_FALSE(IniFile::fromText("[s]\r\nk=v\r\n").save(m_folder / "taken.ini"));
  // The single entry is the taken.ini folder itself; any other entry would be a leftover temporary
  // file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace tessaly
