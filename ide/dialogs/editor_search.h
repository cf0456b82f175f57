// Searching and replacing in the code editor with the editor's own search engine (plain text,
// or its regular-expression engine in the C++ regular-expression dialect). Positions are the
// editor's byte positions in its UTF-8 text; regular expressions match within one line.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tav::ide {

class CodeEditor;

struct TextRange {
    long start = 0;
    long end = 0;
};

struct SearchOptions {
    bool caseSensitive = false;
    bool wholeWords = false;
    bool regularExpression = false;
};

class EditorSearch {
public:
    EditorSearch(CodeEditor& editor, const QString& pattern, SearchOptions options);

    // The first match inside `range`: the one nearest its start, or nearest its end when
    // `backwards`. An empty pattern or a regular expression the engine refuses matches nothing.
    std::optional<TextRange> Find(TextRange range, bool backwards);
    // Replaces the match last found (a regular expression's groups may be used as \1 ... \9)
    // and gives the length of the text put in its place.
    long ReplaceFound(const QString& replacement);

private:
    CodeEditor& editor_;
    QByteArray pattern_;
    int flags_;
    bool regularExpression_;
};

}  // namespace tav::ide
