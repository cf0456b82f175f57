#include "engine/compiler/preprocessor.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/common/engine_errors.h"
#include "engine/common/names.h"

namespace ps {

using rtl::AnsiString;

namespace {

constexpr const char* kDefineNotClosed = "Define not closed";
constexpr const char* kTooManyNestedIncludes = "Too many nested include files while processing '%s' from '%s'";
constexpr const char* kUnableToFindFile = "Unable to find file '%s' used from '%s'";
constexpr const char* kTooManyParameters = "Too many parameters at %d:%d";
constexpr const char* kNoIfdefForElse = "No IFDEF for ELSE at %d:%d";
constexpr const char* kElseTwice = "Can't use ELSE twice at %d:%d";
constexpr const char* kNoIfdefForEndif = "No IFDEF for ENDIF at %d:%d";
constexpr const char* kUnknownDirective = "Unknown compiler directives at %d:%d";

constexpr const char* kDefaultSymbols[] = {"VER23", "CPU386", "MSWINDOWS", "WIN32"};

// Blanks that separate a directive's name from its parameter and that are trimmed from the
// parameter's end.
constexpr std::string_view kBlanks = " \t\r\n";

template <class... Args>
[[noreturn]] void RaisePreProcessorError(const char* format, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        throw ZORPreProcessor(format);
    } else {
        const int length = std::snprintf(nullptr, 0, format, args...);
        std::string text(static_cast<std::size_t>(length), '\0');
        std::snprintf(text.data(), text.size() + 1, format, args...);
        throw ZORPreProcessor(AnsiString(text));
    }
}

std::uint32_t ToPos(std::size_t value) { return static_cast<std::uint32_t>(value); }

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Offset just past a string literal starting at `start`: past its closing quote, or at the
// end of its line or of the text when it is not closed. Two quotes in a row stand for one.
std::size_t StringLiteralEnd(std::string_view text, std::size_t start) {
    std::size_t i = start + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        if (IsLineBreak(c)) return i;
        ++i;
    }
    return i;
}

// Offset just past a block comment whose opener of `openerLength` bytes starts at `start`.
std::size_t BlockCommentEnd(std::string_view text, std::size_t start, std::size_t openerLength,
                            std::string_view closer) {
    const std::size_t found = text.find(closer, start + openerLength);
    return found == std::string_view::npos ? text.size() : found + closer.size();
}

// A "//" comment stops before its line break.
std::size_t LineCommentEnd(std::string_view text, std::size_t start) {
    const std::size_t found = text.find_first_of("\r\n", start);
    return found == std::string_view::npos ? text.size() : found;
}

// Plain text runs up to the next byte that may start another kind of token.
std::size_t OtherTextEnd(std::string_view text, std::size_t start) {
    const std::size_t found = text.find_first_of("'(/{", start);
    return found == std::string_view::npos ? text.size() : found;
}

bool NextByteIs(std::string_view text, std::size_t start, char c) {
    return start + 1 < text.size() && text[start + 1] == c;
}

// Extent and kind of the token that starts at `start` (which lies inside the text).
std::size_t ScanToken(std::string_view text, std::size_t start, TPSPascalPreProcessorType& kind) {
    kind = ptOther;
    switch (text[start]) {
        case '\'':
            return StringLiteralEnd(text, start);
        case '{':
            if (NextByteIs(text, start, '$')) kind = ptDefine;
            return BlockCommentEnd(text, start, 1, "}");
        case '(':
            return NextByteIs(text, start, '*') ? BlockCommentEnd(text, start, 2, "*)") : start + 1;
        case '/':
            return NextByteIs(text, start, '/') ? LineCommentEnd(text, start) : start + 1;
        default:
            return OtherTextEnd(text, start);
    }
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool ContainsBlank(std::string_view text) { return text.find_first_of(kBlanks) != std::string_view::npos; }

// Directives and inactive text are replaced by blanks of the same length. Line breaks inside
// them are kept: the compiler counts rows on the output itself, so keeping them keeps its rows
// for every later line equal to the file's rows, and the output stays the same length either
// way. To the compiler a line break is white space just like a blank, so nothing else changes.
void AppendBlanked(std::string& output, std::string_view text) {
    for (const char c : text) output.push_back(IsLineBreak(c) ? c : ' ');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPSPascalPreProcessorParser

void TPSPascalPreProcessorParser::SetText(const AnsiString& text) {
    FData = text;
    FText = FData.c_str();
    FPos = 0;
    FLen = 0;
    FScanRow = 1;
    FLastEnterPos = 0;
    if (FOnNewLine) FOnNewLine(*this, 1, 1, 0);
    Next();
}

void TPSPascalPreProcessorParser::Next() {
    const std::string_view text = Text();
    FPos += FLen;
    FRow = FScanRow;
    FCol = FPos - FLastEnterPos + 1;
    if (FPos >= text.size()) {
        FTokenId = ptEOF;
        FLen = 0;
        FToken = {};
        return;
    }
    const std::size_t end = ScanToken(text, FPos, FTokenId);
    FLen = ToPos(end) - FPos;
    FToken = text.substr(FPos, FLen);
    CountLineBreaks(FPos, ToPos(end));
}

void TPSPascalPreProcessorParser::CountLineBreaks(std::uint32_t from, std::uint32_t to) {
    const std::string_view text = Text();
    for (std::uint32_t i = from; i < to; ++i) {
        if (text[i] == '\r') {
            if (i + 1 < to && text[i + 1] == '\n') ++i;
            StartLine(i + 1);
        } else if (text[i] == '\n') {
            StartLine(i + 1);
        }
    }
}

void TPSPascalPreProcessorParser::StartLine(std::uint32_t pos) {
    ++FScanRow;
    FLastEnterPos = pos;
    if (FOnNewLine) FOnNewLine(*this, FScanRow, 1, pos);
}

// ---------------------------------------------------------------------------------------------
// TPSLineInfo and TPSLineInfoList

bool TPSLineInfo::Covers(std::uint32_t pos) const noexcept {
    return (pos >= FStartPos && pos < FEndPos) || (FLevel == 0 && pos == FEndPos);
}

std::uint32_t TPSLineInfo::IncludedLengthBetween(std::uint32_t from, std::uint32_t to) const noexcept {
    std::uint32_t length = 0;
    for (const TPSIncludedRange& range : FIncludedRanges) {
        if (range.Start >= from && range.Start + range.Length <= to) length += range.Length;
    }
    return length;
}

TPSLineInfoResults TPSLineInfo::Locate(std::uint32_t pos) const {
    TPSLineInfoResults result;
    result.Name = FFileName;
    // The row is the number of line starts at or before the position.
    const auto next = std::upper_bound(FLineOffsets.begin(), FLineOffsets.end(), pos);
    const auto row = static_cast<std::uint32_t>(next - FLineOffsets.begin());
    if (row == 0) return result;
    // Text of included files may stand between the file's start (or the line's start) and
    // the position; it is no part of this file, so it does not count.
    const std::uint32_t lineStart = *(next - 1);
    result.Pos = pos - FStartPos - IncludedLengthBetween(FStartPos, pos);
    result.Row = row;
    result.Col = pos - lineStart - IncludedLengthBetween(lineStart, pos) + 1;
    return result;
}

TPSLineInfo& TPSLineInfoList::Add() {
    FItems.push_back(std::make_unique<TPSLineInfo>());
    FCurrent = static_cast<std::int32_t>(FItems.size()) - 1;
    return *FItems.back();
}

void TPSLineInfoList::Clear() {
    FItems.clear();
    FCurrent = -1;
}

bool TPSLineInfoList::GetLineInfo(const AnsiString& moduleName, std::uint32_t pos,
                                  TPSLineInfoResults& result) const {
    const AnsiString module = UpperName(moduleName);
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        const TPSLineInfo& info = **it;
        const bool matches = module.empty() ? info.Covers(pos) : UpperName(info.FFileName) == module;
        if (matches) {
            result = info.Locate(pos);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TPSDefineList

void TPSDefineList::Add(std::string_view symbol) {
    AnsiString name = UpperName(symbol);
    if (std::find(FItems.begin(), FItems.end(), name) == FItems.end()) FItems.push_back(std::move(name));
}

void TPSDefineList::Remove(std::string_view symbol) {
    const auto it = std::find(FItems.begin(), FItems.end(), UpperName(symbol));
    if (it != FItems.end()) FItems.erase(it);
}

bool TPSDefineList::Contains(std::string_view symbol) const {
    return std::find(FItems.begin(), FItems.end(), UpperName(symbol)) != FItems.end();
}

// ---------------------------------------------------------------------------------------------
// TPSPreProcessor

// The state of one file while it is processed.
struct TPSPreProcessor::FileState {
    AnsiString FileName;
    std::int32_t Level = 0;
    TPSLineInfo& LineInfo;
    TPSPascalPreProcessorParser Parser;
    // Line starts (file offsets) reported while scanning the current token. They are entered
    // into the line information after the token has been processed, so that a line start
    // inside an include directive lies after the included text, as the directive's bytes do.
    std::vector<std::uint32_t> PendingLineStarts;
};

// A directive split into its upper-cased name and its parameter, at the directive's row and
// column in its file.
struct TPSPreProcessor::Directive {
    AnsiString Name;
    AnsiString Param;
    std::uint32_t Row = 0;
    std::uint32_t Col = 0;

    static Directive FromToken(const TPSPascalPreProcessorParser& parser) {
        std::string_view body = parser.Token().substr(2);  // after "{$"
        if (!body.empty() && body.back() == '}') body.remove_suffix(1);
        const std::size_t blank = body.find_first_of(kBlanks);
        Directive directive;
        directive.Name = UpperName(body.substr(0, blank));
        if (blank != std::string_view::npos) directive.Param = TrimTrailingBlanks(body.substr(blank + 1));
        directive.Row = parser.Row();
        directive.Col = parser.Col();
        return directive;
    }

    [[noreturn]] void Raise(const char* format) const {
        RaisePreProcessorError(format, static_cast<int>(Row), static_cast<int>(Col));
    }

    // DEFINE, UNDEF, IFDEF and IFNDEF take one symbol.
    void CheckSingleSymbol() const {
        if (ContainsBlank(Param)) Raise(kTooManyParameters);
    }
};

TPSPreProcessor::TPSPreProcessor() {
    for (const char* symbol : kDefaultSymbols) FCurrentDefines.Add(symbol);
}

void TPSPreProcessor::Clear() {
    FDefineState.Clear();
    FDefines.Clear();
    FCurrentDefines.Clear();
    FCurrentLineInfo.Clear();
    FMainFile.clear();
}

void TPSPreProcessor::PreProcess(const AnsiString& fileName, AnsiString& output) {
    // Each run starts from the platform symbols plus the host's Defines. Taking Defines alone
    // would lose WIN32 and the other platform symbols that every script may test for.
    FCurrentDefines.Clear();
    for (const char* symbol : kDefaultSymbols) FCurrentDefines.Add(symbol);
    for (std::size_t i = 0; i < FDefines.Count(); ++i) FCurrentDefines.Add(FDefines[i]);
    // A run that failed may have left conditionals open; they do not belong to this run.
    FDefineState.Clear();
    FAddedPosition = 0;
    std::string buffer;
    ProcessFile(fileName, AnsiString(), 0, buffer);
    if (FDefineState.Count() != 0) RaisePreProcessorError(kDefineNotClosed);
    output = AnsiString(buffer);
}

AnsiString TPSPreProcessor::LoadFileText(AnsiString& fileName, const AnsiString& includingFile) {
    if (fileName == FMainFileName) return FMainFile;
    AnsiString text;
    if (!FOnNeedFile || !FOnNeedFile(*this, includingFile, fileName, text)) {
        RaisePreProcessorError(kUnableToFindFile, fileName.c_str(), includingFile.c_str());
    }
    return text;
}

void TPSPreProcessor::ProcessFile(const AnsiString& fileName, const AnsiString& includingFile,
                                  std::int32_t level, std::string& output) {
    if (level > FMaxLevel) {
        RaisePreProcessorError(kTooManyNestedIncludes, fileName.c_str(), includingFile.c_str());
    }
    AnsiString name = fileName;
    const AnsiString text = LoadFileText(name, includingFile);

    const std::int32_t includingEntry = FCurrentLineInfo.Current();
    TPSLineInfo& lineInfo = FCurrentLineInfo.Add();
    lineInfo.FFileName = name;
    lineInfo.FStartPos = ToPos(output.size());
    lineInfo.FLevel = level;

    FileState file{name, level, lineInfo, {}, {}};
    file.Parser.SetOnNewLine([&file](TPSPascalPreProcessorParser&, std::uint32_t, std::uint32_t, std::uint32_t pos) {
        file.PendingLineStarts.push_back(pos);
    });
    file.Parser.SetText(text);
    while (file.Parser.TokenId() != ptEOF) {
        ProcessToken(file, output);
        RecordLineStarts(file);
        file.Parser.Next();
    }
    RecordLineStarts(file);  // an empty file still has its first line

    lineInfo.FEndPos = ToPos(output.size());
    FCurrentLineInfo.SetCurrent(includingEntry);
}

void TPSPreProcessor::RecordLineStarts(FileState& file) {
    for (const std::uint32_t offset : file.PendingLineStarts) {
        file.LineInfo.FLineOffsets.push_back(file.LineInfo.FStartPos + FAddedPosition + offset);
    }
    file.PendingLineStarts.clear();
}

void TPSPreProcessor::ProcessToken(FileState& file, std::string& output) {
    if (file.Parser.TokenId() == ptDefine) {
        ProcessDirective(file, output);
        AppendBlanked(output, file.Parser.Token());
    } else if (FDefineState.DoWrite()) {
        output.append(file.Parser.Token());
    } else {
        AppendBlanked(output, file.Parser.Token());
    }
}

void TPSPreProcessor::ProcessDirective(FileState& file, std::string& output) {
    const Directive directive = Directive::FromToken(file.Parser);
    bool Continue = true;
    if (FOnProcessDirective) {
        FOnProcessDirective(*this, file.Parser, FDefineState.DoWrite(), directive.Name, directive.Param, Continue);
    }
    if (Continue) ProcessBuiltInDirective(file, directive, output);
}

void TPSPreProcessor::ProcessBuiltInDirective(FileState& file, const Directive& directive, std::string& output) {
    const AnsiString& name = directive.Name;
    const bool writing = FDefineState.DoWrite();
    if (name == "I" || name == "INCLUDE") {
        if (writing) IncludeFile(file, directive.Param, output);
    } else if (name == "DEFINE") {
        directive.CheckSingleSymbol();
        if (writing) FCurrentDefines.Add(directive.Param);
    } else if (name == "UNDEF") {
        directive.CheckSingleSymbol();
        if (writing) FCurrentDefines.Remove(directive.Param);
    } else if (name == "IFDEF") {
        directive.CheckSingleSymbol();
        EnterConditional(FCurrentDefines.Contains(directive.Param));
    } else if (name == "IFNDEF") {
        directive.CheckSingleSymbol();
        EnterConditional(!FCurrentDefines.Contains(directive.Param));
    } else if (name == "ELSE") {
        SwitchToElse(directive);
    } else if (name == "ENDIF") {
        LeaveConditional(directive);
    } else {
        bool Continue = true;
        if (FOnProcessUnknowDirective) {
            FOnProcessUnknowDirective(*this, file.Parser, writing, directive.Name, directive.Param, Continue);
        }
        if (Continue) directive.Raise(kUnknownDirective);
    }
}

void TPSPreProcessor::IncludeFile(FileState& file, const AnsiString& fileName, std::string& output) {
    // The included text goes just before the directive's blanks; every later byte of this file
    // moves by its length.
    const std::uint32_t insertedAt = ToPos(output.size());
    const std::uint32_t addedBefore = FAddedPosition;
    FAddedPosition = 0;
    ProcessFile(fileName, file.FileName, file.Level + 1, output);
    const std::uint32_t insertedLength = ToPos(output.size()) - insertedAt;
    FAddedPosition = addedBefore + insertedLength;
    file.LineInfo.FIncludedRanges.push_back({insertedAt, insertedLength});
}

void TPSPreProcessor::EnterConditional(bool symbolDefined) {
    FDefineState.Add({false, FDefineState.DoWrite() && symbolDefined});
}

void TPSPreProcessor::SwitchToElse(const Directive& directive) {
    if (!directive.Param.empty()) directive.Raise(kTooManyParameters);
    if (FDefineState.Count() == 0) directive.Raise(kNoIfdefForElse);
    TPSDefineState& state = FDefineState.Top();
    if (state.FInElse) directive.Raise(kElseTwice);
    state.FInElse = true;
    // The else branch is kept only when the if branch was not and the text around the
    // conditional is kept.
    state.FDoWrite = !state.FDoWrite && FDefineState.DoPrevWrite();
}

void TPSPreProcessor::LeaveConditional(const Directive& directive) {
    if (FDefineState.Count() == 0) directive.Raise(kNoIfdefForEndif);
    FDefineState.Delete();
}

void TPSPreProcessor::AdjustMessage(TPSPascalCompilerMessage& msg) const {
    TPSLineInfoResults place;
    if (!FCurrentLineInfo.GetLineInfo(msg.ModuleName(), msg.Pos(), place)) return;
    msg.SetCustomPos(place.Pos, place.Row, place.Col);
    msg.SetModuleName(place.Name);
}

bool TPSPreProcessor::TranslateLineInfo(std::uint32_t& pos, std::uint32_t& row, std::uint32_t& col,
                                        AnsiString& fileName) const {
    TPSLineInfoResults place;
    if (!FCurrentLineInfo.GetLineInfo(AnsiString(), pos, place)) return false;
    pos = place.Pos;
    row = place.Row;
    col = place.Col;
    fileName = place.Name;
    return true;
}

}  // namespace ps
