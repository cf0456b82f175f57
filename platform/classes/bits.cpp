// TBits: the bit set over a vector of bools.
#include "platform/classes/bits.h"

#include <algorithm>
#include <limits>
#include <new>

namespace rtl {

namespace {

[[noreturn]] void raiseBitsError() { throw EBitsError("Bits index out of range"); }

}  // namespace

TClass TBits::StaticClass() {
    static const TClassInfo info =
        TClassInfo("TBits", TObject::StaticClass()).Creates([](TObject*) -> TObject* { return new TBits(); });
    return &info;
}

void TBits::SetSize(int size) {
    if (size < 0) raiseBitsError();
    try {
        bits_.resize(static_cast<std::size_t>(size), false);
    } catch (const std::bad_alloc&) {
        raiseBitsError();
    }
}

bool TBits::Bits(int index) const {
    if (index < 0 || index >= Size()) raiseBitsError();
    return bits_[static_cast<std::size_t>(index)];
}

void TBits::SetBits(int index, bool value) {
    // The largest index would need a size beyond the int range.
    if (index < 0 || index == std::numeric_limits<int>::max()) raiseBitsError();
    if (index >= Size()) SetSize(index + 1);
    bits_[static_cast<std::size_t>(index)] = value;
}

int TBits::OpenBit() const noexcept {
    const auto at = std::find(bits_.begin(), bits_.end(), false);
    return static_cast<int>(at - bits_.begin());
}

}  // namespace rtl
