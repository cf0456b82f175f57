// The settings storage: one XML file ("Tavrin.xml") below the root element "Configuration",
// holding values addressed by backslash-separated paths such as "Form2\CSV_File.Text". Each
// name of a path is one element; a character that cannot stand in an element name becomes
// "_". Booleans are stored as "TRUE"/"FALSE" and read from the words TRUE, YES, Y and FALSE,
// NO, N (any letter case).
//
// A file that cannot be read or parsed is never lost: it is copied aside (the same name with
// ".damaged" appended) before the store starts from an empty configuration, and the problem is
// kept for the caller to show. The file is written through a safe replacement, so a failing
// write leaves the previous file intact.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

class TSettingsStore {
public:
    static constexpr std::string_view SettingsFileName = "Tavrin.xml";
    static constexpr std::string_view RootElementName = "Configuration";

    // The user's configuration folder ($XDG_CONFIG_HOME, else $HOME/.config) with the file name
    // appended.
    static std::string DefaultFileName();

    // Reads `fileName` at once; a missing file gives an empty configuration.
    explicit TSettingsStore(std::string fileName);
    ~TSettingsStore();
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    const std::string& FileName() const { return fileName_; }

    // Empty when the file was read (or did not exist); otherwise what went wrong and where the
    // unreadable file was copied to.
    const std::string& LoadProblem() const { return loadProblem_; }

    bool ValueExists(std::string_view path) const;
    std::optional<std::string> ReadValue(std::string_view path) const;
    std::string ReadString(std::string_view path, std::string_view defaultValue) const;
    int ReadInteger(std::string_view path, int defaultValue) const;
    bool ReadBoolean(std::string_view path, bool defaultValue) const;

    void WriteString(std::string_view path, std::string_view value);
    void WriteInteger(std::string_view path, int value);
    void WriteBoolean(std::string_view path, bool value);
    void DeleteValue(std::string_view path);

    // Writes the configuration to the file, creating its folder when needed. Fails with the
    // platform's error (the message names the file) and leaves the old file in place.
    void Flush() const;

    // The element name that stands for one name of a path.
    static std::string ElementName(std::string_view name);
    // Reads a stored boolean word; nothing when the text is not one of the words.
    static std::optional<bool> ParseBooleanWord(std::string_view text);

private:
    void load();

    std::string fileName_;
    std::string loadProblem_;
    struct Document;
    std::unique_ptr<Document> document_;
};

// The data module that owns the settings storage for the whole program. It exists before any
// window that stores values in it.
class TdmMain {
public:
    explicit TdmMain(std::string settingsFileName = TSettingsStore::DefaultFileName())
        : asXML(std::move(settingsFileName)) {}
    TSettingsStore asXML;
};

// The program's data module (nullptr until the program creates one).
extern TdmMain* dmMain;

}  // namespace tav
