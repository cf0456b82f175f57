/*
 * Wraps the editor's own search engine. Each Find sets the search flags and a target range, runs
 * the search inside that target, and returns the matched target. ReplaceFound then replaces the
 * current target, so it relies on a Find that matched just before it with no other target change
 * in between.
 */
#include "ide/dialogs/editor_search.h"

#include "ide/code_editor.h"

namespace tav::ide {

namespace {

int SearchFlags(SearchOptions options) {
    int flags = 0;
    if (options.caseSensitive) flags |= QsciScintillaBase::SCFIND_MATCHCASE;
    if (options.wholeWords) flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
    // The C++11 dialect flag only takes effect together with SCFIND_REGEXP.
    if (options.regularExpression) flags |= QsciScintillaBase::SCFIND_REGEXP | QsciScintillaBase::SCFIND_CXX11REGEX;
    return flags;
}

}  // namespace

EditorSearch::EditorSearch(CodeEditor& editor, const QString& pattern, SearchOptions options)
    : editor_(editor), pattern_(pattern.toUtf8()), flags_(SearchFlags(options)), regularExpression_(options.regularExpression) {}

std::optional<TextRange> EditorSearch::Find(TextRange range, bool backwards) {
    if (pattern_.isEmpty()) return std::nullopt;
    editor_.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags_));
    // A target that runs from its end to its start is searched backwards.
    if (backwards) {
        // A target whose start lies past its end is searched from end to start.
        editor_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(range.end), range.start);
    } else {
        editor_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(range.start), range.end);
    }
    // The pattern is passed by its UTF-8 byte length, which matches the editor's byte positions.
    const long found = editor_.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<unsigned long>(pattern_.size()),
                                             pattern_.constData());
    if (found < 0) return std::nullopt;  // -1 nothing found, -2 a refused regular expression
    return TextRange{editor_.SendScintilla(QsciScintillaBase::SCI_GETTARGETSTART),
                     editor_.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND)};
}

long EditorSearch::ReplaceFound(const QString& replacement) {
    const QByteArray text = replacement.toUtf8();
    // The regular-expression replace expands \1 to \9 from the last regular-expression match; the
    // plain replace inserts the text as it is.
    const unsigned int message = regularExpression_ ? QsciScintillaBase::SCI_REPLACETARGETRE : QsciScintillaBase::SCI_REPLACETARGET;
    return editor_.SendScintilla(message, static_cast<unsigned long>(text.size()), text.constData());
}

}  // namespace tav::ide
