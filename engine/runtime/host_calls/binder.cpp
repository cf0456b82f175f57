// The non-template parts of the binder: the call-shape check, reading values of the host-visible
// kinds (Variants, arrays, sets, plain records, array of const) and registration.
#include "engine/runtime/host_calls/binder.h"
#include "engine/runtime/host_classes/class_bindings.h"

#include <cstring>

#include "engine/common/type_classes.h"
#include "engine/runtime/builtins/builtin_support.h"
#include "engine/runtime/host_calls/script_methods.h"
#include "engine/runtime/values/assignment.h"
#include "engine/runtime/values/standard_types.h"
#include "engine/runtime/values/value_layout.h"
#include "engine/runtime/values/value_readers.h"
#include "engine/runtime/values/values.h"
#include "platform/exceptions.h"

namespace ps::binder {

// Byte 0 must be nonzero exactly when there is a result, and byte k+1 nonzero exactly when
// parameter k is by reference; any nonzero byte counts as set. For example, a function with a
// result and two parameters, the second by reference, matches only a three-byte declaration shaped
// 1, 0, 1. A wrong length fails at once.
bool ShapeMatches(std::string_view bytes, bool hasResult, std::span<const bool> byReference) noexcept {
    if (bytes.size() != byReference.size() + 1) return false;
    if ((bytes[0] != 0) != hasResult) return false;
    for (std::size_t k = 0; k < byReference.size(); ++k) {
        if ((bytes[k + 1] != 0) != byReference[k]) return false;
    }
    return true;
}

// Builds params+1 zero bytes, so every parameter is by value; for example, a result and two
// parameters give 1, 0, 0.
rtl::AnsiString PlainShape(bool hasResult, std::size_t params) {
    rtl::AnsiString shape(params + 1, '\0');
    if (hasResult) shape.unique()[0] = 1;
    return shape;
}

// FollowReference swaps data and type for those of the caller's variable when the item is by
// reference, so readers always see the value itself.
ScriptValue ParameterValue(TPSStack& stack, std::int64_t itemNo) {
    TPSVariant* item = stack.Item(itemNo);
    if (!item) throw rtl::Exception("Out Of Range");
    if (!item->FType) RaiseTypeMismatch();
    const void* data = item->Data();
    const TPSTypeRec* type = item->FType;
    FollowReference(data, type);
    return {data, type};
}

// Unlike ParameterValue, this yields a writable target; VariableOf failing means there is nothing
// to store into.
ScriptVariable VariableToWrite(TPSStack& stack, std::int64_t itemNo) {
    builtins::ValueRef target;
    if (!builtins::VariableOf(stack, itemNo, target)) RaiseTypeMismatch();
    return {target.Data, target.Type};
}

rtl::Variant ValueAsVariant(const void* p, const TPSTypeRec* aType) {
    rtl::Variant out;
    if (!ValueToVariant(p, aType, out)) RaiseTypeMismatch();
    return out;
}

// A nil dynamic array has no element block, so its count is 0 without asking DynArrayGetLength. A
// static array's elements lie in place at p, FSize of them.
ArrayElements ElementsOf(const void* p, const TPSTypeRec* aType) {
    if (aType->FBaseType == tcArray) {
        const auto* elements = static_cast<const std::uint8_t*>(LoadRef(p));
        const auto* element = static_cast<const TPSTypeRec_Array*>(aType)->FArrayType;
        const std::size_t count = elements ? static_cast<std::size_t>(DynArrayGetLength(p, aType)) : 0;
        return {elements, count, element};
    }
    if (aType->FBaseType == tcStaticArray) {
        const auto* array = static_cast<const TPSTypeRec_StaticArray*>(aType);
        return {static_cast<const std::uint8_t*>(p), array->FSize, array->FArrayType};
    }
    RaiseTypeMismatch();
}

// The length is set first and the element block is loaded only afterwards, because resizing can
// move it. ElementsOf is used here only for the element type. Element i lies at i times the
// element's RealSize; for example, three values of 4 bytes go to offsets 0, 4 and 8. An empty span
// leaves a zero-length array.
void StoreArray(const ScriptVariable& target, std::span<const rtl::Variant> values) {
    if (target.Type->FBaseType != tcArray) RaiseTypeMismatch();
    DynArraySetLength(target.Data, target.Type, static_cast<std::int64_t>(values.size()));
    const ArrayElements elements = ElementsOf(target.Data, target.Type);
    auto* first = static_cast<std::uint8_t*>(LoadRef(target.Data));
    for (std::size_t i = 0; i < values.size(); ++i) {
        void* element = first + i * elements.ElementType->RealSize();
        if (AssignValue(element, elements.ElementType, &values[i], StandardType(tcVariant)) != AssignStatus::Ok) {
            RaiseTypeMismatch();
        }
    }
}

// Each array-of-const element is a pointer value carrying its target and the target's type; an
// element type other than a pointer is rejected as a whole.
ConstArgs ConstArgs::FromValue(const void* p, const TPSTypeRec* aType) {
    const ArrayElements elements = ElementsOf(p, aType);
    if (elements.ElementType->FBaseType != tcPointer) RaiseTypeMismatch();
    ConstArgs args;
    for (std::size_t i = 0; i < elements.Count; ++i) {
        const PointerValue element = LoadPointer(elements.At(i));
        args.Add(element.Target, element.TargetType);
    }
    return args;
}

// Records point into the deques, and deque::emplace_back never moves existing elements, so
// pointers handed to earlier records stay valid as more elements are added; a vector would not
// keep them. A missing target or type gives a nil pointer record.
void ConstArgs::Add(const void* element, const TPSTypeRec* elementType) {
    if (!element || !elementType) {
        records_.push_back(rtl::VarRecPointer(nullptr));
        return;
    }
    const std::uint8_t code = elementType->FBaseType;
    // All integer codes up to 32 bits share the Integer record; Int64 needs its own stored copy.
    if (IsNarrowIntegerCode(code)) {
        records_.push_back(rtl::VarRecInteger(ReadInt(element, elementType)));
    } else if (code == tcSingle || code == tcDouble || code == tcExtended) {
        records_.push_back(rtl::VarRecExtended(floats_.emplace_back(ReadReal(element, elementType))));
    } else if (code == tcS64) {
        records_.push_back(rtl::VarRecInt64(int64s_.emplace_back(ReadInt64(element, elementType))));
    } else if (code == tcChar) {
        records_.push_back(rtl::VarRecChar(static_cast<char>(ReadUInt(element, elementType))));
    } else if (code == tcWideChar) {
        records_.push_back(rtl::VarRecWideChar(static_cast<char16_t>(ReadUInt(element, elementType))));
    } else if (code == tcAnsiString) {
        records_.push_back(rtl::VarRecAnsiString(ansiStrings_.emplace_back(ReadAnsiString(element, elementType))));
    } else if (code == tcWideString) {
        records_.push_back(rtl::VarRecWideString(wideStrings_.emplace_back(ReadWideString(element, elementType))));
    } else if (code == tcUnicodeString) {
        records_.push_back(
            rtl::VarRecUnicodeString(unicodeStrings_.emplace_back(ReadUnicodeString(element, elementType))));
    } else if (code == tcPChar) {
        // PChar is read as an AnsiString copy, and the record points at that copy's characters,
        // not at the script's memory.
        records_.push_back(rtl::VarRecPChar(ansiStrings_.emplace_back(ReadAnsiString(element, elementType)).c_str()));
    } else if (code == tcVariant) {
        records_.push_back(rtl::VarRecVariant(variants_.emplace_back(ValueAsVariant(element, elementType))));
    } else if (code == tcClass) {
        // Objects and interfaces are passed as the bare reference, with no copy and no AddRef.
        records_.push_back(rtl::VarRecObject(LoadRef(element)));
    } else if (code == tcInterface) {
        records_.push_back(rtl::VarRecInterface(LoadRef(element)));
    } else {
        RaiseTypeMismatch();
    }
}

// The set's bytes are read in place: FByteSize bytes starting at p.
std::span<const std::uint8_t> SetBytesOf(const void* p, const TPSTypeRec* aType) {
    if (aType->FBaseType != tcSet) RaiseTypeMismatch();
    return {static_cast<const std::uint8_t*>(p), static_cast<const TPSTypeRec_Set*>(aType)->FByteSize};
}

// The byte count must equal the variable's FByteSize. Copying is skipped for an empty span, whose
// data() may be null.
void StoreSetBytes(const ScriptVariable& target, std::span<const std::uint8_t> bytes) {
    if (SetBytesOf(target.Data, target.Type).size() != bytes.size()) RaiseTypeMismatch();
    if (!bytes.empty()) std::memcpy(target.Data, bytes.data(), bytes.size());
}

namespace {

// Nested records are checked field by field, recursively. Any other field whose kind needs
// finalization disqualifies the record. A record without fields passes.
bool FieldsOwnNothing(const TPSTypeRec_Record& record) {
    for (const TPSTypeRec* field : record.FFieldTypes) {
        if (field->FBaseType == tcRecord) {
            if (!FieldsOwnNothing(*static_cast<const TPSTypeRec_Record*>(field))) return false;
        } else if (ValueNeedsFinalization(field->FBaseType)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The type, the exact size and the ownership checks must all pass; p is returned unchanged for the
// caller to memcpy.
const void* PlainRecordBytes(const void* p, const TPSTypeRec* aType, std::size_t size) {
    if (aType->FBaseType != tcRecord || aType->RealSize() != size ||
        !FieldsOwnNothing(*static_cast<const TPSTypeRec_Record*>(aType))) {
        RaiseTypeMismatch();
    }
    return p;
}

// The Variant is converted to the variable's own type by the assignment rules; a failed conversion
// raises "Type Mismatch".
void WriteVariantItem(TPSStack& stack, std::int64_t itemNo, const rtl::Variant& value) {
    builtins::ValueRef target;
    if (!builtins::VariableOf(stack, itemNo, target)) RaiseTypeMismatch();
    if (AssignValue(target.Data, target.Type, &value, StandardType(tcVariant)) != AssignStatus::Ok) {
        RaiseTypeMismatch();
    }
}

rtl::TObject* ObjectOf(const void* p, const TPSTypeRec* aType) {
    if (aType->FBaseType != tcClass) RaiseTypeMismatch();
    return static_cast<rtl::TObject*>(LoadRef(p));
}

// Objects are not reference counted here: the pointer is stored as is.
void StoreObject(const ScriptVariable& target, rtl::TObject* object) {
    if (target.Type->FBaseType != tcClass) RaiseTypeMismatch();
    StoreRef(target.Data, object);
}

rtl::IUnknown* InterfaceOf(const void* p, const TPSTypeRec* aType) {
    if (aType->FBaseType != tcInterface) RaiseTypeMismatch();
    return static_cast<rtl::IUnknown*>(LoadRef(p));
}

// AddRef comes before Release. Storing the reference the variable already holds therefore never
// drops its count to zero in between.
void StoreInterface(const ScriptVariable& target, rtl::IUnknown* reference) {
    if (target.Type->FBaseType != tcInterface) RaiseTypeMismatch();
    if (reference) reference->AddRef();
    auto* old = static_cast<rtl::IUnknown*>(LoadRef(target.Data));
    StoreRef(target.Data, reference);
    if (old) old->Release();
}

// A nonzero ProcNo marks a script procedure, which the owning executor turns into a method
// pointer. With ProcNo 0 the code and data are the host method itself; both null means nil.
rtl::TMethod MethodOf(const void* p, const TPSTypeRec* aType) {
    if (aType->FBaseType != tcProcPtr) RaiseTypeMismatch();
    const ProcPtrValue value = LoadProcPtr(p);
    if (value.ProcNo != 0) return aType->Owner()->GetProcAsMethod(value.ProcNo);
    return {value.Code, value.Data};
}

// This reverses MethodOf. Only a script method record from the same executor that owns the
// target's type goes back to a procedure number. Anything else is kept as a host pointer with
// ProcNo 0.
void StoreMethod(const ScriptVariable& target, const rtl::TMethod& method) {
    if (target.Type->FBaseType != tcProcPtr) RaiseTypeMismatch();
    const ScriptMethodRecord* script = ScriptMethodRecordOf(method);
    if (script && script->Exec == target.Type->Owner()) {
        StoreProcPtr(target.Data, ProcPtrValue{script->ProcNo, nullptr, nullptr});
    } else {
        StoreProcPtr(target.Data, ProcPtrValue{0, method.Code, method.Data});
    }
}

namespace {

// Installed as FreeProc by RegisterBinding. The binding is deleted through its virtual destructor,
// and Ext1 is cleared so nothing points at freed memory.
void FreeBinding(TPSExec*, TProcRec* p) {
    delete static_cast<NativeBinding*>(p->Ext1);
    p->Ext1 = nullptr;
}

void FreeMethodBinding(TPSExec*, void* p) { delete static_cast<NativeBinding*>(p); }

}  // namespace

// The executor's resource list takes ownership of the binding. The binding doubles as the method
// pointer's data part, which the code part receives.
rtl::TMethod AdoptMethodBinding(TPSExec& exec, TPSMethodCode code, NativeBinding* binding) {
    exec.AddResource(&FreeMethodBinding, binding);
    return {reinterpret_cast<void*>(code), binding};
}

// Takes ownership of binding in every case. On an invalid calling convention it is deleted and
// nothing is registered.
TProcRec* RegisterBinding(TPSExec& exec, std::string_view name, TPSProcPtr handler, NativeBinding* binding,
                          void* self, TPSCallingConvention cc) {
    if (!IsValidCallingConvention(cc)) {
        delete binding;
        return nullptr;
    }
    binding->CallingConvention = cc;
    TProcRec* rec = exec.RegisterFunctionName(name, handler, binding, self);
    // Ties the binding's lifetime to the registration record.
    rec->FreeProc = &FreeBinding;
    return rec;
}

}  // namespace ps::binder
