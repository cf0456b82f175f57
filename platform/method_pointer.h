// A method pointer: the code to call and the data it is called with (an object, or a record
// the code knows how to read). Events of host objects are method pointers.
#pragma once

namespace rtl {

struct TMethod {
    void* Code = nullptr;
    void* Data = nullptr;

    // An empty method pointer: nothing is assigned.
    bool IsEmpty() const noexcept { return Code == nullptr; }
    friend bool operator==(const TMethod& a, const TMethod& b) noexcept = default;
};

}  // namespace rtl
