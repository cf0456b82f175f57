// The plug-in collection of the script component.
#include "engine/component/plugins.h"

#include "engine/component/script.h"

namespace ps {

rtl::TClass TPSPlugin::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSPlugin", rtl::TComponent::StaticClass())
            .Creates(&rtl::CreateOwned<TPSPlugin, rtl::TComponent>);
    return &info;
}

rtl::TClass TPSPluginItem::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSPluginItem", rtl::TCollectionItem::StaticClass())
            .Creates(&rtl::CreateOwned<TPSPluginItem, rtl::TCollection>);
    return &info;
}

// TPSPlugins gets no creator in its metadata; its constructor needs the owning TPSScript.
rtl::TClass TPSPlugins::StaticClass() {
    static const rtl::TClassInfo info("TPSPlugins", rtl::TCollection::StaticClass());
    return &info;
}

// FreeNotification is requested only when a non-null plug-in is set on an item inside a TPSPlugins
// whose script is set. Changed(false) announces the change in every case, including a null
// plug-in.
void TPSPluginItem::SetPlugin(TPSPlugin* value) {
    FPlugin = value;
    auto* plugins = dynamic_cast<TPSPlugins*>(Collection());
    if (value && plugins && plugins->Script()) value->FreeNotification(plugins->Script());
    Changed(false);
}

rtl::UnicodeString TPSPluginItem::DisplayName() const {
    return FPlugin ? FPlugin->Name() : rtl::UnicodeString(u"<nil>");
}

void TPSPluginItem::Assign(rtl::TPersistent* Source) {
    // Going through SetPlugin instead of copying FPlugin repeats the free-notification request.
    // Any other source falls to TCollectionItem's Assign.
    if (auto* other = dynamic_cast<TPSPluginItem*>(Source)) {
        SetPlugin(other->FPlugin);
        return;
    }
    rtl::TCollectionItem::Assign(Source);
}

// The collection's item class is TPSPluginItem, which is what makes the static_cast in Item and
// AddPlugin hold.
TPSPlugins::TPSPlugins(TPSScript* owner) : rtl::TCollection(TPSPluginItem::StaticClass()), FOwner(owner) {}

rtl::TPersistent* TPSPlugins::Owner() const { return FOwner; }

TPSPluginItem* TPSPlugins::AddPlugin(TPSPlugin* plugin) {
    auto* item = static_cast<TPSPluginItem*>(Add());
    item->SetPlugin(plugin);
    return item;
}

}  // namespace ps
