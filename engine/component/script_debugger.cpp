// TPSScriptDebugger: breakpoints, the executor's source-line and pause-loop hooks, execution
// control with its state checks, the main file's rename and the lookup of watched names.
#include "engine/component/script_debugger.h"

#include "engine/common/names.h"
#include "engine/component/watch_text.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

std::int32_t HashOfFileName(std::string_view name) { return static_cast<std::int32_t>(NameHash(name)); }

// Whether a list of names holds the (upper-case) name, compared in upper case.
bool ListsName(const TPSStringList* names, std::string_view upperName) {
    if (!names) return false;
    for (std::uint32_t i = 0; i < names->Count(); ++i) {
        if (UpperName(names->GetItem(i).view()) == upperName) return true;
    }
    return false;
}

}  // namespace

// ---- TPSBreakPointInfo ----

rtl::TClass TPSBreakPointInfo::StaticClass() {
    static const rtl::TClassInfo info("TPSBreakPointInfo", rtl::TObject::StaticClass());
    return &info;
}

void TPSBreakPointInfo::SetFileName(const rtl::AnsiString& value) {
    FFileName = value;
    FFileNameHash = HashOfFileName(value.view());
}

// ---- TPSScriptDebugger ----

rtl::TClass TPSScriptDebugger::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSScriptDebugger", TPSScript::StaticClass())
            .Creates(&rtl::CreateOwned<TPSScriptDebugger, rtl::TComponent>);
    return &info;
}

TPSScriptDebugger::TPSScriptDebugger(rtl::TComponent* AOwner) : TPSScript(AOwner) {
    // The executor finds its component through the reference the base component stored in it.
    auto component = [](TPSDebugExec* sender) {
        return static_cast<TPSScriptDebugger*>(static_cast<TPSScript*>(sender->Id()));
    };
    FExec.SetOnSourceLine([component](TPSDebugExec* sender, const rtl::AnsiString& name, std::uint32_t position,
                                      std::uint32_t row, std::uint32_t col) {
        component(sender)->SourceLine(name, position, row, col);
    });
    FExec.SetOnIdleCall([component](TPSDebugExec* sender) { component(sender)->IdleCall(); });
}

TPSScriptDebugger::~TPSScriptDebugger() {
    // The executor outlives this part of the object: it must not call back into it.
    FExec.SetOnSourceLine(nullptr);
    FExec.SetOnIdleCall(nullptr);
    FBreakPoints.clear();
}

// ---- breakpoints ----

std::int32_t TPSScriptDebugger::FindBreakPoint(std::string_view Fn, std::int32_t Line) const {
    const std::int32_t hash = HashOfFileName(Fn);
    for (std::int32_t i = BreakPointCount(); i-- > 0;) {
        if (FBreakPoints[static_cast<std::size_t>(i)]->Matches(hash, Fn, Line)) return i;
    }
    return -1;
}

void TPSScriptDebugger::SetBreakPoint(const rtl::AnsiString& Fn, std::int32_t Line) {
    if (FindBreakPoint(Fn.view(), Line) >= 0) return;
    auto point = std::make_unique<TPSBreakPointInfo>();
    point->SetFileName(Fn);
    point->SetLine(Line);
    FBreakPoints.push_back(std::move(point));
}

void TPSScriptDebugger::ClearBreakPoint(const rtl::AnsiString& Fn, std::int32_t Line) {
    const std::int32_t index = FindBreakPoint(Fn.view(), Line);
    if (index >= 0) FBreakPoints.erase(FBreakPoints.begin() + index);
}

bool TPSScriptDebugger::HasBreakPoint(const rtl::AnsiString& Fn, std::int32_t Line) const {
    return FindBreakPoint(Fn.view(), Line) >= 0;
}

void TPSScriptDebugger::ClearBreakPoints() { FBreakPoints.clear(); }

void TPSScriptDebugger::SetMainFileName(const rtl::AnsiString& value) {
    const rtl::AnsiString oldName = MainFileName();
    TPSScript::SetMainFileName(value);
    if (oldName == value) return;
    const std::int32_t oldHash = HashOfFileName(oldName.view());
    const std::int32_t newHash = HashOfFileName(value.view());
    for (std::size_t i = FBreakPoints.size(); i-- > 0;) {
        TPSBreakPointInfo& point = *FBreakPoints[i];
        if (point.FileNameHash() == oldHash && point.FileName() == oldName) {
            point.SetFileName(value);
        } else if (point.FileNameHash() == newHash && point.FileName() == value) {
            FBreakPoints.erase(FBreakPoints.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// ---- execution control ----

void TPSScriptDebugger::Pause() {
    if (FExec.Status() != isRunning) throw rtl::Exception("Not running");
    FExec.Pause();
}

void TPSScriptDebugger::Resume() {
    if (FExec.Status() != isRunning) throw rtl::Exception("Not running");
    FExec.Run();
}

void TPSScriptDebugger::StepInto() {
    if (FExec.Status() != isRunning && FExec.Status() != isLoaded) throw rtl::Exception("No script");
    FExec.StepInto();
}

void TPSScriptDebugger::StepOver() {
    if (FExec.Status() != isRunning && FExec.Status() != isLoaded) throw rtl::Exception("No script");
    FExec.StepOver();
}

void TPSScriptDebugger::SourceLine(const rtl::AnsiString& Name, std::uint32_t Position, std::uint32_t Row,
                                   std::uint32_t Col) {
    const rtl::AnsiString fileName = Name.empty() ? MainFileName() : Name;
    if (OnLineInfo) OnLineInfo(this, fileName, Position, Row, Col);
    // A breakpoint stops only when its row is entered from another row: further statements of
    // the same row, or a loop kept on one row, do not stop again.
    if (Row == FLastRow) return;
    FLastRow = Row;
    if (FindBreakPoint(fileName.view(), static_cast<std::int32_t>(Row)) < 0) return;
    if (OnBreakpoint) OnBreakpoint(this, fileName, Position, Row, Col);
    Pause();
}

void TPSScriptDebugger::IdleCall() {
    if (OnIdle) OnIdle(this);
    else FExec.Run();  // nobody to wait for: the pause ends at once
}

// ---- watches ----

bool TPSScriptDebugger::IsVisibleName(std::string_view upperName) const {
    return ListsName(FExec.CurrentProcVars(), upperName) || ListsName(FExec.CurrentProcParams(), upperName) ||
           ListsName(&FExec.GlobalVarNames(), upperName);
}

rtl::AnsiString TPSScriptDebugger::GetVarContents(std::string_view Name) const {
    const rtl::AnsiString upper = UpperName(Name);
    const std::size_t dot = upper.view().find('.');
    const std::string_view varName = upper.view().substr(0, dot);
    const std::string_view path = dot == std::string_view::npos ? std::string_view() : upper.view().substr(dot + 1);
    const TPSVariant* cell = FExec.FindVisibleVar(varName);
    // A listed name whose value cell is missing renders as "nil"; only an unlisted one is unknown.
    if (!cell && !IsVisibleName(varName)) return "Unknown Identifier";
    return CellWatchText(cell, path);
}

}  // namespace ps
