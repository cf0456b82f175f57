#include "platform/wide_string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/memory_budget.h"

namespace rtl {

namespace {

// The block: a 32-bit word of its own, a 32-bit length, the characters, a terminating zero.
// A UnicodeString block has the same layout, its reference count in that first word, so that
// a block changes kind without its characters being copied (see toUnicode).
using LengthPrefix = std::uint32_t;
struct BlockHeader {
    std::uint32_t spare;  // a UnicodeString's reference count
    LengthPrefix length;
};
static_assert(sizeof(BlockHeader) % alignof(char16_t) == 0);

BlockHeader* headerOf(char16_t* chars) noexcept { return reinterpret_cast<BlockHeader*>(chars) - 1; }
const LengthPrefix* prefixOf(const char16_t* chars) noexcept {
    return reinterpret_cast<const LengthPrefix*>(chars) - 1;
}

std::size_t blockSize(std::size_t length) {
    // A longer string cannot be held at all: the same failure as a refused block.
    if (length > WideString::kMaxLength) throw std::bad_alloc();
    return sizeof(BlockHeader) + (length + 1) * sizeof(char16_t);
}

char16_t* charsOf(void* block, std::size_t length) noexcept {
    auto* header = static_cast<BlockHeader*>(block);
    header->length = static_cast<LengthPrefix>(length);
    auto* chars = reinterpret_cast<char16_t*>(header + 1);
    chars[length] = u'\0';
    return chars;
}

// A block of `length` characters holding a copy of `text` (which may be shorter).
char16_t* allocateCopy(std::u16string_view text, std::size_t length) {
    void* block = BudgetMalloc(blockSize(length));
    char16_t* chars = charsOf(block, length);
    if (!text.empty()) std::memcpy(chars, text.data(), text.size() * sizeof(char16_t));
    return chars;
}

}  // namespace

WideString::WideString(const char16_t* text) : WideString(viewOf(text)) {}

WideString::WideString(view_type text) {
    if (!text.empty()) chars_ = allocateCopy(text, text.size());
}

WideString::WideString(std::size_t count, char16_t fill) {
    if (count == 0) return;
    chars_ = allocateCopy({}, count);
    for (std::size_t i = 0; i < count; ++i) chars_[i] = fill;
}

WideString& WideString::operator=(const WideString& other) {
    if (this != &other) {
        WideString copy(other);
        std::swap(chars_, copy.chars_);
    }
    return *this;
}

WideString& WideString::operator=(WideString&& other) noexcept {
    if (this != &other) {
        release();
        chars_ = other.chars_;
        other.chars_ = nullptr;
    }
    return *this;
}

std::size_t WideString::size() const noexcept { return chars_ ? *prefixOf(chars_) : 0; }

WideString::view_type WideString::viewRaw(const void* raw) noexcept {
    const auto* chars = static_cast<const char16_t*>(raw);
    return chars ? view_type(chars, *prefixOf(chars)) : view_type();
}

void WideString::release() noexcept {
    if (!chars_) return;
    BudgetFree(headerOf(chars_));
    chars_ = nullptr;
}

void WideString::setLength(std::size_t newLength) {
    std::size_t old = size();
    if (newLength == old) return;
    if (newLength == 0) {
        release();
        return;
    }
    // Text built piece by piece gets room to grow into (BudgetResize).
    void* block = BudgetResize(chars_ ? headerOf(chars_) : nullptr, blockSize(newLength));
    chars_ = charsOf(block, newLength);
}

void WideString::resize(std::size_t newLength) {
    std::size_t old = size();
    setLength(newLength);
    if (newLength > old) std::memset(chars_ + old, 0, (newLength - old) * sizeof(char16_t));
}

WideString& WideString::append(view_type text) {
    if (text.empty()) return *this;
    std::size_t old = size();
    if (chars_ && text.data() >= chars_ && text.data() < chars_ + old) {
        // Appending a piece of this string: resize may move the block, so copy the piece first.
        WideString piece(text);
        return append(piece.view());
    }
    setLength(old + text.size());
    std::memcpy(chars_ + old, text.data(), text.size() * sizeof(char16_t));
    return *this;
}

WideString WideString::substr(std::size_t pos, std::size_t count) const {
    view_type v = view();
    if (pos >= v.size()) return {};
    return WideString(v.substr(pos, count));
}

WideString WideString::adoptRaw(void* raw) noexcept {
    WideString s;
    s.chars_ = static_cast<char16_t*>(raw);
    return s;
}

WideString WideString::copyRaw(const void* raw) {
    if (!raw) return {};
    const auto* chars = static_cast<const char16_t*>(raw);
    return WideString(view_type(chars, *prefixOf(chars)));
}

void* WideString::detachRaw() noexcept {
    void* raw = chars_;
    chars_ = nullptr;
    return raw;
}

UnicodeString WideString::toUnicode() && noexcept {
    return UnicodeString::adoptUncountedRaw(detachRaw());
}

WideString WideString::fromUnicode(UnicodeString&& text) {
    if (text.refCount() != 1) return WideString(text.view());
    WideString s;
    s.chars_ = static_cast<char16_t*>(text.detachRaw());
    return s;
}

WideString WideString::concat(view_type a, view_type b) {
    WideString r;
    if (a.size() + b.size() == 0) return r;
    r.chars_ = allocateCopy(a, a.size() + b.size());
    if (!b.empty()) std::memcpy(r.chars_ + a.size(), b.data(), b.size() * sizeof(char16_t));
    return r;
}

std::ostream& operator<<(std::ostream& out, const WideString& s) { return out << Utf16ToUtf8(s.view()); }

}  // namespace rtl

