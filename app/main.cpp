// The desktop program: the data module with the settings storage first, then the main window;
// closing the main window ends the program.
#include <QApplication>
#include <QIcon>

#include "app/main_window.h"
#include "app/settings/settings_store.h"

int main(int argc, char* argv[]) {
    // The resources live in a static library: the linker keeps them only when asked for.
    Q_INIT_RESOURCE(tavrin);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrin"));
    QApplication::setDesktopFileName(QStringLiteral("tavrin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tavrin/tavrin.svg")));

    tav::TdmMain dataModule;
    tav::dmMain = &dataModule;
    int exitCode = 0;
    {
        tav::TfmMain fmMain;
        fmMain.show();
        tav::ReportSettingsLoadProblem(&fmMain, dataModule.asXML);
        exitCode = QApplication::exec();
    }
    tav::dmMain = nullptr;
    return exitCode;
}
