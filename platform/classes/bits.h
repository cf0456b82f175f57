// TBits: a resizable set of bits counted from 0. Reading a bit at or beyond Size, or any
// negative index, raises EBitsError "Bits index out of range"; writing beyond Size grows the
// set to that index + 1 (the new bits false).
#pragma once

#include <vector>

#include "platform/exceptions.h"
#include "platform/object.h"

namespace rtl {

class EBitsError : public Exception {
public:
    explicit EBitsError(AnsiString message) : Exception(std::move(message)) {}
};

class TBits : public TObject {
    RTL_CLASS(TBits, TObject)

public:
    TBits() = default;

    int Size() const noexcept { return static_cast<int>(bits_.size()); }
    // New bits are false; a negative size raises EBitsError.
    void SetSize(int size);
    bool Bits(int index) const;
    void SetBits(int index, bool value);
    // The index of the first false bit, Size when every bit is set.
    int OpenBit() const noexcept;

private:
    std::vector<bool> bits_;
};

}  // namespace rtl
