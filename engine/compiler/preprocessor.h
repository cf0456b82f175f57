// The script preprocessor. It runs before the compiler: "{$...}" directives select text by
// conditional symbols and splice in include files, and the result is one flat text for the
// compiler. Line information recorded on the way maps any position of that text back to the
// file, the file-relative position, the row and the column it came from, for compiler messages
// and for debug positions.
//
// The output keeps every byte where it was in its file: directives and inactive text are
// replaced by blanks of the same length, and an included file's text is inserted just before
// the blanks of its include directive. A file without includes therefore yields an output of
// exactly its own length, with every token at its original offset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/messages.h"
#include "platform/ansi_string.h"

namespace ps {

class TPSPreProcessor;

// ---------------------------------------------------------------------------------------------
// The light scanner that splits a file into the pieces the preprocessor cares about.

enum TPSPascalPreProcessorType : std::uint8_t {
    ptEOF,     // end of the text
    ptOther,   // anything that is not a directive
    ptDefine,  // a brace comment that starts with "{$"
};

// Tokens: a string literal (to its closing quote, doubled quotes skipped, or to the end of its
// line); a comment in any of the three forms ("{...}", "(*...*)", "//..." up to its line break);
// a lone "(" or "/"; any other run of text up to the next quote, "(", "/", "{" or the end.
// An unclosed block comment runs to the end of the text. Line breaks (CR LF, lone CR, lone LF)
// are counted inside runs of text and block comments, the only tokens that can hold them.
class TPSPascalPreProcessorParser {
public:
    // Called at the start of the text and after every line break with the new line's row, its
    // column (always 1) and the byte offset of its first byte in the text.
    using TPSOnNewLine = std::function<void(TPSPascalPreProcessorParser& sender, std::uint32_t row,
                                            std::uint32_t col, std::uint32_t pos)>;

    // Stores a copy of the text, reports the first line and scans the first token.
    void SetText(const rtl::AnsiString& text);
    // Moves to the next token; at the end of the text the token is ptEOF and stays so.
    void Next();

    TPSPascalPreProcessorType TokenId() const noexcept { return FTokenId; }
    // The current token's bytes as written (a view into the parser's own copy of the text).
    std::string_view Token() const noexcept { return FToken; }
    // Row and column (1-based) and byte offset (0-based) of the current token's first byte.
    std::uint32_t Row() const noexcept { return FRow; }
    std::uint32_t Col() const noexcept { return FCol; }
    std::uint32_t Pos() const noexcept { return FPos; }
    std::uint32_t Len() const noexcept { return FLen; }

    const TPSOnNewLine& OnNewLine() const noexcept { return FOnNewLine; }
    void SetOnNewLine(TPSOnNewLine handler) { FOnNewLine = std::move(handler); }

private:
    std::string_view Text() const noexcept { return {FText, FData.size()}; }
    void CountLineBreaks(std::uint32_t from, std::uint32_t to);
    void StartLine(std::uint32_t pos);

    rtl::AnsiString FData;
    const char* FText = "";
    std::string_view FToken;
    TPSPascalPreProcessorType FTokenId = ptEOF;
    std::uint32_t FLastEnterPos = 0;  // offset just after the most recent line break
    std::uint32_t FLen = 0;
    std::uint32_t FRow = 1;
    std::uint32_t FCol = 1;
    std::uint32_t FPos = 0;
    std::uint32_t FScanRow = 1;  // row at the end of the current token
    TPSOnNewLine FOnNewLine;
};

// ---------------------------------------------------------------------------------------------
// Line information: one entry per processed file, in processing order.

// The output range taken by the text of a file included directly by an entry's file.
struct TPSIncludedRange {
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
};

// Where a position of the output came from.
struct TPSLineInfoResults {
    rtl::AnsiString Name;     // the file name
    std::uint32_t Pos = 0;    // byte offset within that file
    std::uint32_t Row = 0;    // 1-based
    std::uint32_t Col = 0;    // 1-based
};

class TPSLineInfo {
public:
    // Output range [FStartPos, FEndPos) from the file's first output byte to the end of its
    // last one, included files' text inside it.
    std::uint32_t FEndPos = 0;
    std::uint32_t FStartPos = 0;
    rtl::AnsiString FFileName;
    // Output position of every line start of the file, ascending; the first is FStartPos.
    std::vector<std::uint32_t> FLineOffsets;
    // Output ranges of the files included directly by this one, ascending.
    std::vector<TPSIncludedRange> FIncludedRanges;
    // Include depth: 0 for the file given to PreProcess.
    std::int32_t FLevel = 0;

    // True when the output position belongs to this entry's range. The main file (level 0)
    // also owns the position just past its end, where the compiler reports the end of the text.
    bool Covers(std::uint32_t pos) const noexcept;
    // File name, file-relative position, row and column of an output position of this file.
    // A position before the file's first line start has no known place: row and column 0.
    TPSLineInfoResults Locate(std::uint32_t pos) const;

private:
    // Total length of included text lying wholly inside the output range [from, to).
    std::uint32_t IncludedLengthBetween(std::uint32_t from, std::uint32_t to) const noexcept;
};

class TPSLineInfoList {
public:
    // Appends a new entry and makes it the current one.
    TPSLineInfo& Add();
    std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(FItems.size()); }
    TPSLineInfo& Items(std::uint32_t index) { return *FItems.at(index); }
    const TPSLineInfo& Items(std::uint32_t index) const { return *FItems.at(index); }
    // Index of the entry of the file being processed, -1 when none.
    std::int32_t Current() const noexcept { return FCurrent; }
    void SetCurrent(std::int32_t index) noexcept { FCurrent = index; }
    void Clear();

    // Looks an output position up. Entries are searched from the last to the first; with an
    // empty module name an entry matches when it covers the position, otherwise when its file
    // name equals the module name (a..z compared without regard to case). False when nothing
    // matches.
    bool GetLineInfo(const rtl::AnsiString& moduleName, std::uint32_t pos, TPSLineInfoResults& result) const;

private:
    // Entries are held by pointer so that a file's entry stays put while its includes add more.
    std::vector<std::unique_ptr<TPSLineInfo>> FItems;
    std::int32_t FCurrent = -1;
};

// ---------------------------------------------------------------------------------------------
// Conditional state: one entry per open IFDEF or IFNDEF.

struct TPSDefineState {
    bool FInElse = false;  // an ELSE has been seen
    bool FDoWrite = true;  // text in this branch is kept
};

class TPSDefineStates {
public:
    void Add(const TPSDefineState& state) { FItems.push_back(state); }
    void Delete() { FItems.pop_back(); }
    TPSDefineState& Top() { return FItems.back(); }
    std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(FItems.size()); }
    void Clear() noexcept { FItems.clear(); }

    // Whether text is kept now: the innermost state's choice, true outside every conditional.
    bool DoWrite() const noexcept { return FItems.empty() || FItems.back().FDoWrite; }
    // Whether text is kept around the innermost conditional.
    bool DoPrevWrite() const noexcept { return FItems.size() < 2 || FItems[FItems.size() - 2].FDoWrite; }

private:
    std::vector<TPSDefineState> FItems;
};

// ---------------------------------------------------------------------------------------------
// A set of conditional symbols, kept upper-cased (a..z only), without duplicates, in the order
// they were added.

class TPSDefineList {
public:
    void Add(std::string_view symbol);
    void Remove(std::string_view symbol);
    bool Contains(std::string_view symbol) const;
    void Clear() noexcept { FItems.clear(); }
    std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(FItems.size()); }
    const rtl::AnsiString& operator[](std::uint32_t index) const { return FItems.at(index); }
    auto begin() const noexcept { return FItems.begin(); }
    auto end() const noexcept { return FItems.end(); }

private:
    std::vector<rtl::AnsiString> FItems;
};

// ---------------------------------------------------------------------------------------------

class TPSPreProcessor {
public:
    // Supplies the text of a file included from OrginFileName. The handler may change FileName
    // (the name then used for the file's line information and as the including name of its own
    // includes) and puts the text into Output. False: the file cannot be found.
    using TPSOnNeedFile = std::function<bool(TPSPreProcessor& sender, const rtl::AnsiString& orginFileName,
                                             rtl::AnsiString& fileName, rtl::AnsiString& output)>;
    // Sees a directive before the preprocessor does; setting Continue to false marks it handled.
    // Active tells whether the text around the directive is being kept.
    using TPSOnProcessDirective =
        std::function<void(TPSPreProcessor& sender, TPSPascalPreProcessorParser& parser, bool active,
                           const rtl::AnsiString& directiveName, const rtl::AnsiString& directiveParam,
                           bool& Continue)>;

    static constexpr std::int32_t kDefaultMaxLevel = 20;

    // Creates the preprocessor with MaxLevel 20 and the default current symbols VER23,
    // CPU386, MSWINDOWS and WIN32.
    TPSPreProcessor();

    // Empties the conditional stack, Defines, the current symbols, the line information and
    // MainFile.
    void Clear();

    // Processes the file at level 0 and returns the flat text in output. The current symbols
    // are first replaced by a copy of Defines. Raises ZORPreProcessor on every failure. The
    // line information is not reset here (Clear does that), so entries of successive runs
    // accumulate and later runs are found first.
    void PreProcess(const rtl::AnsiString& fileName, rtl::AnsiString& output);

    // Moves a compiler message made on the output text to the file, position, row and column
    // it came from; a message whose position is not found is left as it is.
    void AdjustMessage(TPSPascalCompilerMessage& msg) const;

    // AdjustMessage over every message of a range; the range may hold messages or (smart)
    // pointers to them.
    template <std::ranges::input_range Messages>
    void AdjustMessages(Messages&& messages) const {
        for (auto&& msg : messages) {
            if constexpr (requires { *msg; }) {
                AdjustMessage(*msg);
            } else {
                AdjustMessage(msg);
            }
        }
    }

    // Translation of a position of the output text, for debug positions: on success the four
    // values are replaced by the file-relative position, row, column and file name.
    bool TranslateLineInfo(std::uint32_t& pos, std::uint32_t& row, std::uint32_t& col,
                           rtl::AnsiString& fileName) const;

    void* ID() const noexcept { return FID; }
    void SetID(void* id) noexcept { FID = id; }
    TPSDefineList& Defines() noexcept { return FDefines; }
    const TPSDefineList& Defines() const noexcept { return FDefines; }
    const TPSDefineList& CurrentDefines() const noexcept { return FCurrentDefines; }
    const rtl::AnsiString& MainFile() const noexcept { return FMainFile; }
    void SetMainFile(const rtl::AnsiString& text) { FMainFile = text; }
    const rtl::AnsiString& MainFileName() const noexcept { return FMainFileName; }
    void SetMainFileName(const rtl::AnsiString& name) { FMainFileName = name; }
    std::int32_t MaxLevel() const noexcept { return FMaxLevel; }
    void SetMaxLevel(std::int32_t level) noexcept { FMaxLevel = level; }
    const TPSLineInfoList& CurrentLineInfo() const noexcept { return FCurrentLineInfo; }

    const TPSOnNeedFile& OnNeedFile() const noexcept { return FOnNeedFile; }
    void SetOnNeedFile(TPSOnNeedFile handler) { FOnNeedFile = std::move(handler); }
    const TPSOnProcessDirective& OnProcessDirective() const noexcept { return FOnProcessDirective; }
    void SetOnProcessDirective(TPSOnProcessDirective handler) { FOnProcessDirective = std::move(handler); }
    const TPSOnProcessDirective& OnProcessUnknowDirective() const noexcept { return FOnProcessUnknowDirective; }
    void SetOnProcessUnknowDirective(TPSOnProcessDirective handler) {
        FOnProcessUnknowDirective = std::move(handler);
    }

private:
    struct FileState;
    struct Directive;

    void ProcessFile(const rtl::AnsiString& fileName, const rtl::AnsiString& includingFile,
                     std::int32_t level, std::string& output);
    rtl::AnsiString LoadFileText(rtl::AnsiString& fileName, const rtl::AnsiString& includingFile);
    void ProcessToken(FileState& file, std::string& output);
    void ProcessDirective(FileState& file, std::string& output);
    void ProcessBuiltInDirective(FileState& file, const Directive& directive, std::string& output);
    void IncludeFile(FileState& file, const rtl::AnsiString& fileName, std::string& output);
    void EnterConditional(bool symbolDefined);
    void SwitchToElse(const Directive& directive);
    void LeaveConditional(const Directive& directive);
    void RecordLineStarts(FileState& file);

    void* FID = nullptr;
    TPSDefineList FCurrentDefines;
    TPSDefineList FDefines;
    TPSLineInfoList FCurrentLineInfo;
    TPSOnNeedFile FOnNeedFile;
    // Length of the included text inserted so far into the output of the file being
    // processed; the output position of a byte of that file is its entry's start plus this
    // plus the byte's offset in the file.
    std::uint32_t FAddedPosition = 0;
    TPSDefineStates FDefineState;
    std::int32_t FMaxLevel = kDefaultMaxLevel;
    rtl::AnsiString FMainFileName;
    rtl::AnsiString FMainFile;
    TPSOnProcessDirective FOnProcessDirective;
    TPSOnProcessDirective FOnProcessUnknowDirective;
};

}  // namespace ps
