// Takes the IDE's screenshots for the documentation: the IDE with the example script loaded,
// and a paused debugging session (breakpoint, execution row, watches, call stack). Run it under
// an X server (xvfb-run) from the source tree's root with the output folder as argument:
//   ide_screenshots docs/screenshots
// The example workbook is copied to a temporary folder first, since a run saves it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

#include "app/settings/settings_store.h"
#include "csv/tav_data.h"
#include "ide/editor_window.h"
#include "ide/ide_text.h"
#include "workbook/tav_document.h"

using namespace tav;
using namespace tav::ide;

namespace {

bool save(QWidget& window, const QString& path) {
    QApplication::processEvents();
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

int rowContaining(const CodeEditor& editor, const QString& text) {
    for (int row = 1; row <= editor.RowCount(); ++row)
        if (editor.RowText(row).contains(text)) return row;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrin"));
    const QString outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QTemporaryDir temporary;
    TdmMain settings(temporary.filePath(QStringLiteral("Tavrin.xml")).toStdString());
    dmMain = &settings;
    const QString workbook = temporary.filePath(QStringLiteral("orders.xlsx"));
    if (!QFile::copy(QStringLiteral("examples/orders.xlsx"), workbook)) {
        std::fprintf(stderr, "run this from the source tree's root\n");
        return 1;
    }
    QFile scriptFile(QStringLiteral("examples/fill_orders.kvps"));
    if (!scriptFile.open(QIODevice::ReadOnly)) return 1;
    const QString script = QString::fromUtf8(scriptFile.readAll());

    TtavDocument document(ToUnicode(workbook));
    TtavData data(ToUnicode(QStringLiteral("examples/prices.csv")), true, u';');
    bool ok = true;
    {
        Tfmide_editor window;
        window.DebugScript().SetDocument(&document);
        window.DebugScript().SetData(&data);
        window.SetScriptText(script);
        window.SetNaziv(QStringLiteral("fill_orders.kvps"));
        window.resize(1100, 760);
        window.show();
        window.tvFunctions->expandItem(window.tvFunctions->topLevelItem(5));
        window.ed->SetCaretRowColumn(rowContaining(*window.ed, QStringLiteral("Amount := RoundToEx")), 5);
        ok = save(window, outputFolder + QStringLiteral("/ide_script.png")) && ok;

        // A breakpoint inside Put, hit from the main body; two steps further inside it.
        window.ed->SetCaretRowColumn(rowContaining(*window.ed, QStringLiteral("Sheet.Cell[R, C] := V;")), 1);
        window.aiRunToggleBreakpoint->trigger();
        int pauses = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            ps::TPSScriptDebugger& debugger = window.Debugger();
            if (!debugger.Running() || debugger.Exec().DebugMode() != ps::dmPaused ||
                window.Evaluation() != epNoEvaluation)
                return;
            ++pauses;
            if (pauses == 1) {
                for (const char* name : {"R", "C", "V", "Text"}) window.AddWatch(QString::fromLatin1(name));
                window.aiRunStepOver->trigger();
            } else if (pauses == 2) {
                window.aiRunStepOver->trigger();
            } else {
                window.RefreshWatches();
                window.ed->SetCaretRowColumn(window.ActiveLine(), 1);
                ok = save(window, outputFolder + QStringLiteral("/ide_paused.png")) && ok;
                window.aiRunReset->trigger();
            }
        });
        driver.start(20);
        window.aiRunRun->trigger();
        driver.stop();
    }
    dmMain = nullptr;
    return ok ? 0 : 1;
}
