// The storage and interface shared by the reference-counted strings (AnsiString for bytes,
// UnicodeString for UTF-16 code units). A value is one pointer wide: it points at the first
// character of a heap block that starts with a small header (reference count and length) and
// ends with a terminating zero character. The empty string holds no pointer at all, so a
// zero-filled value cell is a valid empty string. Copies share the block; the first write
// through unique(), resize() or append() gives the writer its own block when it is shared.
// Blocks come from the memory budget (platform/memory_budget.h); a block that grows takes half
// as much room again (BudgetResize), so text built piece by piece is not copied for every piece.
//
// `Self` is the concrete string class (CRTP), so that operations that produce a new string
// return that class and its hidden friend operators are found for it.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/memory_budget.h"

namespace rtl {

template <typename CharT, typename Self>
class SharedString {
public:
    using value_type = CharT;
    using view_type = std::basic_string_view<CharT>;

    // The largest length a string can have; the header stores it in 32 bits.
    static constexpr std::size_t kMaxLength = 0x7FFFFFF0u;

    SharedString() noexcept = default;
    SharedString(const CharT* text)  // NOLINT(google-explicit-constructor): literals convert freely
        : SharedString(viewOf(text)) {}
    SharedString(const CharT* text, std::size_t length) : SharedString(view_type(text, length)) {}
    SharedString(view_type text) { assign(text); }  // NOLINT(google-explicit-constructor)
    SharedString(const std::basic_string<CharT>& text)  // NOLINT(google-explicit-constructor)
        : SharedString(view_type(text)) {}
    SharedString(std::size_t count, CharT fill) {
        if (count == 0) return;
        chars_ = allocate(count);
        for (std::size_t i = 0; i < count; ++i) chars_[i] = fill;
    }

    SharedString(const SharedString& other) noexcept : chars_(other.chars_) { addRef(chars_); }
    SharedString(SharedString&& other) noexcept : chars_(other.chars_) { other.chars_ = nullptr; }
    SharedString& operator=(const SharedString& other) noexcept {
        CharT* chars = other.chars_;  // read before release: other may be this very string
        addRef(chars);
        release();
        chars_ = chars;
        return *this;
    }
    SharedString& operator=(SharedString&& other) noexcept {
        if (this != &other) {
            release();
            chars_ = other.chars_;
            other.chars_ = nullptr;
        }
        return *this;
    }
    ~SharedString() { release(); }

    std::size_t size() const noexcept { return chars_ ? header(chars_)->length : 0; }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return chars_ == nullptr; }

    // Always a valid zero-terminated text, an empty one for the empty string.
    const CharT* c_str() const noexcept { return chars_ ? chars_ : kEmpty; }
    const CharT* data() const noexcept { return c_str(); }
    view_type view() const noexcept { return {c_str(), size()}; }
    operator view_type() const noexcept { return view(); }  // NOLINT(google-explicit-constructor)
    std::basic_string<CharT> str() const { return std::basic_string<CharT>(view()); }

    // Zero-based access; the caller checks the index.
    CharT operator[](std::size_t index) const noexcept { return chars_[index]; }

    // Makes this the only holder of its characters and returns them for writing
    // (nullptr for the empty string).
    CharT* unique() {
        if (chars_ && header(chars_)->refs > 1) {
            std::size_t n = size();
            CharT* copy = allocate(n);
            copyChars(copy, chars_, n);
            release();
            chars_ = copy;
        }
        return chars_;
    }

    // Changes the length, keeping the leading characters; new characters are zero.
    void resize(std::size_t newLength) {
        std::size_t old = size();
        if (newLength == old) return;
        setLength(newLength);
        if (newLength > old) std::memset(chars_ + old, 0, (newLength - old) * sizeof(CharT));
    }
    // Changes the length like resize but leaves new characters unwritten, for a caller that
    // writes all of them next (a conversion or a copy into the string); returns the
    // characters for writing, this holder's own.
    CharT* resizeForOverwrite(std::size_t newLength) {
        setLength(newLength);
        return unique();
    }
    void clear() noexcept { release(); }

    Self& append(view_type text) {
        if (text.empty()) return self();
        std::size_t old = size();
        if (chars_ && text.data() >= chars_ && text.data() < chars_ + old) {
            // The appended text lies inside this string's own block. A block with one holder
            // grows where it can (its characters keep their offsets), so the text is copied
            // from its offset afterwards: s + s needs no second block. A shared block is left
            // alone for its other holders while this one gets a fresh copy.
            const std::size_t offset = static_cast<std::size_t>(text.data() - chars_);
            if (header(chars_)->refs == 1) {
                setLength(old + text.size());
                copyChars(chars_ + old, chars_ + offset, text.size());
                return self();
            }
            SharedString keep = *this;
            setLength(old + text.size());
            copyChars(chars_ + old, text.data(), text.size());
            return self();
        }
        setLength(old + text.size());
        copyChars(chars_ + old, text.data(), text.size());
        return self();
    }
    Self& append(CharT c) { return append(view_type(&c, 1)); }
    Self& operator+=(view_type text) { return append(text); }
    Self& operator+=(const SharedString& text) { return append(text.view()); }
    Self& operator+=(const CharT* text) { return append(viewOf(text)); }
    Self& operator+=(CharT c) { return append(c); }

    Self substr(std::size_t pos, std::size_t count = view_type::npos) const {
        view_type v = view();
        if (pos >= v.size()) return Self();
        return Self(v.substr(pos, count));
    }

    // Number of holders of the shared characters (0 for the empty string).
    std::int32_t refCount() const noexcept { return chars_ ? header(chars_)->refs : 0; }

    // The raw one-pointer representation, for value cells that store strings as a word.
    // `adoptRaw` takes over a reference that the cell owned; `shareRaw` adds one.
    void* raw() const noexcept { return chars_; }
    static Self adoptRaw(void* raw) noexcept {
        Self s;
        s.chars_ = static_cast<CharT*>(raw);
        return s;
    }
    static Self shareRaw(void* raw) noexcept {
        Self s;
        s.chars_ = static_cast<CharT*>(raw);
        addRef(s.chars_);
        return s;
    }
    // Takes over a block laid out as this string's blocks whose reference count is not set (a
    // WideString's, see WideString::toUnicode), as its one holder.
    static Self adoptUncountedRaw(void* raw) noexcept {
        Self s;
        s.chars_ = static_cast<CharT*>(raw);
        if (s.chars_) header(s.chars_)->refs = 1;
        return s;
    }
    // The text of a raw pointer without taking a reference.
    static view_type viewRaw(const void* raw) noexcept {
        const auto* chars = static_cast<const CharT*>(raw);
        return chars ? view_type(chars, header(const_cast<CharT*>(chars))->length) : view_type();
    }
    // Gives up this holder's reference without releasing it and returns the raw pointer.
    void* detachRaw() noexcept {
        void* raw = chars_;
        chars_ = nullptr;
        return raw;
    }

    friend bool operator==(const Self& a, const Self& b) noexcept {
        return a.raw() == b.raw() || a.view() == b.view();
    }
    friend bool operator==(const Self& a, view_type b) noexcept { return a.view() == b; }
    friend bool operator==(const Self& a, const CharT* b) noexcept { return a.view() == viewOf(b); }
    friend bool operator==(const Self& a, const std::basic_string<CharT>& b) noexcept { return a.view() == b; }
    // Ordinal order of the code units (bytes compare as unsigned).
    friend std::strong_ordering operator<=>(const Self& a, const Self& b) noexcept {
        return a.view() <=> b.view();
    }

    friend Self operator+(const Self& a, view_type b) { return concat(a.view(), b); }
    friend Self operator+(view_type a, const Self& b) { return concat(a, b.view()); }
    friend Self operator+(const Self& a, const Self& b) { return concat(a.view(), b.view()); }
    friend Self operator+(const Self& a, const CharT* b) { return concat(a.view(), viewOf(b)); }
    friend Self operator+(const CharT* a, const Self& b) { return concat(viewOf(a), b.view()); }

private:
    struct Header {
        std::int32_t refs;
        std::uint32_t length;
    };
    static_assert(sizeof(Header) % alignof(CharT) == 0);

    static constexpr CharT kEmpty[1] = {CharT(0)};

    static Header* header(CharT* chars) noexcept { return reinterpret_cast<Header*>(chars) - 1; }
    static std::size_t blockSize(std::size_t length) {
        // A longer string cannot be held at all: the same failure as a refused block.
        if (length > kMaxLength) throw std::bad_alloc();
        return sizeof(Header) + (length + 1) * sizeof(CharT);
    }
    static CharT* charsOf(void* block, std::size_t length) noexcept {
        auto* h = static_cast<Header*>(block);
        h->length = static_cast<std::uint32_t>(length);
        CharT* chars = reinterpret_cast<CharT*>(h + 1);
        chars[length] = CharT(0);
        return chars;
    }
    // A new block holding one reference and `length` characters (left uninitialised).
    static CharT* allocate(std::size_t length) {
        void* block = BudgetMalloc(blockSize(length));
        static_cast<Header*>(block)->refs = 1;
        return charsOf(block, length);
    }
    // Grows or shrinks a block that has a single holder (with room to spare, see BudgetResize).
    static CharT* reallocate(CharT* chars, std::size_t length) {
        return charsOf(BudgetResize(header(chars), blockSize(length)), length);
    }
    // Changes the length, keeping the leading characters; new characters are left for the
    // caller to write. The block becomes this holder's own.
    void setLength(std::size_t newLength) {
        std::size_t old = size();
        if (newLength == old) return;
        if (newLength == 0) {
            release();
            return;
        }
        if (chars_ && header(chars_)->refs == 1) {
            chars_ = reallocate(chars_, newLength);
        } else {
            CharT* fresh = allocate(newLength);
            copyChars(fresh, c_str(), old < newLength ? old : newLength);
            release();
            chars_ = fresh;
        }
    }
    static void addRef(CharT* chars) noexcept {
        if (chars) ++header(chars)->refs;
    }
    void release() noexcept {
        if (!chars_) return;
        Header* h = header(chars_);
        if (--h->refs == 0) BudgetFree(h);
        chars_ = nullptr;
    }
    static view_type viewOf(const CharT* text) noexcept { return text ? view_type(text) : view_type(); }
    // Views of empty texts may carry a null pointer, which memcpy must not see.
    static void copyChars(CharT* to, const CharT* from, std::size_t count) noexcept {
        if (count != 0) std::memcpy(to, from, count * sizeof(CharT));
    }
    void assign(view_type text) {
        if (text.empty()) return;
        chars_ = allocate(text.size());
        copyChars(chars_, text.data(), text.size());
    }
    static Self concat(view_type a, view_type b) {
        Self r;
        if (a.size() + b.size() == 0) return r;
        r.chars_ = allocate(a.size() + b.size());
        copyChars(r.chars_, a.data(), a.size());
        copyChars(r.chars_ + a.size(), b.data(), b.size());
        return r;
    }
    Self& self() noexcept { return static_cast<Self&>(*this); }

    CharT* chars_ = nullptr;
};

}  // namespace rtl
