// A window's share of the settings storage: its size and location, a list of stored
// properties (texts of controls, panel sizes) and named stored values, all below the window's
// own path ("Form2\", "fmide_editor\"). Restore reads what the file holds and leaves every
// value the file lacks at its current (design-time) value; Save writes everything and flushes
// the file.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace tav {

class TSettingsStore;

class TFormStorage {
public:
    TFormStorage(TSettingsStore& store, QWidget& form, std::string path);

    const std::string& AppStoragePath() const { return path_; }

    // A property stored under `name` (for example "CSV_File.Text" or "paScript.Width"), read
    // and written through the two functions. Integer properties are stored as decimal text.
    void AddStoredProperty(std::string name, std::function<QString()> get, std::function<void(const QString&)> set);

    // Named stored values with their defaults; the type of the default (bool, int, string)
    // decides how the value is written and read.
    void AddStoredValue(std::string name, QVariant defaultValue);
    QVariant StoredValue(const std::string& name) const;
    void SetStoredValue(const std::string& name, QVariant value);

    // Called before the placement is restored and before it is saved, so that a window can
    // move its current settings into the stored values.
    std::function<void()> OnBeforeRestore;
    std::function<void()> OnAfterRestore;
    std::function<void()> OnBeforeSave;

    void RestoreFormPlacement();
    // Writes the placement, properties and values and flushes the file; a failing write is
    // raised as the platform's error.
    void SaveFormPlacement();

private:
    std::string valuePath(const std::string& name) const { return path_ + name; }
    void restorePlacement();
    void savePlacement();

    TSettingsStore& store_;
    QWidget& form_;
    std::string path_;
    struct Property {
        std::string name;
        std::function<QString()> get;
        std::function<void(const QString&)> set;
    };
    std::vector<Property> properties_;
    std::vector<std::string> valueOrder_;
    std::map<std::string, QVariant> values_;
};

}  // namespace tav
