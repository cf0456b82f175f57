/*
 * Keeps the settings in one pugixml document under the "Configuration" root. Each path is split at
 * backslashes into element names made legal by ElementName. Reads walk existing children through
 * findNode, while WriteString creates any missing ones along the way. load runs once from the
 * constructor and always leaves a root element, so every later call can rely on root(). Flush
 * serialises the whole document and hands it to a single file replacement.
 */
#include "app/settings/settings_store.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_replace.h"

namespace tav {

// Stays nullptr until main stores the address of its data module.
TdmMain* dmMain = nullptr;

struct TSettingsStore::Document {
    pugi::xml_document xml;
    // A null node when the root is missing; after load this does not happen.
    pugi::xml_node root() { return xml.child(std::string(RootElementName).c_str()); }
};

namespace {

std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> names;
    size_t start = 0;
    // The `<=` lets the name after the last backslash be taken. Empty names from leading, trailing
    // or doubled backslashes are skipped, e.g. "\Form2\\A" gives "Form2", "A", and an empty path
    // gives no names.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) names.push_back(TSettingsStore::ElementName(path.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

// Bytes from 0x80 up are accepted, so UTF-8 encoded letters stay untouched.
bool isNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isNameChar(unsigned char c) { return isNameStart(c) || std::isdigit(c) || c == '.' || c == '-'; }

pugi::xml_node findNode(pugi::xml_node root, std::string_view path) {
    pugi::xml_node node = root;
    for (const std::string& name : splitPath(path)) {
        // Stops at the first missing element, and the result is then a null node.
        if (!node) break;
        node = node.child(name.c_str());
    }
    return node;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

std::string TSettingsStore::DefaultFileName() {
    std::filesystem::path folder;
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used, and without
    // HOME the current folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        folder = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::filesystem::path(home) / ".config";
    } else {
        folder = ".";
    }
    return (folder / SettingsFileName).string();
}

std::string TSettingsStore::ElementName(std::string_view name) {
    std::string element(name);
    for (size_t i = 0; i < element.size(); ++i) {
        const auto c = static_cast<unsigned char>(element[i]);
        // For example, "2nd.x y" becomes "_nd.x_y": a digit cannot come first, and a space is not
        // allowed anywhere.
        if (i == 0 ? !isNameStart(c) : !isNameChar(c)) element[i] = '_';
    }
    if (element.empty()) element = "_";
    return element;
}

std::optional<bool> TSettingsStore::ParseBooleanWord(std::string_view text) {
    for (std::string_view word : {"TRUE", "YES", "Y"}) {
        // Matching ignores letter case: "yes" gives true, while "1" or "on" give nothing.
        if (equalsIgnoringCase(text, word)) return true;
    }
    for (std::string_view word : {"FALSE", "NO", "N"}) {
        if (equalsIgnoringCase(text, word)) return false;
    }
    return std::nullopt;
}

TSettingsStore::TSettingsStore(std::string fileName)
    : fileName_(std::move(fileName)), document_(std::make_unique<Document>()) {
    load();
}

TSettingsStore::~TSettingsStore() = default;

void TSettingsStore::load() {
    std::error_code ec;
    // With an error code, a failed check counts as a missing file, so the store starts empty and
    // records no problem.
    const bool exists = std::filesystem::exists(fileName_, ec);
    pugi::xml_parse_result result;
    std::string problem;
    if (exists) {
        result = document_->xml.load_file(fileName_.c_str());
        if (!result) {
            problem = result.description();
        } else if (!document_->root()) {
            problem = "the root element is not \"" + std::string(RootElementName) + "\"";
        }
    }
    if (!problem.empty()) {
        // Keep the unreadable file: the next save would otherwise overwrite it silently.
        const std::string backup = fileName_ + ".damaged";
        // Overwrites any older ".damaged" copy; ec, reused from the exists check, then tells
        // whether the copy worked.
        std::filesystem::copy_file(fileName_, backup, std::filesystem::copy_options::overwrite_existing, ec);
        loadProblem_ = "The settings file \"" + fileName_ + "\" could not be read (" + problem + ")";
        loadProblem_ += ec ? "; it could not be copied aside: " + ec.message() : "; it was kept as \"" + backup + "\"";
        // Drops whatever was parsed so that the store starts empty.
        document_->xml.reset();
    }
    // Reached after a missing file, a failed parse or a wrong root; from here on root() is valid.
    if (!document_->root()) document_->xml.append_child(std::string(RootElementName).c_str());
}

std::optional<std::string> TSettingsStore::ReadValue(std::string_view path) const {
    pugi::xml_node node = findNode(document_->root(), path);
    // A path with no names (empty or only backslashes) resolves to the root, which counts as no
    // value.
    if (!node || node == document_->root()) return std::nullopt;
    // An element that is present but has no text gives "" rather than nothing.
    return std::string(node.text().get());
}

bool TSettingsStore::ValueExists(std::string_view path) const { return ReadValue(path).has_value(); }

std::string TSettingsStore::ReadString(std::string_view path, std::string_view defaultValue) const {
    return ReadValue(path).value_or(std::string(defaultValue));
}

int TSettingsStore::ReadInteger(std::string_view path, int defaultValue) const {
    const auto text = ReadValue(path);
    if (!text || text->empty()) return defaultValue;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, 10);
    // The whole text must be a decimal number within the 32-bit range: "12" gives 12, while "12px"
    // or "99999999999" give the default. strtol accepts leading whitespace.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return defaultValue;
    return static_cast<int>(value);
}

bool TSettingsStore::ReadBoolean(std::string_view path, bool defaultValue) const {
    const auto text = ReadValue(path);
    if (!text) return defaultValue;
    // An unknown word also gives the default.
    return ParseBooleanWord(*text).value_or(defaultValue);
}

void TSettingsStore::WriteString(std::string_view path, std::string_view value) {
    pugi::xml_node node = document_->root();
    for (const std::string& name : splitPath(path)) {
        pugi::xml_node child = node.child(name.c_str());
        // Existing elements are reused, so writing the same path twice updates a single element.
        node = child ? child : node.append_child(name.c_str());
    }
    // A path with no names would address the root, so it is ignored.
    if (node == document_->root()) return;
    node.text().set(std::string(value).c_str());
}

void TSettingsStore::WriteInteger(std::string_view path, int value) { WriteString(path, std::to_string(value)); }

void TSettingsStore::WriteBoolean(std::string_view path, bool value) { WriteString(path, value ? "TRUE" : "FALSE"); }

void TSettingsStore::DeleteValue(std::string_view path) {
    pugi::xml_node node = findNode(document_->root(), path);
    // The element is removed together with its children.
    if (node && node != document_->root()) node.parent().remove_child(node);
}

void TSettingsStore::Flush() const {
    std::ostringstream text;
    // The whole document is serialised into memory first (two-space indent, UTF-8) and then
    // written in one replacement.
    document_->xml.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::filesystem::path folder = std::filesystem::path(fileName_).parent_path();
    std::error_code ec;
    // A failure here is not reported; a folder that is still missing makes the replacement below
    // fail, and that error is reported.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    try {
        rtl::ReplaceFileSafely(fileName_, text.str());
    } catch (const rtl::EFileReplaceError& e) {
        // strerror turns the error code carried by the exception into readable text.
        throw rtl::Exception("Unable to write the settings file \"" + fileName_ + "\": " + std::strerror(e.Error));
    }
}

}  // namespace tav
