// TPSScriptDebugger: the script component with a debugger on top. It keeps breakpoints by file
// name and row, pauses, resumes and steps the debugging executor, reports every source line
// reached, every breakpoint hit and every turn of the pause loop through its events, and renders
// the variables visible at the paused point as watch texts (watch_text.h).
//
// Everything happens on the thread that runs the script: commands given while paused come from
// inside the idle event and take effect when it returns to the executor's pause loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/component/script.h"

namespace ps {

// One breakpoint: a row of a file. The file name's hash is kept with it for quick matching.
class TPSBreakPointInfo : public rtl::TObject {
    RTL_CLASS(TPSBreakPointInfo, rtl::TObject)

public:
    const rtl::AnsiString& FileName() const noexcept { return FFileName; }
    // Sets the name and its hash.
    void SetFileName(const rtl::AnsiString& value);
    std::int32_t FileNameHash() const noexcept { return FFileNameHash; }
    std::int32_t Line() const noexcept { return FLine; }
    void SetLine(std::int32_t value) noexcept { FLine = value; }

    // Same file (hash and exact name) and same row.
    bool Matches(std::int32_t hash, std::string_view fileName, std::int32_t line) const noexcept {
        return FFileNameHash == hash && FFileName.view() == fileName && FLine == line;
    }

private:
    std::int32_t FLine = 0;
    std::int32_t FFileNameHash = 0;
    rtl::AnsiString FFileName;
};

// A source point reported by the debugger: the file (the main file's name when the executor
// knows none), the source position and the row and column.
using TPSOnLineInfo = std::function<void(rtl::TObject* Sender, const rtl::AnsiString& FileName,
                                         std::uint32_t Position, std::uint32_t Row, std::uint32_t Col)>;

class TPSScriptDebugger : public TPSScript {
    RTL_CLASS(TPSScriptDebugger, TPSScript)

public:
    explicit TPSScriptDebugger(rtl::TComponent* AOwner = nullptr);
    ~TPSScriptDebugger() override;

    // ---- breakpoints (kept across compiles and runs) ----
    // Adds a breakpoint unless that file and row already have one.
    void SetBreakPoint(const rtl::AnsiString& Fn, std::int32_t Line);
    // Removes the breakpoint of that file and row, if there is one.
    void ClearBreakPoint(const rtl::AnsiString& Fn, std::int32_t Line);
    bool HasBreakPoint(const rtl::AnsiString& Fn, std::int32_t Line) const;
    void ClearBreakPoints();
    std::int32_t BreakPointCount() const noexcept { return static_cast<std::int32_t>(FBreakPoints.size()); }
    // The breakpoints in the order they were set.
    const TPSBreakPointInfo& BreakPoint(std::int32_t index) const {
        return *FBreakPoints.at(static_cast<std::size_t>(index));
    }

    // ---- execution control ----
    // Stops the running script before its next instruction; "Not running" unless it runs.
    virtual void Pause();
    // Lets a paused script go on freely; "Not running" unless it runs.
    virtual void Resume();
    // Stops at the next source line in any procedure; "No script" unless a script is loaded or
    // running (a step asked for before Execute stops at the script's first line).
    virtual void StepInto();
    // Stops at the next source line of the current procedure or of its callers; "No script" as
    // for StepInto.
    virtual void StepOver();

    // The watch text of a variable visible at the current point; "Name.Prop.Prop" walks the
    // published properties of an object. "Unknown Identifier" for a name not in sight.
    rtl::AnsiString GetVarContents(std::string_view Name) const;

    // Sets the main file's name and moves the breakpoints of the old name to the new one
    // (those that were already on the new name are dropped).
    void SetMainFileName(const rtl::AnsiString& value) override;

    // ---- events ----
    TNotifyEvent OnIdle;          // every turn of the pause loop
    TPSOnLineInfo OnLineInfo;     // every source line reached
    TPSOnLineInfo OnBreakpoint;   // a breakpoint's row entered, before the pause

protected:
    // The executor's source-line hook: reports the line, then pauses on a breakpoint's row
    // entered from a different row.
    void SourceLine(const rtl::AnsiString& Name, std::uint32_t Position, std::uint32_t Row, std::uint32_t Col);
    // The executor's pause-loop hook: the idle event, or without one the end of the pause.
    void IdleCall();

private:
    // Index of the breakpoint of that file and row, searched from the last; -1 if none.
    std::int32_t FindBreakPoint(std::string_view Fn, std::int32_t Line) const;
    // Whether a name is listed among the current procedure's locals or parameters or the globals.
    bool IsVisibleName(std::string_view upperName) const;

    std::vector<std::unique_ptr<TPSBreakPointInfo>> FBreakPoints;
    std::uint32_t FLastRow = 0;  // the row last reported; never reset
};

}  // namespace ps
