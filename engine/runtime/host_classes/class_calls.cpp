// Calls of host class members from scripts, through the bindings of the runtime class
// registry. Errors the script can see are recorded on the executor (erNullPointerException,
// erCouldNotCallProc, erCustomError with "Cannot cast an object" or "Cannot cast an
// interface"); a handler that returns false without recording one fails the call with
// erCouldNotCallProc.
#include "engine/runtime/host_classes/class_calls.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/builtins/builtin_support.h"
#include "engine/runtime/host_classes/class_importer.h"
#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/standard_types.h"
#include "engine/runtime/values/value_layout.h"
#include "engine/runtime/values/value_readers.h"
#include "platform/codepage.h"

namespace ps {

namespace {

// A property declaration is just a 4-byte count: the index parameters plus the object.
constexpr std::size_t kCountSize = 4;

// Little-endian: byte 0 is the lowest, so bytes 02 00 00 00 give 2. Needs at least 4 bytes; the
// callers check the size first.
std::uint32_t ReadCount(std::string_view decl) {
    std::uint32_t value = 0;
    for (std::size_t i = kCountSize; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(decl[i]);
    return value;
}

// An item's value with its type, a by-reference item followed to its target.
bool ValueAt(TPSStack& stack, std::int64_t itemNo, builtins::ValueRef& out) {
    // Fails when the item cannot be resolved or resolves to no type, so callers can use out.Type
    // directly.
    return builtins::VariableOf(stack, itemNo, out) && out.Type;
}

// The object of a member call. A value that is not an object reference records
// erNullPointerException; an empty reference records `emptyError`.
bool ObjectAt(TPSExec& exec, TPSStack& stack, std::int64_t itemNo, TPSError emptyError, rtl::TObject*& object) {
    builtins::ValueRef value;
    // A non-object item always records erNullPointerException, whatever emptyError is; only a nil
    // reference uses emptyError.
    if (!ValueAt(stack, itemNo, value) || value.Type->FBaseType != tcClass) {
        exec.CMD_Err(erNullPointerException);
        return false;
    }
    object = static_cast<rtl::TObject*>(LoadRef(value.Data));
    if (!object) {
        exec.CMD_Err(emptyError);
        return false;
    }
    return true;
}

// The host class whose instance a constructor makes: the script type of that number, found
// by its export name among the registry's classes (the last registration wins).
TPSRuntimeClass* ClassToConstruct(TPSExec& exec, TPSStack& stack, const TPSRuntimeClassImporter& importer,
                                  bool& typeKnown) {
    // Tells the virtual constructor whether the number named a type at all, apart from whether a
    // registered class was found for it.
    typeKnown = false;
    builtins::ValueRef number;
    // The class type number sits at -2, just under the result item.
    if (!ValueAt(stack, -2, number) || number.Type->FBaseType != tcU32) return nullptr;
    const TPSTypeRec* type = exec.GetTypeNo(Load<std::uint32_t>(number.Data));
    if (!type) return nullptr;
    typeKnown = true;
    return importer.FindClass(type->ExportName().view());
}

bool PropertyCall(TPSExec& exec, TPSExternalProcRec& p, TPSStack& stack, const rtl::AnsiString& name) {
    const std::string_view decl = p.FDecl.view();
    if (decl.size() < kCountSize) return false;
    // Example: one index gives count 2, so the stack needs at least 3 items (index, object, and
    // the result or value).
    const std::uint32_t count = ReadCount(decl);
    // Widened before adding 1 so that a count of 0xFFFFFFFF cannot wrap to 0.
    if (stack.Count() < std::uint64_t{count} + 1) return false;
    // FExt1 holds the read accessor and FExt2 the write one; a read has its result on top, so the
    // object is at -2, while a write has the object on top.
    const bool read = p.FExt1 != nullptr;
    rtl::TObject* self = nullptr;
    if (!ObjectAt(exec, stack, read ? -2 : -1, erCouldNotCallProc, self)) return false;
    const auto* accessor = static_cast<const binder::PropertyAccessor*>(read ? p.FExt1 : p.FExt2);
    return accessor->Call(self, stack, name);
}

bool IsMethodValue(const builtins::ValueRef& value) {
    // A LongWord is also taken as holding a method value.
    return value.Type->FBaseType == tcProcPtr || value.Type->FBaseType == tcU32;
}

// ---- published properties ----

void StoreVariant(const builtins::ValueRef& target, const rtl::Variant& value) {
    // Converts through a Variant into the target's type; a failed conversion raises Type Mismatch
    // as a host exception rather than recording an error.
    if (AssignValue(target.Data, target.Type, &value, StandardType(tcVariant)) != AssignStatus::Ok) {
        RaiseTypeMismatch();
    }
}

// The case is chosen by the script variable's type, not by the property's kind. A missing getter
// returns false, which fails the call with erCouldNotCallProc. For a set, the first min(RealSize,
// 8) bytes of the 64-bit ordinal are copied: a 2-byte set takes the first 2 bytes.
bool ReadPublished(const rtl::TPropInfo& info, rtl::TObject& self, const builtins::ValueRef& target) {
    switch (target.Type->FBaseType) {
        case tcU8: case tcS8: case tcU16: case tcS16: case tcU32: case tcS32:
            if (!info.GetOrd) return false;
            StoreVariant(target, rtl::Variant(static_cast<long long>(info.GetOrd(self))));
            return true;
        case tcSet: {
            if (!info.GetOrd) return false;
            const std::int64_t bits = info.GetOrd(self);
            std::memcpy(target.Data, &bits, std::min<std::size_t>(target.Type->RealSize(), sizeof bits));
            return true;
        }
        case tcClass:
            if (!info.GetOrd) return false;
            // The ordinal of an object property holds the object's address.
            StoreRef(target.Data, reinterpret_cast<void*>(static_cast<std::intptr_t>(info.GetOrd(self))));
            return true;
        case tcSingle: case tcDouble: case tcExtended:
            if (!info.GetFloat) return false;
            StoreVariant(target, rtl::Variant(static_cast<double>(info.GetFloat(self))));
            return true;
        case tcAnsiString: case tcWideString: case tcUnicodeString:
            if (!info.GetStr) return false;
            StoreVariant(target, rtl::Variant(info.GetStr(self)));
            return true;
        default:
            return false;
    }
}

// As in ReadPublished, the value's script type picks the setter; here Char, WideChar and PChar
// values are accepted too.
bool WritePublished(const rtl::TPropInfo& info, rtl::TObject& self, const builtins::ValueRef& value) {
    switch (value.Type->FBaseType) {
        case tcU8: case tcS8: case tcU16: case tcS16: case tcU32: case tcS32: case tcChar: case tcWideChar:
            if (!info.SetOrd) return false;
            info.SetOrd(self, ReadInt64(value.Data, value.Type));
            return true;
        case tcSet: {
            if (!info.SetOrd) return false;
            std::int64_t bits = 0;
            std::memcpy(&bits, value.Data, std::min<std::size_t>(value.Type->RealSize(), sizeof bits));
            info.SetOrd(self, bits);
            return true;
        }
        case tcClass:
            if (!info.SetOrd) return false;
            info.SetOrd(self, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(LoadRef(value.Data))));
            return true;
        case tcSingle: case tcDouble: case tcExtended:
            if (!info.SetFloat) return false;
            info.SetFloat(self, ReadReal(value.Data, value.Type));
            return true;
        case tcAnsiString: case tcPChar: case tcWideString: case tcUnicodeString:
            if (!info.SetStr) return false;
            info.SetStr(self, ReadUnicodeString(value.Data, value.Type));
            return true;
        default:
            return false;
    }
}

}  // namespace

bool PropertyAcceptsCount(std::string_view decl, std::size_t indexCount) {
    // Exactly the 4 count bytes, and the count must be the indexes plus the object: a property
    // with 1 index needs count 2.
    return decl.size() == kCountSize && ReadCount(decl) == indexCount + 1;
}

bool VirtualConstructorAcceptsShape(std::string_view decl) {
    // calling convention, result byte 1, then no parameter or one by-value parameter
    return decl.size() >= 2 && decl.size() <= 3 && decl[1] == 1 && (decl.size() == 2 || decl[2] == 0);
}

bool ClassMethodCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    const std::string_view decl = p->FDecl.view();
    if (decl.size() < 2) return false;
    // decl[0] is the calling convention and decl[1] the result byte; with a result on top the
    // object is at -2. substr(1) gives the binding the shape without the convention byte.
    const bool hasResult = decl[1] != 0;
    rtl::TObject* self = nullptr;
    if (!ObjectAt(*caller, *stack, hasResult ? -2 : -1, erNullPointerException, self)) return false;
    const auto* binding = static_cast<const binder::MethodBinding*>(p->FExt1);
    return binding->Call(self, decl.substr(1), *stack);
}

bool ClassConstructorCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    const std::string_view decl = p->FDecl.view();
    // A constructor always has a result, the new object.
    if (decl.size() < 2 || decl[1] == 0) return false;
    bool typeKnown = false;
    TPSRuntimeClass* cls =
        ClassToConstruct(*caller, *stack, *static_cast<const TPSRuntimeClassImporter*>(p->FExt2), typeKnown);
    // An unregistered class records nothing, so the call fails with erCouldNotCallProc.
    if (!cls) return false;
    const auto* binding = static_cast<const binder::ConstructorBinding*>(p->FExt1);
    return binding->Call(cls->FClass, decl.substr(1), *stack);
}

// Constructs through the class's own metadata; the one parameter, when given, is the owner.
bool ClassVirtualConstructorCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    const std::string_view decl = p->FDecl.view();
    if (!VirtualConstructorAcceptsShape(decl)) return false;
    bool typeKnown = false;
    TPSRuntimeClass* cls =
        ClassToConstruct(*caller, *stack, *static_cast<const TPSRuntimeClassImporter*>(p->FExt2), typeKnown);
    // An unknown type number records erNullPointerException; a known type whose class is not
    // registered fails without a recorded error.
    if (!typeKnown) caller->CMD_Err(erNullPointerException);
    if (!cls) return false;
    rtl::TObject* owner = nullptr;
    // Size 3 means the one by-value owner parameter, found under the class number at -3.
    if (decl.size() == 3) {
        builtins::ValueRef ownerValue;
        if (!ValueAt(*stack, -3, ownerValue)) return false;
        owner = binder::ObjectOf(ownerValue.Data, ownerValue.Type);
    }
    builtins::ValueRef result;
    if (!ValueAt(*stack, -1, result)) return false;
    // Without an owner parameter, owner stays nullptr.
    rtl::TObject* object = cls->FClass->Create(owner);
    binder::StoreObject({result.Data, result.Type}, object);
    return true;
}

bool PropertyHelperCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    // The unnamed accessor gets an empty name.
    return PropertyCall(*caller, *p, *stack, rtl::AnsiString());
}

bool NamedPropertyHelperCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    // The named accessor gets this import's own FName as the property's name.
    return PropertyCall(*caller, *p, *stack, p->FName);
}

// An event property exchanges a method pointer with a procedural (or LongWord) variable.
bool EventPropertyCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    builtins::ValueRef value;
    // A read (FExt1 set) has its variable on top; a write has the value at -2, under the object.
    const std::int64_t valueItem = p->FExt1 ? -1 : -2;
    if (!ValueAt(*stack, valueItem, value)) return false;
    if (!IsMethodValue(value)) {
        caller->CMD_Err(erNullPointerException);
        return false;
    }
    return PropertyCall(*caller, *p, *stack, rtl::AnsiString());
}

bool PublishedPropertyCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    const auto& info = *static_cast<const rtl::TPropInfo*>(p->FExt1);
    // FExt1 is the property's info and a non-null FExt2 marks a read.
    const bool read = p->FExt2 != nullptr;
    // Both the object and the value item are needed.
    if (stack->Count() < 2) return false;
    rtl::TObject* self = nullptr;
    if (!ObjectAt(*caller, *stack, read ? -2 : -1, erCouldNotCallProc, self)) return false;
    builtins::ValueRef value;
    if (!ValueAt(*stack, read ? -1 : -2, value)) return false;
    // A method property is exchanged only with a procedural variable; other pairings fall to
    // ReadPublished or WritePublished, which return false for them.
    if (info.Kind == rtl::TTypeKind::tkMethod && value.Type->FBaseType == tcProcPtr) {
        if (read) {
            if (!info.GetMethod) return false;
            binder::StoreMethod({value.Data, value.Type}, info.GetMethod(*self));
        } else {
            if (!info.SetMethod) return false;
            info.SetMethod(*self, binder::MethodOf(value.Data, value.Type));
        }
        return true;
    }
    return read ? ReadPublished(info, *self, value) : WritePublished(info, *self, value);
}

// Stack: the target's type number, the value, the destination on top.
bool ClassCastCall(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    builtins::ValueRef dest, source, number;
    if (!ValueAt(*stack, -1, dest) || !ValueAt(*stack, -2, source) || !ValueAt(*stack, -3, number)) return false;
    if (number.Type->FBaseType != tcU32) return false;
    const TPSTypeRec* target = caller->GetTypeNo(Load<std::uint32_t>(number.Data));
    // The type number must name the destination's own type record, not just a compatible one.
    if (!target || target != dest.Type) return false;
    const std::uint8_t from = source.Type->FBaseType;
    const std::uint8_t to = target->FBaseType;
    if (to == tcInterface && (from == tcInterface || from == tcClass)) {
        const rtl::TGUID& iid = static_cast<const TPSTypeRec_Interface*>(target)->FGuid;
        void* found = nullptr;
        void* reference = LoadRef(source.Data);
        // A nil source fails as "Cannot cast an interface".
        const bool ok = reference && (from == tcInterface
                                          ? static_cast<rtl::IUnknown*>(reference)->QueryInterface(iid, &found) == rtl::S_OK
                                          : static_cast<rtl::TObject*>(reference)->GetInterface(iid, &found));
        if (!ok || !found) {
            caller->CMD_Err2(erCustomError, "Cannot cast an interface");
            return false;
        }
        auto* result = static_cast<rtl::IUnknown*>(found);
        binder::StoreInterface({dest.Data, dest.Type}, result);
        result->Release();  // StoreInterface took a reference of its own
        return true;
    }
    if (to == tcClass && from == tcClass) {
        const auto& importer = *static_cast<const TPSRuntimeClassImporter*>(p->FExt2);
        const TPSRuntimeClass* cls = importer.FindClass(target->ExportName().view());
        if (!cls) return false;
        auto* object = static_cast<rtl::TObject*>(LoadRef(source.Data));
        // A nil object passes and stores nil; when the registered class has no FClass, any non-nil
        // object is rejected.
        if (object && !(cls->FClass && object->InheritsFrom(cls->FClass))) {
            caller->CMD_Err2(erCustomError, "Cannot cast an object");
            return false;
        }
        StoreRef(dest.Data, object);
        return true;
    }
    return false;
}

// Clears a class or interface variable; any other item type records erNullPointerException.
bool ClassNilCall(TPSExec* caller, TPSExternalProcRec*, TPSStack*, TPSStack* stack) {
    builtins::ValueRef target;
    if (!ValueAt(*stack, -1, target)) return false;
    if (target.Type->FBaseType == tcClass) {
        StoreRef(target.Data, nullptr);
        return true;
    }
    if (target.Type->FBaseType == tcInterface) {
        binder::StoreInterface({target.Data, target.Type}, nullptr);
        return true;
    }
    caller->CMD_Err(erNullPointerException);
    return false;
}

}  // namespace ps
