// The run-time side of the Classes import (streams apart, see streams_runtime.cpp): one line
// per member binds the name the compiler imports to the platform class's code, each by its
// kind (method, virtual, constructor, property helper, event helper); Name and Tag of
// TComponent are its published properties and need no line. Small functions below adapt
// platform members whose C++ shape differs from the script's (noexcept accessors,
// enumerations, widths).
//
// Deliberately unbound: TComponent's Destroying, FreeNotification, InsertComponent,
// RemoveComponent and the write of Owner. A script that uses one compiles, but its image
// cannot be loaded.
#include <cstdint>

#include "engine/component/classes/classes_parts.h"
#include "engine/runtime/host_calls/binder_events.h"
#include "engine/runtime/host_calls/script_methods.h"
#include "engine/runtime/host_classes/class_importer.h"
#include "platform/classes/bits.h"
#include "platform/classes/collection.h"
#include "platform/classes/component.h"
#include "platform/classes/notify_event.h"
#include "platform/classes/parser.h"
#include "platform/classes/persistent.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/codepage.h"

namespace ps {

namespace {

// The platform's basic constructor: an instance of the class being constructed, built
// through its metadata (EInvalidOperation for a class that cannot be built that way).
rtl::TObject* CreateByClass(rtl::TClass cls) { return cls->Create(nullptr); }

// ---- TObject, TPersistent, TComponent ----

void BindObject(TPSRuntimeClassImporter& ri) {
    // Free goes through a lambda because TObject::Free is called with the instance as its
    // argument. Create goes through CreateByClass, so a script's Create on a derived class builds
    // that class from its metadata.
    TPSRuntimeClass& r = ri.Add(rtl::TObject::StaticClass());
    r.RegisterConstructor(&CreateByClass, "Create");
    r.RegisterMethod([](rtl::TObject* self) { rtl::TObject::Free(self); }, "Free");
}

void BindPersistent(TPSRuntimeClassImporter& ri) {
    TPSRuntimeClass& r = ri.Add(rtl::TPersistent::StaticClass());
    // Assign is registered as virtual, so a script's call dispatches to the instance's own
    // override.
    r.RegisterVirtualMethod(&rtl::TPersistent::Assign, "Assign");
}

void BindComponent(TPSRuntimeClassImporter& ri) {
    using rtl::TComponent;
    TPSRuntimeClass& r = ri.Add(TComponent::StaticClass());
    r.RegisterMethod(&TComponent::FindComponent, "FindComponent");
    r.RegisterVirtualConstructor("Create");
    // Owner, ComponentCount, ComponentState and DesignInfo are reached through lambdas rather than
    // member pointers. A nullptr setter leaves the property read-only to the script.
    r.RegisterPropertyHelper([](TComponent* c) { return c->Owner(); }, nullptr, "Owner");
    r.RegisterMethod(&TComponent::DestroyComponents, "DestroyComponents");
    r.RegisterPropertyHelper(&TComponent::Components, nullptr, "Components");
    r.RegisterPropertyHelper([](TComponent* c) { return c->ComponentCount(); }, nullptr, "ComponentCount");
    r.RegisterPropertyHelper(&TComponent::ComponentIndex, &TComponent::SetComponentIndex, "ComponentIndex");
    // The script sees the low eight flags (a Byte).
    r.RegisterPropertyHelper([](TComponent* c) { return static_cast<std::uint8_t>(c->ComponentState() & 0xFFu); },
                             nullptr, "ComponentState");
    // The setter takes an explicit 32-bit parameter, so the script's integer width is what reaches
    // SetDesignInfo.
    r.RegisterPropertyHelper([](TComponent* c) { return c->DesignInfo(); },
                             [](TComponent* c, std::int32_t value) { c->SetDesignInfo(value); }, "Designinfo");
}

// ---- TStrings, TStringList ----

void BindStrings(TPSRuntimeClassImporter& ri, bool streams) {
    using rtl::TStrings;
    // Clear, Delete and Insert are abstract in TStrings, so TStringList is passed as the class
    // that implements them, as TMemoryStream is for TStream's abstract members.
    const rtl::TClass implementer = rtl::TStringList::StaticClass();
    TPSRuntimeClass& r = ri.Add(TStrings::StaticClass());
    // Create builds whatever class the script constructs, from that class's metadata. A
    // TStringList, which registers the same constructor below, is built; a class whose metadata
    // cannot build it raises EInvalidOperation.
    r.RegisterConstructor(&CreateByClass, "Create");
    r.RegisterVirtualMethod(&TStrings::Add, "Add");
    r.RegisterMethod(&TStrings::Append, "Append");
    r.RegisterVirtualMethod(&TStrings::AddStrings, "AddStrings");
    r.RegisterVirtualAbstractMethod(implementer, &TStrings::Clear, "Clear");
    r.RegisterVirtualAbstractMethod(implementer, &TStrings::Delete, "Delete");
    r.RegisterVirtualMethod(&TStrings::IndexOf, "IndexOf");
    r.RegisterVirtualAbstractMethod(implementer, &TStrings::Insert, "Insert");
    r.RegisterPropertyHelper(&TStrings::Count, nullptr, "Count");
    r.RegisterPropertyHelper(&TStrings::Text, &TStrings::SetText, "Text");
    r.RegisterPropertyHelper(&TStrings::CommaText, &TStrings::SetCommaText, "CommaText");
    // The stream members, including LoadFromStream and SaveToStream below, are bound under the
    // same flag that declares them, so the compiled and bound members agree. With streams false,
    // four members are skipped.
    if (streams) {
        r.RegisterVirtualMethod(&TStrings::LoadFromFile, "LoadFromFile");
        r.RegisterVirtualMethod(&TStrings::SaveToFile, "SaveToFile");
    }
    r.RegisterPropertyHelper(&TStrings::Get, &TStrings::Put, "Strings");
    r.RegisterPropertyHelper(&TStrings::GetObject, &TStrings::PutObject, "Objects");
    r.RegisterMethod(&TStrings::BeginUpdate, "BeginUpdate");
    r.RegisterMethod(&TStrings::EndUpdate, "EndUpdate");
    r.RegisterMethod(&TStrings::Equals, "Equals");
    r.RegisterVirtualMethod(&TStrings::Exchange, "Exchange");
    r.RegisterMethod(&TStrings::IndexOfName, "IndexOfName");
    if (streams) r.RegisterVirtualMethod(&TStrings::LoadFromStream, "LoadFromStream");
    r.RegisterVirtualMethod(&TStrings::Move, "Move");
    if (streams) r.RegisterVirtualMethod(&TStrings::SaveToStream, "SaveToStream");
    // SetText is bound both as this method and as the setter of Text above.
    r.RegisterVirtualMethod(&TStrings::SetText, "SetText");
    r.RegisterPropertyHelper(&TStrings::Names, nullptr, "Names");
    r.RegisterPropertyHelper(&TStrings::Values, &TStrings::SetValues, "Values");
    r.RegisterVirtualMethod(&TStrings::AddObject, "AddObject");
    // GetText's script result is a PChar: the text in the system code page.
    r.RegisterVirtualMethod([](TStrings* s) { return rtl::UnicodeToAnsi(s->GetText().view()); }, "GetText");
    r.RegisterMethod(&TStrings::IndexOfObject, "IndexofObject");
    r.RegisterMethod(&TStrings::InsertObject, "InsertObject");
}

void BindStringList(TPSRuntimeClassImporter& ri) {
    using rtl::TStringList;
    TPSRuntimeClass& r = ri.Add(TStringList::StaticClass());
    r.RegisterConstructor(&CreateByClass, "Create");
    r.RegisterVirtualMethod(&TStringList::Find, "Find");
    r.RegisterVirtualMethod(&TStringList::Sort, "Sort");
    // TDuplicates is a one-byte enumeration on both sides.
    r.RegisterPropertyHelper([](TStringList* s) { return static_cast<std::uint8_t>(s->Duplicates()); },
                             [](TStringList* s, std::uint8_t value) {
                                 s->SetDuplicates(static_cast<rtl::TDuplicates>(value));
                             },
                             "Duplicates");
    r.RegisterPropertyHelper([](TStringList* s) { return s->Sorted(); }, &TStringList::SetSorted, "Sorted");
    // The platform fires a script procedure stored in OnChange or OnChanging through
    // rtl::CallNotifyEvent. It runs only once RegisterScriptNotifyEvents has installed
    // CallScriptNotifyEvent, which ExecImport1 does before binding.
    r.RegisterEventPropertyHelper([](TStringList* s) { return s->OnChange(); },
                                  [](TStringList* s, rtl::TMethod event) { s->SetOnChange(event); }, "OnChange");
    r.RegisterEventPropertyHelper([](TStringList* s) { return s->OnChanging(); },
                                  [](TStringList* s, rtl::TMethod event) { s->SetOnChanging(event); },
                                  "OnChanging");
}

// ---- TBits ----

void BindBits(TPSRuntimeClassImporter& ri) {
    using rtl::TBits;
    TPSRuntimeClass& r = ri.Add(TBits::StaticClass());
    r.RegisterMethod([](TBits* b) { return b->OpenBit(); }, "OpenBit");
    r.RegisterPropertyHelper(&TBits::Bits, &TBits::SetBits, "Bits");
    r.RegisterPropertyHelper([](TBits* b) { return b->Size(); }, &TBits::SetSize, "Size");
}

// ---- TParser ----

rtl::TObject* NewParser(rtl::TClass, rtl::TStream* stream) { return new rtl::TParser(stream); }

void BindParser(TPSRuntimeClassImporter& ri) {
    using rtl::TParser;
    TPSRuntimeClass& r = ri.Add(TParser::StaticClass());
    // NewParser ignores the class argument, so Create always yields a plain TParser reading from
    // the given stream, even when called on a descendant.
    r.RegisterConstructor(&NewParser, "Create");
    r.RegisterMethod(&TParser::CheckToken, "CheckToken");
    r.RegisterMethod(&TParser::CheckTokenSymbol, "CheckTokenSymbol");
    r.RegisterMethod(&TParser::Error, "Error");
    r.RegisterMethod(&TParser::ErrorStr, "ErrorStr");
    r.RegisterMethod(&TParser::HexToBinary, "HexToBinary");
    r.RegisterMethod(&TParser::NextToken, "NextToken");
    // SourcePos, like TokenInt below, is narrowed to the script's 32-bit integer before it is
    // returned.
    r.RegisterMethod([](TParser* p) { return static_cast<std::int32_t>(p->SourcePos()); }, "SourcePos");
    r.RegisterMethod(&TParser::TokenComponentIdent, "TokenComponentIdent");
    r.RegisterMethod(&TParser::TokenFloat, "TokenFloat");
    r.RegisterMethod([](TParser* p) { return static_cast<std::int32_t>(p->TokenInt()); }, "TokenInt");
    r.RegisterMethod(&TParser::TokenString, "TokenString");
    r.RegisterMethod(&TParser::TokenSymbolIs, "TokenSymbolIs");
    r.RegisterPropertyHelper([](TParser* p) { return p->SourceLine(); }, nullptr, "SourceLine");
    r.RegisterPropertyHelper([](TParser* p) { return p->Token(); }, nullptr, "Token");
}

// ---- TCollectionItem, TCollection, TOwnedCollection ----

void BindCollectionItem(TPSRuntimeClassImporter& ri) {
    using rtl::TCollectionItem;
    TPSRuntimeClass& r = ri.Add(TCollectionItem::StaticClass());
    r.RegisterVirtualConstructor("Create");
    r.RegisterPropertyHelper([](TCollectionItem* item) { return item->Collection(); },
                             &TCollectionItem::SetCollection, "Collection");
    // Id is read-only, while Index and DisplayName can be written back through their setters.
    r.RegisterPropertyHelper([](TCollectionItem* item) { return item->ID(); }, nullptr, "Id");
    r.RegisterPropertyHelper(&TCollectionItem::Index, &TCollectionItem::SetIndex, "Index");
    r.RegisterPropertyHelper(&TCollectionItem::DisplayName, &TCollectionItem::SetDisplayName, "DisplayName");
}

void BindCollection(TPSRuntimeClassImporter& ri) {
    using rtl::TCollection;
    TPSRuntimeClass& r = ri.Add(TCollection::StaticClass());
    // Owner is bound here as a method, whereas TComponent's Owner is a read-only property.
    r.RegisterMethod(&TCollection::Owner, "Owner");
    r.RegisterMethod(&TCollection::Add, "Add");
    r.RegisterVirtualMethod(&TCollection::BeginUpdate, "BeginUpdate");
    r.RegisterMethod(&TCollection::Clear, "Clear");
    r.RegisterMethod(&TCollection::Delete, "Delete");
    r.RegisterVirtualMethod(&TCollection::EndUpdate, "EndUpdate");
    r.RegisterMethod(&TCollection::FindItemID, "FindItemId");
    r.RegisterMethod(&TCollection::Insert, "Insert");
    r.RegisterPropertyHelper([](TCollection* c) { return c->Count(); }, nullptr, "Count");
    r.RegisterPropertyHelper(&TCollection::Items, &TCollection::SetItems, "Items");
    // Not declared to the compiler: a collection of plain TCollectionItem items.
    r.RegisterConstructor(&CreateByClass, "Create");

    // TOwnedCollection registers only Create, again through CreateByClass, so its instance comes
    // from its own metadata.
    ri.Add(rtl::TOwnedCollection::StaticClass()).RegisterConstructor(&CreateByClass, "Create");
}

// Runs script procedures that platform objects fire as notify events.
bool CallScriptNotifyEvent(const rtl::TMethod& event, rtl::TObject* sender) {
    // ScriptMethodRecordOf yields nothing for an event that is not a script procedure. False then
    // reports that the event was not handled here and leaves it to the platform.
    if (!ScriptMethodRecordOf(event)) return false;
    // The sender goes by value: the handler's Sender parameter is a value parameter.
    binder::CallScriptMethod<void>(event, static_cast<rtl::TObject*>(sender));
    // True tells the platform that the script handler has run.
    return true;
}

}  // namespace

void RegisterScriptNotifyEvents() { rtl::RegisterNotifyEventCaller(&CallScriptNotifyEvent); }

// Each class is added after its ancestor: TObject, then TPersistent, then TComponent.
void BindClassesBasic(TPSRuntimeClassImporter& ri) {
    BindObject(ri);
    BindPersistent(ri);
    BindComponent(ri);
}

// The order is fixed. TStream comes before TStrings, whose LoadFromStream and SaveToStream take a
// stream, the stream descendants come after TStream, and TCollectionItem comes before TCollection.
// With streams false, TStream, its descendants and the four stream members of TStrings are never
// bound, matching DeclareClassesPart(comp, false).
void BindClassesPart(TPSRuntimeClassImporter& ri, bool streams) {
    if (streams) BindStream(ri);
    BindStrings(ri, streams);
    BindStringList(ri);
    BindBits(ri);
    if (streams) BindStreamDescendants(ri);
    BindParser(ri);
    BindCollectionItem(ri);
    BindCollection(ri);
}

}  // namespace ps
