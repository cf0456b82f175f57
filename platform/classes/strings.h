// The string lists: TStrings, the abstract list of text lines each with an attached object,
// and TStringList, the list that stores them (optionally sorted, with duplicate handling and
// change events). Lines count from 0; an index outside the list raises EListError
// "List index out of bounds (%d)".
//
// Text forms of a list (see delimited_text.h for the exact rules):
//   Text           every line followed by CR LF; writing splits at CR LF, LF or CR.
//   DelimitedText  the lines joined by Delimiter, a line quoted with QuoteChar when it holds a
//                  blank (code 0 to 32), the quote or the delimiter; writing splits at the
//                  delimiter and, unless StrictDelimiter is set, at blanks too.
//   CommaText      DelimitedText with "," and '"' whatever Delimiter and QuoteChar are.
// Name=value lines: Names, Values, ValueFromIndex, IndexOfName (the separator is
// NameValueSeparator, "=" by default; names compare like IndexOf does).
//
// Files and streams keep the text's encoding: a list loaded from a file with a byte-order mark
// (or in a legacy code page) is saved the same way (platform/text_file.h).
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/notify_event.h"
#include "platform/classes/persistent.h"
#include "platform/exceptions.h"
#include "platform/memory_budget.h"
#include "platform/text_file.h"
#include "platform/unicode_string.h"

namespace rtl {

class TStream;

// What adding a line that is already there does to a sorted list.
enum TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };

// A call of a member that the object's class leaves abstract: "Abstract Error".
class EAbstractError : public Exception {
public:
    explicit EAbstractError(AnsiString message) : Exception(std::move(message)) {}
};

// The lines themselves are kept by descendants (TStringList): a plain TStrings, which scripts
// can create, has no storage, and its storage members raise EAbstractError.
class TStrings : public TPersistent {
    RTL_CLASS(TStrings, TPersistent)

public:
    TStrings() = default;

    // ---- The storage each list provides ----
    virtual int Count() const;
    // The line at `index`; EListError "List index out of bounds (%d)" outside the list.
    virtual UnicodeString Get(int index) const;
    // Replaces the line at `index`, keeping its object.
    virtual void Put(int index, const UnicodeString& s);
    // The object attached to a line (nullptr for a list that keeps none).
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* object);
    virtual void Clear();
    virtual void Delete(int index);
    // Inserts before line `index` (Count appends).
    virtual void Insert(int index, const UnicodeString& s);
    virtual int Capacity() const { return Count(); }
    virtual void SetCapacity(int) {}

    // ---- Adding, moving, searching ----
    // Appends a line and returns its index (a sorted list puts it in order).
    virtual int Add(const UnicodeString& s);
    virtual int AddObject(const UnicodeString& s, TObject* object);
    void Append(const UnicodeString& s) { Add(s); }
    // Appends every line of `strings` with its object (nothing for nullptr).
    virtual void AddStrings(const TStrings* strings);
    void InsertObject(int index, const UnicodeString& s, TObject* object);
    virtual void Exchange(int index1, int index2);
    // Moves line `curIndex` with its object so that it ends up at `newIndex`.
    virtual void Move(int curIndex, int newIndex);
    // The first line equal to `s` (by CompareStrings), -1 if none.
    virtual int IndexOf(const UnicodeString& s) const;
    int IndexOfName(const UnicodeString& name) const;
    int IndexOfObject(const TObject* object) const;
    // Same number of lines and every line equal, letter case significant.
    bool Equals(const TStrings* strings) const;

    // Copies lines and objects (and the text-form settings) of another string list.
    void Assign(TPersistent* source) override;

    // ---- Change notifications ----
    // Nested: changes are announced once the outermost EndUpdate is reached.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const noexcept { return updateCount_; }

    // ---- Text forms ----
    UnicodeString Text() const;
    void SetText(const UnicodeString& text);
    // The script's GetText: the same as Text.
    virtual UnicodeString GetText() const { return Text(); }
    UnicodeString CommaText() const;
    void SetCommaText(const UnicodeString& text);
    UnicodeString DelimitedText() const;
    void SetDelimitedText(const UnicodeString& text);
    char16_t Delimiter() const noexcept { return delimiter_; }
    void SetDelimiter(char16_t c) noexcept { delimiter_ = c; }
    char16_t QuoteChar() const noexcept { return quoteChar_; }
    void SetQuoteChar(char16_t c) noexcept { quoteChar_ = c; }
    bool StrictDelimiter() const noexcept { return strictDelimiter_; }
    void SetStrictDelimiter(bool on) noexcept { strictDelimiter_ = on; }

    // ---- Name=value lines ----
    char16_t NameValueSeparator() const noexcept { return nameValueSeparator_; }
    void SetNameValueSeparator(char16_t c) noexcept { nameValueSeparator_ = c; }
    // The part of line `index` before the separator (empty when it has none).
    UnicodeString Names(int index) const;
    // The part after the separator of the first line named `name` (empty when there is none).
    UnicodeString Values(const UnicodeString& name) const;
    // An empty value deletes the line named `name`; a value for a missing name adds
    // name=value; otherwise the line becomes name=value.
    void SetValues(const UnicodeString& name, const UnicodeString& value);
    // The part of line `index` after the separator (empty when it has none).
    UnicodeString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const UnicodeString& value);

    // ---- Files and streams ----
    // The encoding the lines were loaded with, used when they are saved.
    const TextFormat& Encoding() const noexcept { return encoding_; }
    void SetEncoding(const TextFormat& format) { encoding_ = format; }
    // Replaces the lines by the file's text; EFOpenError when it cannot be read.
    virtual void LoadFromFile(const UnicodeString& fileName);
    // Writes the lines, each followed by CR LF; EFCreateError when the file cannot be created.
    virtual void SaveToFile(const UnicodeString& fileName) const;
    // The same from the stream's position to its end, and to the stream at its position.
    virtual void LoadFromStream(TStream* stream);
    virtual void SaveToStream(TStream* stream) const;

protected:
    // How lines compare in IndexOf, IndexOfName and the name=value access: locale-aware,
    // letter case ignored.
    virtual int CompareStrings(const UnicodeString& a, const UnicodeString& b) const;
    // Called with true when the first BeginUpdate starts and false after the last EndUpdate.
    virtual void SetUpdateState(bool updating);
    // Raises EListError with the message, "%d" replaced by `data`.
    [[noreturn]] static void Error(const char* message, int data);
    // Raises "List index out of bounds (%d)" unless 0 <= index < count.
    static void CheckIndex(int index, int count);

private:
    void replaceLines(const std::vector<UnicodeString>& lines);
    void assignEncoded(std::string_view bytes);

    int updateCount_ = 0;
    char16_t delimiter_ = u',';
    char16_t quoteChar_ = u'"';
    char16_t nameValueSeparator_ = u'=';
    bool strictDelimiter_ = false;
    TextFormat encoding_;
};

class TStringList : public TStrings {
    RTL_CLASS(TStringList, TStrings)

public:
    // An empty, unsorted, case-insensitive list.
    TStringList() = default;
    ~TStringList() override;

    int Count() const override { return static_cast<int>(items_.size()); }
    UnicodeString Get(int index) const override;
    // EListError "Operation not allowed on sorted list" for a sorted list.
    void Put(int index, const UnicodeString& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Clear() override;
    void Delete(int index) override;
    // EListError "Operation not allowed on sorted list" for a sorted list.
    void Insert(int index, const UnicodeString& s) override;
    int Capacity() const override { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int capacity) override;

    // In a sorted list: at its place, with Duplicates deciding about a line already there
    // (dupIgnore returns the existing index, dupError raises EListError "String list does not
    // allow duplicates").
    int Add(const UnicodeString& s) override;
    int AddObject(const UnicodeString& s, TObject* object) override;
    void Exchange(int index1, int index2) override;
    // A sorted list refuses moves (they would break its order) before changing anything.
    void Move(int curIndex, int newIndex) override;
    int IndexOf(const UnicodeString& s) const override;
    // From another string list also its CaseSensitive, Duplicates and Sorted (sorting the
    // copied lines when it is sorted).
    void Assign(TPersistent* source) override;

    // Binary search of a sorted list: true when `s` is there, `index` receiving its first
    // position, otherwise the position where it would be inserted. An unsorted list is
    // searched from the start (index: the line found, or Count).
    virtual bool Find(const UnicodeString& s, int& index) const;
    // Sorts by CompareStrings (stable: equal lines keep their order).
    virtual void Sort();
    // Sorts by a comparison of two lines of this list given by index.
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    bool Sorted() const noexcept { return sorted_; }
    // Setting true sorts at once and keeps the list sorted (duplicates already there stay).
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const noexcept { return duplicates_; }
    void SetDuplicates(TDuplicates duplicates) noexcept { duplicates_ = duplicates; }
    bool CaseSensitive() const noexcept { return caseSensitive_; }
    // Changing it re-sorts a sorted list.
    void SetCaseSensitive(bool caseSensitive);
    // When set, the list frees the objects of lines it deletes and its own at the end.
    bool OwnsObjects() const noexcept { return ownsObjects_; }
    void SetOwnsObjects(bool owns) noexcept { ownsObjects_ = owns; }

    // Fired after (OnChange) and before (OnChanging) every change, outside BeginUpdate /
    // EndUpdate; with updates pending, OnChange fires once at the final EndUpdate.
    TMethod OnChange() const noexcept { return onChange_; }
    void SetOnChange(const TMethod& event) noexcept { onChange_ = event; }
    TMethod OnChanging() const noexcept { return onChanging_; }
    void SetOnChanging(const TMethod& event) noexcept { onChanging_ = event; }

protected:
    int CompareStrings(const UnicodeString& a, const UnicodeString& b) const override;
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        UnicodeString text;
        TObject* object = nullptr;
    };
    // The lines are script values: their array counts under the memory ceiling too, so a list
    // grown without end (even by empty lines, which hold no text block) stops at the ceiling.
    using ItemList = std::vector<Item, BudgetAllocator<Item>>;

    void insertItem(int index, const UnicodeString& s, TObject* object);
    void sortBy(const std::function<bool(const Item&, const Item&)>& less);
    void checkUnsorted() const;
    void releaseObject(TObject* object) noexcept;

    ItemList items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    bool ownsObjects_ = false;
    TDuplicates duplicates_ = dupIgnore;
    TMethod onChange_;
    TMethod onChanging_;
};

}  // namespace rtl
