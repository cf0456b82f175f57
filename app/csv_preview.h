// The CSV preview: the parsed CSV file in a grid, in a bare modal window centred on the
// screen. Column 0 holds the row numbers; when the file has a header, the first row is fixed
// (styled like a header) and its number cell reads "#". The grid has one column more than the
// longest row; shorter rows leave their remaining cells empty.
#pragma once

#include <QString>

#include <memory>

class QDialog;
class QTableWidget;
class QWidget;

namespace tav {

class TtavData;

// The preview's default row height in pixels.
constexpr int PreviewRowHeight = 18;

// "\t" in any letter case gives TAB; otherwise the text must be one character long. Anything
// else raises "CSV field delimiter must be a single character or \t".
char16_t DelimiterFromText(const QString& text);

// The preview window for `table`, owned by `owner` (not yet shown).
std::unique_ptr<QDialog> CreatePreviewWindow(QWidget* owner, const TtavData& table);

// The grid of a window made by CreatePreviewWindow.
QTableWidget* PreviewGrid(const QDialog& window);

// Parses the delimiter text, loads the CSV file and shows its preview modally; the window and
// the table are freed when it closes or when a step fails.
void ShowCsvPreview(QWidget* owner, const QString& delimiterText, bool noHeaderRow, const QString& csvFileName);

}  // namespace tav
