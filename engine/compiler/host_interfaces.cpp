// Host interfaces at compile time: registration, method tables and compatibility.
#include "engine/compiler/host_interfaces.h"

#include "engine/common/engine_errors.h"
#include "engine/compiler/compiler.h"

namespace ps {

namespace {

// Returns -1 for any non-hexadecimal character, which lets ReadHex reject it.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at text[pos]; false if any is not a digit.
bool ReadHex(std::string_view text, std::size_t pos, int digits, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        // Positions are not bounds-checked; StringToGUID checks the length of 38 before any call.
        int d = HexDigitValue(text[pos + static_cast<std::size_t>(i)]);
        if (d < 0) return false;
        // Digits accumulate most significant first: "1A" gives 0x1, then 0x1A, which is 26.
        value = value << 4 | static_cast<std::uint64_t>(d);
    }
    return true;
}

}  // namespace

bool StringToGUID(std::string_view text, TGUID& guid) {
    // {8-4-4-4-12}: 38 characters with braces and dashes at fixed places.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-') {
        return false;
    }
    std::uint64_t d1 = 0, d2 = 0, d3 = 0, v = 0;
    // The first three groups are read whole as numbers, so their byte order can be reversed below.
    if (!ReadHex(text, 1, 8, d1) || !ReadHex(text, 10, 4, d2) || !ReadHex(text, 15, 4, d3)) return false;
    TGUID result{};
    // Each group is stored least significant byte first. Example: group 00112233 gives bytes 33 22
    // 11 00, and 4455 gives 55 44.
    for (int i = 0; i < 4; ++i) result[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(d1 >> (8 * i));
    for (int i = 0; i < 2; ++i) result[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(d2 >> (8 * i));
    for (int i = 0; i < 2; ++i) result[static_cast<std::size_t>(6 + i)] = static_cast<std::uint8_t>(d3 >> (8 * i));
    // These are the text positions of the last eight byte pairs: two pairs after the dash at 19,
    // then six more after the dash at 24, each two characters apart.
    static constexpr std::size_t kByteStarts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteStarts[i], 2, v)) return false;
        // These bytes keep their text order.
        result[8 + i] = static_cast<std::uint8_t>(v);
    }
    // guid is written only after every check passes, so a failure leaves the caller's value
    // untouched.
    guid = result;
    return true;
}

AnsiString InvalidGUIDMessage(std::string_view text) {
    return AnsiString("Invalid GUID string: ") + AnsiString(text);
}

std::uint32_t TPSInterfaceMethod::AbsoluteProcOffset() {
    // The offset is computed once and cached. It stays right only while this item's position and
    // every ancestor's item count are unchanged.
    if (FOffsetCache < 0) {
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < FOwner->FItems.size(); ++i) {
            // The method finds its own slot by pointer identity; if it is not found, the base
            // offset stays 0.
            if (FOwner->FItems[i].get() == this) {
                offset = static_cast<std::uint32_t>(i);
                break;
            }
        }
        for (TPSInterface* parent = FOwner->FInheritedFrom; parent; parent = parent->FInheritedFrom) {
            // Example: with the parent holding 3 items and the grandparent 2, own index 1 gives
            // offset 1 + 3 + 2 = 6.
            offset += static_cast<std::uint32_t>(parent->FItems.size());
        }
        FOffsetCache = static_cast<std::int32_t>(offset);
    }
    return static_cast<std::uint32_t>(FOffsetCache);
}

TPSInterface::TPSInterface(TPSPascalCompiler& owner, TPSInterface* inheritedFrom, const TGUID& guid,
                           const AnsiString& name, TPSType* type)
    : FOwner(owner),
      FType(type),
      FInheritedFrom(inheritedFrom),
      FGuid(guid),
      FName(UpperName(name.view())),
      FNameHash(NameHash(FName.view())) {}

bool TPSInterface::RegisterMethod(const AnsiString& declaration, TPSCallingConvention cc) {
    return RegisterMethodEx(declaration, cc, nullptr);
}

bool TPSInterface::RegisterMethodEx(const AnsiString& declaration, TPSCallingConvention cc,
                                    TPSPascalParser* customParser) {
    auto method = std::make_unique<TPSInterfaceMethod>();
    method->FOwner = this;
    method->FCC = cc;
    auto decl = std::make_unique<TPSParametersDecl>();
    AnsiString orgName;
    bool ok;
    // With a custom parser, the declaration string is not read; the header comes from that parser.
    if (customParser) {
        // An empty class name, a null type and a null constructor flag give the plain
        // procedure-header form.
        ok = FOwner.ParseProcedureHeader(*customParser, "", nullptr, orgName, *decl, nullptr);
    } else {
        TPSPascalParser parser;
        parser.SetText(declaration);
        ok = FOwner.ParseProcedureHeader(parser, "", nullptr, orgName, *decl, nullptr);
    }
    if (ok) {
        method->FOrgName = orgName;
        method->FName = UpperName(orgName.view());
        method->FNameHash = NameHash(method->FName.view());
        method->FDecl = std::move(decl);
    }
    // The item is appended even on failure, with an empty name. Later methods keep their slot
    // numbers in AbsoluteProcOffset, and Func_Find never matches the empty item.
    FItems.push_back(std::move(method));
    return ok;
}

// Takes one table slot with no name or declaration, so it shifts later offsets but can never be
// found.
void TPSInterface::RegisterDummyMethod() {
    auto method = std::make_unique<TPSInterfaceMethod>();
    method->FOwner = this;
    FItems.push_back(std::move(method));
}

TPSInterfaceMethod* TPSInterface::Func_Find(const AnsiString& upperName) {
    std::uint32_t hash = NameHash(upperName.view());
    for (TPSInterface* intf = this; intf; intf = intf->FInheritedFrom) {
        for (auto it = intf->FItems.rbegin(); it != intf->FItems.rend(); ++it) {
            // Testing for an empty name first keeps placeholders from matching, even when
            // upperName is empty.
            if (!(*it)->FName.empty() && (*it)->FNameHash == hash && (*it)->FName == upperName) return it->get();
        }
    }
    return nullptr;
}

bool TPSInterface::IsCompatibleWith(TPSType* type) const {
    type = ResolveTypeLink(type);
    if (!type) return false;
    // Any class type is accepted here without checking which interfaces the class provides.
    if (type->BaseType == tcClass) return true;
    if (type->BaseType != tcInterface) return false;
    for (TPSInterface* intf = static_cast<TPSInterfaceType*>(type)->Intf; intf; intf = intf->FInheritedFrom) {
        if (intf == this) return true;
    }
    return false;
}

TPSInterface* TPSPascalCompiler::AddInterface(TPSInterface* inheritedFrom, const TGUID& guid,
                                              const AnsiString& name) {
    CheckInCompilation();
    TPSType* existing = FindType(name);
    // Declaring an existing interface again updates its parent and GUID in place and keeps its
    // methods. A non-interface type of the same name falls through to AddType.
    if (existing && existing->BaseType == tcInterface) {
        TPSInterface* intf = static_cast<TPSInterfaceType*>(existing)->Intf;
        intf->FInheritedFrom = inheritedFrom;
        intf->FGuid = guid;
        return intf;
    }
    auto* type = static_cast<TPSInterfaceType*>(AddType(name, tcInterface));
    FInterfaces.push_back(std::make_unique<TPSInterface>(*this, inheritedFrom, guid, name, type));
    // The type and the interface point at each other, as with classes.
    type->Intf = FInterfaces.back().get();
    return type->Intf;
}

TPSInterface* TPSPascalCompiler::FindInterface(const AnsiString& name) {
    AnsiString upper = UpperName(name.view());
    std::uint32_t hash = NameHash(upper.view());
    for (auto& intf : FInterfaces) {
        if (intf->FNameHash == hash && intf->FName == upper) return intf.get();
    }
    // Unlike FindClass, an unknown name throws instead of returning null.
    throw ZORCompilerException(("Unknown interface: " + name).str());
}

}  // namespace ps
