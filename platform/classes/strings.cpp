// TStrings: everything a string list can do through its storage primitives (Get, Put, Insert,
// Delete, objects): searching, moving, the text forms, name=value lines, files and streams.
#include "platform/classes/strings.h"

#include <string>

#include "platform/classes/delimited_text.h"
#include "platform/classes/locale_compare.h"
#include "platform/classes/streams.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {

namespace {

// Error replaces the "%d" with the index that failed the check.
constexpr const char* kListIndexError = "List index out of bounds (%d)";

// File names go to the text-file functions as UTF-8 bytes.
std::string fileNameOf(const UnicodeString& fileName) { return Utf16ToUtf8(fileName.view()); }

// Every storage member of a plain TStrings ends here, because only descendants keep lines.
[[noreturn]] void abstractError() { throw EAbstractError("Abstract Error"); }

}  // namespace

TClass TStrings::StaticClass() {
    // The class is registered under TPersistent with a factory that makes a plain TStrings, so an
    // instance created this way has no storage.
    static const TClassInfo info = TClassInfo("TStrings", TPersistent::StaticClass())
                                       .Creates([](TObject*) -> TObject* { return new TStrings(); });
    return &info;
}

// ---- Storage that only descendants have ----

int TStrings::Count() const { abstractError(); }
// None of these return; abstractError always throws.
UnicodeString TStrings::Get(int) const { abstractError(); }
void TStrings::Clear() { abstractError(); }
void TStrings::Delete(int) { abstractError(); }
void TStrings::Insert(int, const UnicodeString&) { abstractError(); }

// ---- Errors ----

void TStrings::Error(const char* message, int data) {
    // Only the first "%d" is replaced: "List index out of bounds (%d)" with 5 gives "List index
    // out of bounds (5)".
    std::string text(message);
    if (const auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(data));
    throw EListError(AnsiString(text));
}

void TStrings::CheckIndex(int index, int count) {
    // Valid indexes are 0 to count-1: with count 3, index 3 or -1 raises.
    if (index < 0 || index >= count) Error(kListIndexError, index);
}

// ---- Storage defaults ----

void TStrings::Put(int index, const UnicodeString& s) {
    // The object is read before Delete drops the line, and InsertObject puts it back. An index out
    // of range raises here, before anything changes.
    TObject* object = GetObject(index);
    BeginUpdate();
    try {
        Delete(index);
        InsertObject(index, s, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TObject* TStrings::GetObject(int index) const {
    // With no object storage, an in-range index still answers nullptr and an index out of range
    // still raises.
    CheckIndex(index, Count());
    return nullptr;
}

// The object is discarded; only the index is checked.
void TStrings::PutObject(int index, TObject*) { CheckIndex(index, Count()); }

// ---- Adding, moving, searching ----

int TStrings::Add(const UnicodeString& s) {
    // Count is read before Insert, so the value returned is the appended line's position.
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const UnicodeString& s, TObject* object) {
    const int index = Add(s);
    // The object goes to the index Add reports, which is where the line landed.
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings* strings) {
    if (!strings) return;
    BeginUpdate();
    try {
        // Count taken first: adding a list to itself copies it once.
        const int count = strings->Count();
        for (int i = 0; i < count; ++i) AddObject(strings->Get(i), strings->GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::InsertObject(int index, const UnicodeString& s, TObject* object) {
    Insert(index, s);
    // The object is attached only after the line exists at `index`.
    PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2) {
    const int count = Count();
    CheckIndex(index1, count);
    // Both indexes are checked before any change, so a bad index leaves the list untouched.
    CheckIndex(index2, count);
    const UnicodeString text1 = Get(index1);
    TObject* object1 = GetObject(index1);
    BeginUpdate();
    try {
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, text1);
        PutObject(index2, object1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
    // Moving a line onto itself fires no update.
    if (curIndex == newIndex) return;
    const int count = Count();
    CheckIndex(curIndex, count);
    CheckIndex(newIndex, count);
    const UnicodeString text = Get(curIndex);
    TObject* object = GetObject(curIndex);
    BeginUpdate();
    try {
        // After Delete, newIndex counts in the shortened list. Move(0, 2) on [a, b, c] deletes a
        // to give [b, c], then inserts at 2 to give [b, c, a].
        Delete(curIndex);
        InsertObject(newIndex, text, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(const UnicodeString& s) const {
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        // The comparison is virtual: the default ignores letter case.
        if (CompareStrings(Get(i), s) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfName(const UnicodeString& name) const {
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const UnicodeString line = Get(i);
        const auto at = line.view().find(nameValueSeparator_);
        // The name is the text before the first separator, so "a=b=c" has the name "a". A line
        // without a separator never matches, even when the whole line equals `name`.
        if (at != std::u16string_view::npos && CompareStrings(UnicodeString(line.view().substr(0, at)), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        // Objects match by pointer identity, not by content.
        if (GetObject(i) == object) return i;
    }
    return -1;
}

bool TStrings::Equals(const TStrings* strings) const {
    if (!strings) return false;
    const int count = Count();
    if (strings->Count() != count) return false;
    for (int i = 0; i < count; ++i) {
        // Lines compare exactly, not through CompareStrings, and attached objects are ignored.
        if (Get(i) != strings->Get(i)) return false;
    }
    return true;
}

void TStrings::Assign(TPersistent* source) {
    auto* strings = dynamic_cast<TStrings*>(source);
    // A source that is not a string list goes to TPersistent's Assign.
    if (!strings) {
        TPersistent::Assign(source);
        return;
    }
    // Without this return, Clear would empty the source before AddStrings copies it.
    if (strings == this) return;
    BeginUpdate();
    try {
        Clear();
        // The text-form settings are copied along with the lines.
        delimiter_ = strings->delimiter_;
        quoteChar_ = strings->quoteChar_;
        nameValueSeparator_ = strings->nameValueSeparator_;
        strictDelimiter_ = strings->strictDelimiter_;
        encoding_ = strings->encoding_;
        AddStrings(strings);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---- Change notifications ----

void TStrings::BeginUpdate() {
    // The state is announced while no update is open yet, so OnChanging fires once.
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    // An unmatched EndUpdate is ignored, so the count never goes below zero.
    if (updateCount_ == 0) return;
    // Only the outermost EndUpdate announces the end of the update.
    if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const UnicodeString& a, const UnicodeString& b) const {
    // AnsiCompareText compares by the locale and ignores letter case.
    return AnsiCompareText(a.view(), b.view());
}

// ---- Text forms ----

void TStrings::replaceLines(const std::vector<UnicodeString>& lines) {
    // The whole replacement runs in one update bracket, so listeners see a single change rather
    // than one per line.
    BeginUpdate();
    try {
        Clear();
        for (const UnicodeString& line : lines) Add(line);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

UnicodeString TStrings::Text() const {
    std::u16string text;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        // Every line, the last included, gets CR LF: ["a", "b"] gives "a\r\nb\r\n", and an empty
        // list gives an empty string.
        text += Get(i).view();
        text += kCrLf;
    }
    return UnicodeString(text);
}

// SplitLines breaks the text at CR LF, LF or CR.
void TStrings::SetText(const UnicodeString& text) { replaceLines(SplitLines(text.view())); }

static std::vector<UnicodeString> linesOf(const TStrings& strings) {
    std::vector<UnicodeString> lines;
    const int count = strings.Count();
    // The vector is reserved to Count so it does not grow while the lines are copied.
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) lines.push_back(strings.Get(i));
    return lines;
}

// Comma and double quote are used here whatever Delimiter and QuoteChar are set to.
UnicodeString TStrings::CommaText() const { return JoinDelimitedText(linesOf(*this), u',', u'"'); }

void TStrings::SetCommaText(const UnicodeString& text) {
    replaceLines(SplitDelimitedText(text.view(), u',', u'"'));
}

UnicodeString TStrings::DelimitedText() const {
    // Unlike CommaText, this uses the list's own delimiter, quote and strictness settings.
    return JoinDelimitedText(linesOf(*this), delimiter_, quoteChar_, strictDelimiter_);
}

void TStrings::SetDelimitedText(const UnicodeString& text) {
    replaceLines(SplitDelimitedText(text.view(), delimiter_, quoteChar_, strictDelimiter_));
}

// ---- Name=value lines ----

UnicodeString TStrings::Names(int index) const {
    const UnicodeString line = Get(index);
    const auto at = line.view().find(nameValueSeparator_);
    return at == std::u16string_view::npos ? UnicodeString() : UnicodeString(line.view().substr(0, at));
}

UnicodeString TStrings::ValueFromIndex(int index) const {
    const UnicodeString line = Get(index);
    const auto at = line.view().find(nameValueSeparator_);
    // at + 1 skips the separator: "a=b=c" gives "b=c", and "a=" gives an empty value.
    return at == std::u16string_view::npos ? UnicodeString() : UnicodeString(line.view().substr(at + 1));
}

UnicodeString TStrings::Values(const UnicodeString& name) const {
    const int index = IndexOfName(name);
    // Only the first line with a matching name is read.
    return index < 0 ? UnicodeString() : ValueFromIndex(index);
}

void TStrings::SetValues(const UnicodeString& name, const UnicodeString& value) {
    const int index = IndexOfName(name);
    // An empty value deletes the line; for a missing name it does nothing.
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    // The line is rebuilt from `name` as given, so a match found while ignoring case takes the
    // caller's spelling.
    UnicodeString line = name;
    line += nameValueSeparator_;
    line += value;
    if (index < 0) {
        Add(line);
    } else {
        Put(index, line);
    }
}

void TStrings::SetValueFromIndex(int index, const UnicodeString& value) {
    CheckIndex(index, Count());
    if (value.empty()) {
        Delete(index);
        return;
    }
    // A line without a separator has an empty name: setting "x" on "abc" gives "=x".
    UnicodeString line = Names(index);
    line += nameValueSeparator_;
    line += value;
    Put(index, line);
}

// ---- Files and streams ----

void TStrings::assignEncoded(std::string_view bytes) {
    TextFileContent content = DecodeTextFile(bytes);
    // The encoding is stored after the lines, so if replaceLines throws the old encoding stays.
    replaceLines(content.lines);
    encoding_ = std::move(content.format);
}

void TStrings::LoadFromFile(const UnicodeString& fileName) {
    // A file that cannot be read raises before the list changes.
    TextFileContent content = ReadTextFile(fileNameOf(fileName));
    replaceLines(content.lines);
    encoding_ = std::move(content.format);
}

void TStrings::SaveToFile(const UnicodeString& fileName) const {
    const std::vector<UnicodeString> lines = linesOf(*this);
    // Lines are saved in the encoding they were loaded with, or the one set through SetEncoding.
    WriteTextFile(fileNameOf(fileName), lines, encoding_);
}

void TStrings::LoadFromStream(TStream* stream) {
    // A null stream is ignored; otherwise the bytes from the current position to the end replace
    // the lines.
    if (stream) assignEncoded(stream->ReadToEnd());
}

void TStrings::SaveToStream(TStream* stream) const {
    if (!stream) return;
    const std::vector<UnicodeString> lines = linesOf(*this);
    const AnsiString bytes = EncodeTextFile(lines, encoding_);
    // The encoded bytes are written at the stream's current position.
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace rtl
