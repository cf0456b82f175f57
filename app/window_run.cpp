#include "app/window_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "host/script_host.h"

namespace tav {

namespace {

// How long a script may run between two turns of event processing.
constexpr qint64 EventTurnIntervalMs = 30;

}  // namespace

std::unique_ptr<TtavScript> TtavWindowRun::CreateHost() const {
    std::unique_ptr<TtavScript> host = TtavTavrin::CreateHost();
    auto sinceLastTurn = std::make_shared<QElapsedTimer>();
    sinceLastTurn->start();
    host->Script().OnLine = [sinceLastTurn](rtl::TObject*) {
        if (sinceLastTurn->elapsed() < EventTurnIntervalMs) return;
        QCoreApplication::processEvents();
        sinceLastTurn->restart();
    };
    return host;
}

}  // namespace tav
