#include "ide/debug_job.h"

#include <QFileInfo>

#include <memory>

#include "ide/editor_window.h"
#include "ide/ide_text.h"
#include "ide/text_lines.h"
#include "platform/codepage.h"
#include "platform/text_file.h"

namespace tav::ide {

namespace {

// Bytes a file holds that are not valid in its code page are read as escape units (unpaired
// low surrogates, U+DC00 plus the byte), which the editor's UTF-8 storage would turn into
// substitution characters. In the editor they stand as private-use characters and turn back
// into escape units when the text is written, so such bytes survive an edit unchanged.
constexpr char16_t EscapeBase = 0xDC00;
constexpr char16_t EditorEscapeBase = 0xF700;

bool isEscapeUnit(const QString& text, qsizetype i) {
    const char16_t unit = text[i].unicode();
    return unit >= EscapeBase && unit <= EscapeBase + 0xFF && (i == 0 || !text[i - 1].isHighSurrogate());
}

QString escapesForEditor(QString text, bool& hadEscapes) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isEscapeUnit(text, i)) continue;
        text[i] = QChar(static_cast<char16_t>(EditorEscapeBase + (text[i].unicode() - EscapeBase)));
        hadEscapes = true;
    }
    return text;
}

QString escapesForFile(QString text) {
    for (QChar& c : text)
        if (c.unicode() >= EditorEscapeBase && c.unicode() <= EditorEscapeBase + 0xFF)
            c = QChar(static_cast<char16_t>(EscapeBase + (c.unicode() - EditorEscapeBase)));
    return text;
}

}  // namespace

int EditScriptInIde(const rtl::UnicodeString& scriptFile, TtavDocument* document, TtavData* data, QWidget* parent,
                    const ShowIdeModal& show) {
    const std::string path = rtl::Utf16ToUtf8(scriptFile.view());
    auto window = std::make_unique<Tfmide_editor>(parent);
    rtl::TextFileContent content = rtl::ReadTextFile(path);
    QStringList lines;
    for (const rtl::UnicodeString& line : content.lines) lines.append(ToQString(line));
    bool hadEscapes = false;
    window->SetScriptText(escapesForEditor(JoinLinesCrLf(lines), hadEscapes));
    window->DebugScript().SetDocument(document);
    window->DebugScript().SetData(data);
    window->SetNaziv(QFileInfo(ToQString(scriptFile)).fileName());
    const int result = show ? show(*window) : window->exec();
    if (result == QDialog::Accepted) {
        QString text = window->ScriptText();
        if (hadEscapes) text = escapesForFile(text);
        std::vector<rtl::UnicodeString> written;
        for (const QString& line : SplitTextLines(text)) written.push_back(ToUnicode(line));
        rtl::WriteTextFile(path, written, content.format);
    }
    return result;
}

}  // namespace tav::ide
