// The storage behind a Variant array (VType varArray | element type): the bounds of each
// dimension and the elements, each held as a Variant of the element type (or of any type for
// varVariant arrays). A Variant owns its array and copies it whenever the Variant is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/memory_budget.h"
#include "platform/variant.h"

namespace rtl {

class VarArrayData {
public:
    struct Bound {
        std::int32_t LowBound;
        std::int32_t ElementCount;
    };

    // The element types an array may have: the numeric codes, Boolean, date, OLE string,
    // dispatch, unknown, error and Variant.
    static bool IsValidElementType(TVarType elementType) noexcept;

    // Every element starts as a zero value of the element type (empty for varVariant).
    VarArrayData(TVarType elementType, std::vector<Bound> bounds);

    TVarType ElementType() const noexcept { return elementType_; }
    int DimCount() const noexcept { return static_cast<int>(bounds_.size()); }
    const std::vector<Bound>& Bounds() const noexcept { return bounds_; }

    // The element at one index per dimension; EVariantInvalidArgError for a wrong index count,
    // EVariantBadIndexError for an index outside its bounds.
    Variant& At(std::span<const std::int32_t> indices);
    const Variant& At(std::span<const std::int32_t> indices) const;

    // All elements, the first dimension varying fastest.
    std::span<Variant> Elements() noexcept { return elements_; }
    std::span<const Variant> Elements() const noexcept { return elements_; }

    // Stores a value converted to the element type.
    void Put(std::span<const std::int32_t> indices, const Variant& value);

    // Changes the high bound of the last dimension; kept elements keep their values.
    void Redim(std::int32_t highBound);

private:
    std::size_t flatIndex(std::span<const std::int32_t> indices) const;
    std::size_t sliceSize() const noexcept;  // elements per index of the last dimension

    TVarType elementType_;
    std::vector<Bound> bounds_;
    std::vector<Variant, BudgetAllocator<Variant>> elements_;  // script values: under the memory ceiling
};

}  // namespace rtl
