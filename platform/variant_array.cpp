/*
 * Implements the storage behind Variant arrays and the platform functions that create, inspect,
 * index and resize them. VarArrayCreate turns low/high pairs into Bound records holding a low
 * bound and an element count, builds a VarArrayData whose elements all start at the element type's
 * zero value, and wrap places the heap object into a Variant typed varArray | element type. Every
 * element function first goes through arrayOf, which rejects non-arrays. Elements then come from
 * one flat vector through flatIndex, with the first dimension varying fastest. Because of that
 * layout, Redim can resize only the last dimension, and does so by growing or shrinking the tail
 * of the vector.
 */
#include "platform/variant_array.h"

#include <new>
#include <utility>

#include "platform/variant_errors.h"

namespace rtl {

using variant_errors::RaiseArrayCreateError;
using variant_errors::RaiseBoundsError;
using variant_errors::RaiseInvalidArgument;

namespace {

// The zero value of an element type: 0, False, an empty text, a nil interface, or Empty.
Variant zeroElement(TVarType elementType) {
    Variant element;
    // Only the type code is set; the payload stays as the default Variant leaves it.
    if (elementType != varVariant) element.VType = elementType;
    return element;
}

// The element count of all dimensions; one that no memory can hold fails as a refused block.
std::size_t countElements(const std::vector<VarArrayData::Bound>& bounds) {
    std::size_t count = 1;
    for (const VarArrayData::Bound& b : bounds) {
        const auto n = static_cast<std::size_t>(b.ElementCount);
        // Refuses any total whose bytes would pass the size_t maximum. A zero count skips the test
        // and keeps the total at 0 from then on. Counts 3 and 4 give 12.
        if (n != 0 && count > static_cast<std::size_t>(-1) / sizeof(Variant) / n) throw std::bad_alloc();
        count *= n;
    }
    return count;
}

const VarArrayData& arrayOf(const Variant& a) {
    // A Variant that is not an array, or that has a null VArray, raises EVariantInvalidArgError.
    if (!(a.VType & varArray) || !a.VArray) RaiseInvalidArgument();
    return *a.VArray;
}

// The mutable overload reuses the const checks.
VarArrayData& arrayOf(Variant& a) { return const_cast<VarArrayData&>(arrayOf(std::as_const(a))); }

const VarArrayData::Bound& boundOf(const Variant& a, int dim) {
    const VarArrayData& data = arrayOf(a);
    // Dimensions are numbered from 1, so 0 or anything above DimCount raises the bounds error.
    if (dim < 1 || dim > data.DimCount()) RaiseBoundsError();
    return data.Bounds()[static_cast<std::size_t>(dim - 1)];
}

Variant wrap(VarArrayData* data) {
    Variant a;
    a.VArray = data;
    a.VType = varArray | data->ElementType();
    return a;
}

}  // namespace

// varString and varUString are absent, so VarArrayCreate refuses arrays of those element types.
bool VarArrayData::IsValidElementType(TVarType elementType) noexcept {
    switch (elementType) {
        case varSmallInt:
        case varInteger:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate:
        case varOleStr:
        case varDispatch:
        case varError:
        case varBoolean:
        case varVariant:
        case varUnknown:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64: return true;
        default: return false;
    }
}

// elements_ reads bounds_ after the move. This works only because bounds_ is declared before
// elements_; swapping the fields would count the elements of an empty vector.
VarArrayData::VarArrayData(TVarType elementType, std::vector<Bound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)), elements_(countElements(bounds_), zeroElement(elementType)) {}

std::size_t VarArrayData::flatIndex(std::span<const std::int32_t> indices) const {
    if (indices.size() != bounds_.size()) RaiseInvalidArgument();
    std::size_t index = 0, stride = 1;
    for (std::size_t d = 0; d < bounds_.size(); ++d) {
        // The offset is taken in 64 bits so that index minus low bound cannot overflow. With
        // bounds {low 1, count 3}, {low 0, count 2} and indices (2, 1): the offsets are 1 and 1,
        // the strides 1 and 3, and the flat index is 4.
        std::int64_t offset = static_cast<std::int64_t>(indices[d]) - bounds_[d].LowBound;
        if (offset < 0 || offset >= bounds_[d].ElementCount) RaiseBoundsError();
        index += static_cast<std::size_t>(offset) * stride;
        stride *= static_cast<std::size_t>(bounds_[d].ElementCount);
    }
    return index;
}

// The returned reference points into elements_ and is invalidated by Redim.
Variant& VarArrayData::At(std::span<const std::int32_t> indices) { return elements_[flatIndex(indices)]; }
const Variant& VarArrayData::At(std::span<const std::int32_t> indices) const { return elements_[flatIndex(indices)]; }

void VarArrayData::Put(std::span<const std::int32_t> indices, const Variant& value) {
    Variant& element = At(indices);
    // The conversion runs before the assignment, so a failing VarAsType leaves the element
    // unchanged.
    element = elementType_ == varVariant ? value : VarAsType(value, elementType_);
}

std::size_t VarArrayData::sliceSize() const noexcept {
    std::size_t size = 1;
    // For a one-dimensional array the loop runs zero times and the slice size is 1.
    for (std::size_t d = 0; d + 1 < bounds_.size(); ++d) size *= static_cast<std::size_t>(bounds_[d].ElementCount);
    return size;
}

void VarArrayData::Redim(std::int32_t highBound) {
    Bound& last = bounds_.back();
    // A highBound of the low bound minus 1 gives an empty last dimension; anything lower raises
    // the bounds error. With bounds {0, 2}, {1, 3}, Redim(5) gives count 5 and resizes to 10
    // elements, zero-filling the 4 new ones.
    std::int64_t count = static_cast<std::int64_t>(highBound) - last.LowBound + 1;
    if (count < 0) RaiseBoundsError();
    // The last dimension varies slowest, so its elements are whole slices at the end.
    elements_.resize(sliceSize() * static_cast<std::size_t>(count), zeroElement(elementType_));
    last.ElementCount = static_cast<std::int32_t>(count);
}

// ---- The platform's array functions ----

Variant VarArrayCreate(std::span<const std::int32_t> bounds, TVarType elementType) {
    // Bounds come as a low and a high value per dimension, so an empty or odd-length list fails.
    if (bounds.empty() || bounds.size() % 2 != 0 || !VarArrayData::IsValidElementType(elementType))
        RaiseArrayCreateError();
    std::vector<VarArrayData::Bound> dims;
    for (std::size_t i = 0; i < bounds.size(); i += 2) {
        // For a low of 1, a high of 3 gives 3 elements, a high of 0 gives an empty dimension, and
        // a high of -1 raises.
        std::int64_t count = static_cast<std::int64_t>(bounds[i + 1]) - bounds[i] + 1;
        if (count < 0) RaiseArrayCreateError();
        dims.push_back({bounds[i], static_cast<std::int32_t>(count)});
    }
    return wrap(new VarArrayData(elementType, std::move(dims)));
}

Variant VarArrayCreate(std::initializer_list<std::int32_t> bounds, TVarType elementType) {
    return VarArrayCreate(std::span<const std::int32_t>(bounds.begin(), bounds.size()), elementType);
}

Variant VarArrayOf(std::span<const Variant> values) {
    // One dimension from 0 of varVariant type, so values are stored as given without conversion.
    auto* data = new VarArrayData(varVariant, {{0, static_cast<std::int32_t>(values.size())}});
    // Wrapped before the copies so the owning Variant already holds data if a copy throws.
    Variant a = wrap(data);
    std::span<Variant> elements = data->Elements();
    for (std::size_t i = 0; i < values.size(); ++i) elements[i] = values[i];
    return a;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
    return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

// Returns 0 instead of raising for a non-array.
int VarArrayDimCount(const Variant& a) { return (a.VType & varArray) && a.VArray ? a.VArray->DimCount() : 0; }

std::int32_t VarArrayLowBound(const Variant& a, int dim) { return boundOf(a, dim).LowBound; }

std::int32_t VarArrayHighBound(const Variant& a, int dim) {
    const VarArrayData::Bound& b = boundOf(a, dim);
    // Computed in 64 bits; low 1 with count 3 gives 3, and an empty dimension gives the low bound
    // minus 1.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(b.LowBound) + b.ElementCount - 1);
}

// Returns a copy of the element.
Variant VarArrayGet(const Variant& a, std::span<const std::int32_t> indices) { return arrayOf(a).At(indices); }
// The single-index forms suit only one-dimensional arrays; other arrays raise
// EVariantInvalidArgError for the wrong index count.
Variant VarArrayGet(const Variant& a, std::int32_t index) { return VarArrayGet(a, std::span<const std::int32_t>(&index, 1)); }

void VarArrayPut(Variant& a, const Variant& value, std::span<const std::int32_t> indices) {
    arrayOf(a).Put(indices, value);
}
void VarArrayPut(Variant& a, const Variant& value, std::int32_t index) {
    VarArrayPut(a, value, std::span<const std::int32_t>(&index, 1));
}

void VarArrayRedim(Variant& a, std::int32_t highBound) { arrayOf(a).Redim(highBound); }

}  // namespace rtl
