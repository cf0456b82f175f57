/*
 * Saves and restores one window's geometry, registered properties and named values in a
 * TSettingsStore, each under the window's path plus a name. Properties move as text through their
 * get/set functions. Values keep their defaults in a map and their registration order in a list,
 * and the type of the current value picks the store's Boolean, Integer or String routine. Restore
 * and Save each call their before-hook first; Restore calls the after-hook last, and Save ends by
 * flushing the store.
 */
#include "app/support/form_storage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/settings/settings_store.h"

namespace tav {

TFormStorage::TFormStorage(TSettingsStore& store, QWidget& form, std::string path)
    : store_(store), form_(form), path_(std::move(path)) {
    // The path ends in a backslash so valuePath can append a name directly: "Form2" becomes
    // "Form2\" and a width lands at "Form2\Width"; an empty path stays empty and names are used
    // bare.
    if (!path_.empty() && path_.back() != '\\') path_ += '\\';
}

void TFormStorage::AddStoredProperty(std::string name, std::function<QString()> get,
                                     std::function<void(const QString&)> set) {
    properties_.push_back({std::move(name), std::move(get), std::move(set)});
}

void TFormStorage::AddStoredValue(std::string name, QVariant defaultValue) {
    // valueOrder_ keeps first-registration order without duplicates; registering a name again only
    // replaces its value, and SetStoredValue adds an unknown name the same way.
    if (!values_.count(name)) valueOrder_.push_back(name);
    values_[name] = std::move(defaultValue);
}

QVariant TFormStorage::StoredValue(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? QVariant() : it->second;
}

void TFormStorage::SetStoredValue(const std::string& name, QVariant value) {
    if (!values_.count(name)) valueOrder_.push_back(name);
    values_[name] = std::move(value);
}

void TFormStorage::restorePlacement() {
    const int width = store_.ReadInteger(valuePath("Width"), 0);
    const int height = store_.ReadInteger(valuePath("Height"), 0);
    // A zero or absent size leaves the window's current size.
    if (width > 0 && height > 0) form_.resize(width, height);
    // The position is applied only when both coordinates are stored; one alone is ignored.
    if (store_.ValueExists(valuePath("Left")) && store_.ValueExists(valuePath("Top"))) {
        QPoint position(store_.ReadInteger(valuePath("Left"), 0), store_.ReadInteger(valuePath("Top"), 0));
        // A placement from a larger or a removed screen must not put the window out of reach.
        if (QGuiApplication::screenAt(position + QPoint(20, 20)) != nullptr) form_.move(position);
    }
}

void TFormStorage::savePlacement() {
    const QRect frame = form_.geometry();
    // Left and Top come from pos(), which includes the frame, while Width and Height come from
    // geometry(), which excludes it; move and resize in restorePlacement take each back the same
    // way.
    store_.WriteInteger(valuePath("Left"), form_.pos().x());
    store_.WriteInteger(valuePath("Top"), form_.pos().y());
    store_.WriteInteger(valuePath("Width"), frame.width());
    store_.WriteInteger(valuePath("Height"), frame.height());
}

void TFormStorage::RestoreFormPlacement() {
    if (OnBeforeRestore) OnBeforeRestore();
    restorePlacement();
    for (const Property& property : properties_) {
        if (auto text = store_.ReadValue(valuePath(property.name))) property.set(QString::fromStdString(*text));
    }
    for (const std::string& name : valueOrder_) {
        QVariant& value = values_[name];
        const std::string path = valuePath(name);
        // A value the file lacks keeps its current value, default or set.
        if (!store_.ValueExists(path)) continue;
        // The current value's type picks the reader, and the current value is the fallback. Any
        // type other than bool or int is read as text, so a double default of 1.5 becomes the
        // QString "1.5" once a stored value is read.
        switch (value.typeId()) {
        case QMetaType::Bool: value = store_.ReadBoolean(path, value.toBool()); break;
        case QMetaType::Int: value = store_.ReadInteger(path, value.toInt()); break;
        default: value = QString::fromStdString(store_.ReadString(path, value.toString().toStdString())); break;
        }
    }
    if (OnAfterRestore) OnAfterRestore();
}

void TFormStorage::SaveFormPlacement() {
    if (OnBeforeSave) OnBeforeSave();
    savePlacement();
    for (const Property& property : properties_) {
        store_.WriteString(valuePath(property.name), property.get().toStdString());
    }
    for (const std::string& name : valueOrder_) {
        const QVariant& value = values_[name];
        const std::string path = valuePath(name);
        switch (value.typeId()) {
        case QMetaType::Bool: store_.WriteBoolean(path, value.toBool()); break;
        case QMetaType::Int: store_.WriteInteger(path, value.toInt()); break;
        default: store_.WriteString(path, value.toString().toStdString()); break;
        }
    }
    store_.Flush();
}

}  // namespace tav
