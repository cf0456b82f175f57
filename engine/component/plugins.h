// Plug-ins of the script component: a plug-in contributes host registrations through six hooks
// that TPSScript calls in a fixed order (see TPSScript::Compile). The component keeps its
// plug-ins in a collection; freeing a plug-in removes it from every component it was added to.
#pragma once

#include "platform/classes/collection.h"
#include "platform/classes/component.h"

namespace ps {

class TPSScript;
class TPSRuntimeClassImporter;

class TPSPlugin : public rtl::TComponent {
    RTL_CLASS(TPSPlugin, rtl::TComponent)

public:
    explicit TPSPlugin(rtl::TComponent* AOwner = nullptr) : rtl::TComponent(AOwner) {}

    // Compile-time hooks reach the compiler through CompExec.Comp(); run-time hooks the
    // executor through CompExec.Exec() and the class registry through ri. All do nothing here.
    virtual void CompOnUses(TPSScript& /*CompExec*/) {}
    virtual void ExecOnUses(TPSScript& /*CompExec*/) {}
    virtual void CompileImport1(TPSScript& /*CompExec*/) {}
    virtual void CompileImport2(TPSScript& /*CompExec*/) {}
    virtual void ExecImport1(TPSScript& /*CompExec*/, TPSRuntimeClassImporter& /*ri*/) {}
    virtual void ExecImport2(TPSScript& /*CompExec*/, TPSRuntimeClassImporter& /*ri*/) {}
};

class TPSPluginItem : public rtl::TCollectionItem {
    RTL_CLASS(TPSPluginItem, rtl::TCollectionItem)

public:
    explicit TPSPluginItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}

    TPSPlugin* Plugin() const noexcept { return FPlugin; }
    // Stores the plug-in, asks it to tell the owning component when it is freed, and
    // announces the change.
    void SetPlugin(TPSPlugin* value);
    // The plug-in's component name, or "<nil>".
    rtl::UnicodeString DisplayName() const override;
    // Copies another item's plug-in reference.
    void Assign(rtl::TPersistent* Source) override;

private:
    TPSPlugin* FPlugin = nullptr;
};

class TPSPlugins : public rtl::TCollection {
    RTL_CLASS(TPSPlugins, rtl::TCollection)

public:
    explicit TPSPlugins(TPSScript* owner);
    rtl::TPersistent* Owner() const override;
    TPSScript* Script() const noexcept { return FOwner; }
    TPSPluginItem* Item(int index) const { return static_cast<TPSPluginItem*>(Items(index)); }
    // A new item holding the plug-in (a convenience for hosts).
    TPSPluginItem* AddPlugin(TPSPlugin* plugin);

private:
    TPSScript* FOwner;
};

}  // namespace ps
