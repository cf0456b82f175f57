// Releases the constant temporaries an instruction pushed, when the instruction ends - also
// when it fails or a host exception leaves it.
#pragma once

#include <cstdint>

#include "engine/runtime/values/stack.h"

namespace ps {

class TempScope {
public:
    explicit TempScope(TPSStack& temps) noexcept : temps_(temps), count_(temps.Count()) {}
    ~TempScope() { release(); }
    TempScope(const TempScope&) = delete;
    TempScope& operator=(const TempScope&) = delete;

    void release() noexcept {
        if (temps_.Count() > count_) temps_.PopTo(count_);
    }

private:
    TPSStack& temps_;
    std::uint32_t count_;
};

}  // namespace ps
