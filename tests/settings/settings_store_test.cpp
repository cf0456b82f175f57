/*
 * Tests TSettingsStore against real files in a fresh temporary folder per test. Keys use
 * backslashes between parts: the part before the last becomes an element below the `Configuration`
 * root, and the last part holds the text. A second store opened on the same file reads the values
 * back. Other tests cover how boolean and integer text is read and how bad element names are
 * replaced. They also check that a damaged file is set aside as `.damaged`, and that a failed
 * `Flush` throws an error naming the file while leaving the old file in place.
 */
#include "app/settings/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using tav::TSettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `mkdtemp` replaces the trailing XXXXXX in place, so the pattern must be a writable
        // string, and `dir_` is taken from it only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "tavrin-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // `remove_all` also takes the subfolders and `.damaged` copies that the tests create.
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string readAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void writeAll(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    fs::path dir_;
};

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheFileBelowTheRootElement) {
    // The `sub` folder does not exist yet, so the test only passes if writing creates the missing
    // folders.
    const std::string file = path("sub/Tavrin.xml");
    {
        TSettingsStore store(file);
        EXPECT_EQ(store.LoadProblem(), "");
        store.WriteString("Form2\\CSV_File.Text", "/home/ana/ulaz.csv");
        store.WriteInteger("Form2\\Width", 669);
        store.WriteBoolean("fmide_editor\\TabsToSpaces", false);
        // The inner scope ends this store before the file is read, so the second store starts from
        // disk alone.
        store.Flush();
    }
    const std::string xml = readAll(file);
    EXPECT_NE(xml.find("<Configuration>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<CSV_File.Text>/home/ana/ulaz.csv</CSV_File.Text>"), std::string::npos) << xml;
    // Booleans are written as the upper-case words TRUE and FALSE.
    EXPECT_NE(xml.find("<TabsToSpaces>FALSE</TabsToSpaces>"), std::string::npos) << xml;

    TSettingsStore again(file);
    EXPECT_EQ(again.ReadString("Form2\\CSV_File.Text", ""), "/home/ana/ulaz.csv");
    EXPECT_EQ(again.ReadInteger("Form2\\Width", 0), 669);
    EXPECT_FALSE(again.ReadBoolean("fmide_editor\\TabsToSpaces", true));
    EXPECT_FALSE(again.ValueExists("Form2\\XLS_File.Text"));
    // A value that was never written yields the fallback given.
    EXPECT_EQ(again.ReadString("Form2\\XLS_File.Text", "XLS_File"), "XLS_File");
}

TEST_F(SettingsStoreTest, BooleanWordsAndDefaults) {
    struct Case { const char* text; bool fallback; bool expected; };
    // Recognised yes/no words in any letter case decide the result whatever the fallback. "1" and
    // "" are not such words, so the fallback comes back: "1" with fallback false gives false.
    const Case cases[] = {
        {"TRUE", false, true}, {"yes", false, true}, {"Y", false, true},
        {"false", true, false}, {"No", true, false}, {"n", true, false},
        {"1", true, true}, {"1", false, false}, {"", true, true},
    };
    TSettingsStore store(path("Tavrin.xml"));
    for (const Case& c : cases) {
        store.WriteString("x\\Flag", c.text);
        EXPECT_EQ(store.ReadBoolean("x\\Flag", c.fallback), c.expected) << "text \"" << c.text << "\"";
    }
    store.WriteString("x\\Number", "12a");
    // "12a" is not wholly a number, so the fallback 7 is returned instead of 12.
    EXPECT_EQ(store.ReadInteger("x\\Number", 7), 7);
}

TEST_F(SettingsStoreTest, NamesThatCannotBeElementsAreReplaced) {
    EXPECT_EQ(TSettingsStore::ElementName("paScript.Width"), "paScript.Width");
    // A leading digit and a space are each replaced by one underscore, while the dot is kept.
    EXPECT_EQ(TSettingsStore::ElementName("1st value"), "_st_value");
    EXPECT_EQ(TSettingsStore::ElementName("a<b>&c"), "a_b__c");
    TSettingsStore store(path("Tavrin.xml"));
    store.WriteString("Form 2\\x y", "v");
    // The replacement is applied to every key part, so reading with the already-replaced parts
    // finds the value.
    EXPECT_EQ(store.ReadString("Form_2\\x_y", ""), "v");
}

TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    const std::string file = path("Tavrin.xml");
    // The text stops in the middle of a closing tag, so the file cannot be parsed.
    const std::string damaged = "<Configuration><Form2><Width>10</Wid";
    writeAll(file, damaged);
    TSettingsStore store(file);
    EXPECT_NE(store.LoadProblem().find("could not be read"), std::string::npos) << store.LoadProblem();
    EXPECT_FALSE(store.ValueExists("Form2\\Width"));
    // The unreadable file's bytes are kept unchanged under the `.damaged` name.
    EXPECT_EQ(readAll(file + ".damaged"), damaged);
    store.WriteInteger("Form2\\Width", 20);
    store.Flush();
    // Flushing writes a fresh file under the original name and leaves the `.damaged` copy as it
    // was.
    EXPECT_EQ(TSettingsStore(file).ReadInteger("Form2\\Width", 0), 20);
    EXPECT_EQ(readAll(file + ".damaged"), damaged);
}

TEST_F(SettingsStoreTest, AFileWithAnotherRootIsTreatedAsDamaged) {
    const std::string file = path("Tavrin.xml");
    // This file is well-formed XML but has the wrong root, which is enough for it to be set aside.
    writeAll(file, "<Other><Form2/></Other>");
    TSettingsStore store(file);
    EXPECT_NE(store.LoadProblem().find("root element"), std::string::npos);
    EXPECT_TRUE(fs::exists(file + ".damaged"));
}

TEST_F(SettingsStoreTest, AnUnwritableFolderFailsWithTheFileNameAndKeepsTheOldFile) {
    const std::string file = path("Tavrin.xml");
    writeAll(file, "<Configuration><a>1</a></Configuration>");
    TSettingsStore store(file);
    store.WriteString("a", "2");
    // Only the folder loses write rights; the file itself keeps its own permissions.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    // Some accounts can still write to a read-only folder, and then the failure cannot be
    // produced.
    if (access(dir_.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_THROW(store.Flush(), std::exception);
    // Rights are restored before reading and before TearDown has to delete the folder.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(TSettingsStore(file).ReadString("a", ""), "1");
}

TEST_F(SettingsStoreTest, AFailedWriteNamesTheFile) {
    // A regular file sits where the store needs a folder, so creating `blocker/Tavrin.xml` must
    // fail.
    writeAll(path("blocker"), "not a folder");
    TSettingsStore store(path("blocker/Tavrin.xml"));
    store.WriteString("a", "1");
    try {
        store.Flush();
        ADD_FAILURE() << "writing below a regular file succeeded";
    } catch (const std::exception& e) {
        // The message has to contain the full path, not just the file name.
        EXPECT_NE(std::string(e.what()).find(path("blocker/Tavrin.xml")), std::string::npos) << e.what();
    }
}

TEST(SettingsStoreDefaults, TheFileLivesInTheUsersConfigurationFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because a later `setenv` may invalidate the pointer returned by
    // `getenv`.
    const std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    // The file name is appended directly to `XDG_CONFIG_HOME`.
    EXPECT_EQ(TSettingsStore::DefaultFileName(), "/tmp/cfg/Tavrin.xml");
    if (saved) setenv("XDG_CONFIG_HOME", keep.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
