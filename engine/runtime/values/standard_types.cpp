/*
 * Builds one type record for each valid image type code, skipping codes whose value size is
 * computed and arrays, and sizes each with CalcSize. StandardType builds this table once, on its
 * first call, and lends out pointers that stay valid until the program ends. Procedure pointer,
 * class and interface codes get their own record classes; every other code gets a plain record.
 */
#include "engine/runtime/values/standard_types.h"

#include <array>
#include <memory>

namespace ps {

namespace {

// Codes whose entries carry data get the record class that holds it (left empty).
std::unique_ptr<TPSTypeRec> MakeRecord(std::uint8_t code) {
    switch (code) {
        case tcProcPtr: return std::make_unique<TPSTypeRec_ProcPtr>(nullptr);
        case tcClass: return std::make_unique<TPSTypeRec_Class>(nullptr);
        case tcInterface: return std::make_unique<TPSTypeRec_Interface>(nullptr);
        default: return std::make_unique<TPSTypeRec>(nullptr, code);
    }
}

std::array<std::unique_ptr<TPSTypeRec>, LastBaseType + 1> MakeStandardTypes() {
    std::array<std::unique_ptr<TPSTypeRec>, LastBaseType + 1> types;
    for (std::uint8_t code = 0; code <= LastBaseType; ++code) {
        if (!IsValidImageTypeCode(code) || IsValueSizeComputed(code) || code == tcArray) continue;
        types[code] = MakeRecord(code);
        types[code]->CalcSize();
    }
    return types;
}

}  // namespace

TPSTypeRec* StandardType(std::uint8_t code) noexcept {
    static const auto types = MakeStandardTypes();
    // Codes above LastBaseType, and codes skipped when the table was built, give nullptr.
    return code <= LastBaseType ? types[code].get() : nullptr;
}

}  // namespace ps
