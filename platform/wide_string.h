// The OLE-style 16-bit string of tcWideString values: UTF-16 code units in a heap block whose
// characters follow the 32-bit length and end with a terminating zero. It is one pointer wide
// (pointing at the first character; null for the empty string) and NOT reference counted:
// every copy, assignment included, allocates a block of its own, as the platform's wide
// strings do.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/unicode_string.h"

namespace rtl {

class WideString {
public:
    using value_type = char16_t;
    using view_type = std::u16string_view;

    static constexpr std::size_t kMaxLength = 0x7FFFFFF0u;

    WideString() noexcept = default;
    WideString(const char16_t* text);  // NOLINT(google-explicit-constructor): literals convert freely
    WideString(const char16_t* text, std::size_t length) : WideString(view_type(text, length)) {}
    WideString(view_type text);                                                    // NOLINT
    WideString(const std::u16string& text) : WideString(view_type(text)) {}       // NOLINT
    WideString(std::size_t count, char16_t fill);

    WideString(const WideString& other) : WideString(other.view()) {}
    WideString(WideString&& other) noexcept : chars_(other.chars_) { other.chars_ = nullptr; }
    WideString& operator=(const WideString& other);
    WideString& operator=(WideString&& other) noexcept;
    ~WideString() { release(); }

    std::size_t size() const noexcept;
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return chars_ == nullptr; }

    // Always a valid zero-terminated text, u"" for the empty string.
    const char16_t* c_str() const noexcept { return chars_ ? chars_ : u""; }
    const char16_t* data() const noexcept { return c_str(); }
    view_type view() const noexcept { return {c_str(), size()}; }
    operator view_type() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    std::u16string str() const { return std::u16string(view()); }

    // Zero-based access; the caller checks the index.
    char16_t operator[](std::size_t index) const noexcept { return chars_[index]; }

    // The characters for writing (nullptr for the empty string); a wide string is never shared.
    char16_t* unique() noexcept { return chars_; }
    // Changes the length, keeping the leading characters; new characters are zero.
    void resize(std::size_t newLength);
    void clear() noexcept { release(); }

    WideString& append(view_type text);
    WideString& append(char16_t c) { return append(view_type(&c, 1)); }
    WideString& operator+=(view_type text) { return append(text); }
    WideString& operator+=(const WideString& text) { return append(text.view()); }
    WideString& operator+=(char16_t c) { return append(c); }

    WideString substr(std::size_t pos, std::size_t count = view_type::npos) const;

    // The raw one-pointer representation, for value cells. `adoptRaw` takes over a block the
    // cell owned, `copyRaw` makes an independent copy of it, `detachRaw` hands this string's
    // block over without freeing it.
    void* raw() const noexcept { return chars_; }
    static WideString adoptRaw(void* raw) noexcept;
    static WideString copyRaw(const void* raw);
    void* detachRaw() noexcept;
    // The text of a raw block without taking it over.
    static view_type viewRaw(const void* raw) noexcept;

    // A WideString's block is laid out as a UnicodeString's (the word that holds a
    // UnicodeString's reference count is unused here), so that text changes kind without a
    // copy: `toUnicode` hands the block to a UnicodeString as its one holder, `fromUnicode`
    // takes over a UnicodeString's block that has no other holder (a shared one is copied).
    UnicodeString toUnicode() && noexcept;
    static WideString fromUnicode(UnicodeString&& text);

    friend bool operator==(const WideString& a, const WideString& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const WideString& a, view_type b) noexcept { return a.view() == b; }
    friend bool operator==(const WideString& a, const char16_t* b) noexcept { return a == WideString::viewOf(b); }
    friend bool operator==(const WideString& a, const std::u16string& b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const WideString& a, const WideString& b) noexcept {
        return a.view() <=> b.view();
    }

    friend WideString operator+(const WideString& a, view_type b) { return concat(a.view(), b); }
    friend WideString operator+(view_type a, const WideString& b) { return concat(a, b.view()); }
    friend WideString operator+(const WideString& a, const WideString& b) { return concat(a.view(), b.view()); }
    friend WideString operator+(const WideString& a, const char16_t* b) { return concat(a.view(), viewOf(b)); }
    friend WideString operator+(const char16_t* a, const WideString& b) { return concat(viewOf(a), b.view()); }

private:
    static view_type viewOf(const char16_t* text) noexcept { return text ? view_type(text) : view_type(); }
    static WideString concat(view_type a, view_type b);
    // Changes the length, keeping the leading characters; new characters are left for the
    // caller to write.
    void setLength(std::size_t newLength);
    void release() noexcept;

    char16_t* chars_ = nullptr;
};

static_assert(sizeof(WideString) == sizeof(void*), "a WideString is one pointer wide");

// Writes the text as UTF-8 (for diagnostics and test output).
std::ostream& operator<<(std::ostream& out, const WideString& s);

}  // namespace rtl
