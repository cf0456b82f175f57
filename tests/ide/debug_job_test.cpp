// The IDE path of the debug job on a script file: the window opens on the file's text, and
// only the positive result writes the text back, in the encoding the file was read in.
#include <QFile>
#include <QTest>
#include <QTimer>

#include "ide/debug_job.h"
#include "ide/editor_window.h"
#include "ide_test_support.h"
#include "platform/codepage.h"
#include "platform/fallback_codepage.h"

using namespace tav::ide;

namespace {

// Each UTF-16 code unit is written low byte first, optionally after the FF FE byte-order mark.
QByteArray utf16le(const QString& text, bool bom) {
    QByteArray bytes = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Each code unit is written high byte first, always after the FE FF mark.
QByteArray utf16be(const QString& text) {
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

}  // namespace

// QtTest runs init before and cleanup after each test function, so every test gets its own
// temporary settings folder.
class DebugJobTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SettingsInTemporaryFolder> settings_;

    // The QFile closes when it goes out of scope, so the bytes are on disk before the editor opens
    // the path. An empty path comes back if the file cannot be created.
    QString writeScript(const QByteArray& bytes) {
        const QString path = settings_->Folder() + QStringLiteral("/skripta.kvps");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        return path;
    }

    static QByteArray readBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Both sides hold UTF-16, so the code units are copied without re-encoding.
    static rtl::UnicodeString unicode(const QString& text) {
        return rtl::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
    }

private slots:
    void init() { settings_ = std::make_unique<test::SettingsInTemporaryFolder>(); }
    // Resetting both code pages keeps one data row's choice from reaching the next test.
    void cleanup() {
        settings_.reset();
        rtl::SetAnsiCodePage("");
        rtl::SetFallbackCodePage("");
    }

    // The written column is what the file must hold after one line is appended and saved. The LF
    // row comes back with CR LF line ends, the code page 1250 row gains a final break, and in the
    // invalid-bytes row each stray byte is shown as U+F7 followed by that byte while the added
    // character is written as UTF-8.
    void okWritesTheTextBackInItsEncoding_data() {
        QTest::addColumn<QString>("ansiCodePage");
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<QString>("shownLine2");
        QTest::addColumn<QByteArray>("written");
        const QString text = QStringLiteral("begin\r\n  s := '\u010D\u017E';\r\nend.\r\n");
        const QString edited = text + QStringLiteral("// \u0161\r\n");
        QTest::newRow("UTF-8 with byte-order mark")
            << "UTF-8" << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << "  s := '\u010D\u017E';"
            << QByteArray("\xEF\xBB\xBF") + edited.toUtf8();
        QTest::newRow("UTF-8 without byte-order mark, LF line ends")
            << "UTF-8" << QString(text).replace("\r\n", "\n").toUtf8() << "  s := '\u010D\u017E';" << edited.toUtf8();
        QTest::newRow("UTF-16 little endian")
            << "UTF-8" << utf16le(text, true) << "  s := '\u010D\u017E';" << utf16le(edited, true);
        QTest::newRow("UTF-16 big endian") << "UTF-8" << utf16be(text) << "  s := '\u010D\u017E';" << utf16be(edited);
        // c with caron is E8, z with caron 9E and s with caron 9A in code page 1250.
        QTest::newRow("ANSI code page 1250")
            << "windows-1250" << QByteArray("begin\r\n  s := '\xE8\x9E';\r\nend.") << "  s := '\u010D\u017E';"
            << QByteArray("begin\r\n  s := '\xE8\x9E';\r\nend.\r\n// \x9A\r\n");
        // A Windows file on a UTF-8 system is read in the fallback code page.
        QTest::newRow("fallback code page")
            << "UTF-8" << QByteArray("begin\r\n  s := '\xE8\x98';\r\nend.\r\n") << "  s := '\u010D\u0098';"
            << QByteArray("begin\r\n  s := '\xE8\x98';\r\nend.\r\n// \x9A\r\n");
        // Bytes that are not valid in the file's encoding survive an edit unchanged.
        QTest::newRow("invalid bytes kept")
            << "UTF-8" << QByteArray("\xEF\xBB\xBF" "begin\r\n  s := '\xE8\x98';\r\nend.\r\n")
            << "  s := '\uF7E8\uF798';"
            << QByteArray("\xEF\xBB\xBF" "begin\r\n  s := '\xE8\x98';\r\nend.\r\n// \xC5\xA1\r\n");
    }

    // The fallback code page is windows-1250 in every row, and the callback stands in for showing
    // the window: it edits the text and reports Accepted as if OK had been pressed.
    void okWritesTheTextBackInItsEncoding() {
        QFETCH(QString, ansiCodePage);
        QFETCH(QByteArray, original);
        QFETCH(QString, shownLine2);
        QFETCH(QByteArray, written);
        rtl::SetAnsiCodePage(ansiCodePage.toStdString());
        rtl::SetFallbackCodePage("windows-1250");
        const QString path = writeScript(original);
        const int result = EditScriptInIde(unicode(path), nullptr, nullptr, nullptr, [&](Tfmide_editor& window) {
            // QCOMPARE and QVERIFY leave their function with a bare return, which the
            // int-returning callback cannot take, so the checks run in their own void lambda.
            [&] {
                QCOMPARE(window.ed->RowText(2), shownLine2);
                QCOMPARE(window.windowTitle(), QStringLiteral("Editor za skripta.kvps"));
                QVERIFY(!window.ed->isModified());
            }();
            window.ed->append(QStringLiteral("\r\n// \u0161"));
            return int(QDialog::Accepted);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(readBytes(path), written);
    }

    // The recorder answers the single save question with No, and the window's result is then
    // Rejected, so the LF text without a final break must stay byte for byte.
    void anyOtherResultLeavesTheFileUntouched() {
        rtl::SetAnsiCodePage("UTF-8");
        const QByteArray original("begin\n  x := 1;\nend.");  // LF line ends, no final break
        const QString path = writeScript(original);
        test::QuestionRecorder questions({false});
        const int result = EditScriptInIde(unicode(path), nullptr, nullptr, nullptr, [](Tfmide_editor& window) {
            window.show();
            window.ed->append(QStringLiteral("\r\n// edit"));
            window.close();  // asked to save: No
            return window.result();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(questions.asked, QStringList{QStringLiteral("Skripta je izmijenjena. Snimiti izmjene?")});
        QCOMPARE(readBytes(path), original);
    }

    // The zero-delay timer fires only once exec has started the modal loop, and the save action
    // then ends it with Accepted.
    void saveAndExitInTheModalWindowWritesTheFile() {
        rtl::SetAnsiCodePage("UTF-8");
        const QString path = writeScript(QByteArray());
        const int result = EditScriptInIde(unicode(path), nullptr, nullptr, nullptr, [](Tfmide_editor& window) {
            QTimer::singleShot(0, &window, [&window] { window.aiFileSave->trigger(); });
            return window.exec();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        // An empty file opens as the template and is saved as such, though nothing was edited.
        QCOMPARE(readBytes(path), QByteArray("begin\r\n\r\nend.\r\n"));
    }

    // Without a readable file the call raises before any window is built, and the error derives
    // from std::exception.
    void unreadableFileRaisesTheFileError() {
        bool raised = false;
        try {
            EditScriptInIde(unicode(settings_->Folder() + QStringLiteral("/missing.kvps")), nullptr, nullptr);
        } catch (const std::exception&) {
            raised = true;
        }
        QVERIFY(raised);
    }
};

// The class has Q_OBJECT and is defined in this file, so the generated moc file is included at the
// end.
QTEST_MAIN(DebugJobTest)
#include "debug_job_test.moc"
