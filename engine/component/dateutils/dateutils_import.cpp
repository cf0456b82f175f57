// The DateUtils import: one table row per routine holds its declaration, its run-time name
// and the platform routine behind it, so that declaring and binding cannot drift apart.
#include "engine/component/dateutils/dateutils_import.h"

#include <string_view>

#include "engine/common/image_format.h"
#include "engine/component/script.h"
#include "engine/runtime/host_calls/binder.h"
#include "platform/date_utils.h"
#include "platform/exceptions.h"

namespace ps {

namespace {

// Each row holds one routine: the declaration text for the compiler, the name the executor binds,
// a function that yields the call shape of the C++ routine, and a function that registers it.
// Routine builds both functions.
struct DateRoutine {
    const char* Decl;
    const char* Name;  // upper case, as the executor binds it
    rtl::AnsiString (*Shape)();
    TProcRec* (*Bind)(TPSExec& exec, std::string_view name);
};

// Fn is a template argument rather than a captured value, so both lambdas capture nothing and
// convert to the plain function pointers the row stores. This lets the whole table be a constant
// array.
template <auto Fn>
constexpr DateRoutine Routine(const char* decl, const char* name) {
    return {decl, name, [] { return binder::ShapeOf(Fn); },
            [](TPSExec& exec, std::string_view boundName) {
                return RegisterDelphiFunction(exec, boundName, Fn, cdRegister);
            }};
}

namespace du = rtl::date_utils;

// In declaration order.
const DateRoutine kDateRoutines[] = {
    Routine<&du::EncodeDate>("function EncodeDate(Year, Month, Day: Word): TDateTime;", "ENCODEDATE"),
    Routine<&du::EncodeTime>("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", "ENCODETIME"),
    Routine<&du::TryEncodeDate>("function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean;",
                                "TRYENCODEDATE"),
    Routine<&du::TryEncodeTime>(
        "function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean;", "TRYENCODETIME"),
    Routine<&du::DecodeDate>("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);",
                             "DECODEDATE"),
    Routine<&du::DecodeTime>(
        "procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);", "DECODETIME"),
    Routine<&du::DayOfWeek>("function DayOfWeek(const DateTime: TDateTime): Word;", "DAYOFWEEK"),
    Routine<&du::Date>("function Date: TDateTime;", "DATE"),
    Routine<&du::Time>("function Time: TDateTime;", "TIME"),
    Routine<&du::Now>("function Now: TDateTime;", "NOW"),
    Routine<&du::DateTimeToUnix>("function DateTimeToUnix(D: TDateTime): Int64;", "DATETIMETOUNIX"),
    Routine<&du::UnixToDateTime>("function UnixToDateTime(U: Int64): TDateTime;", "UNIXTODATETIME"),
    Routine<&du::DateToStr>("function DateToStr(D: TDateTime): String;", "DATETOSTR"),
    Routine<&du::StrToDate>("function StrToDate(const s: String): TDateTime;", "STRTODATE"),
    Routine<&du::FormatDateTime>("function FormatDateTime(const fmt: String; D: TDateTime): String;",
                                 "FORMATDATETIME"),
};

}  // namespace

rtl::TClass TPSImport_DateUtils::StaticClass() {
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSImport_DateUtils", TPSPlugin::StaticClass())
            .Creates(&rtl::CreateOwned<TPSImport_DateUtils, rtl::TComponent>);
    return &info;
}

void TPSImport_DateUtils::CompOnUses(TPSScript& CompExec) {
    TPSPascalCompiler& comp = CompExec.Comp();
    // TDateTime is declared as a Double type exported by name, so an image refers to it by that
    // name.
    comp.AddType("TDateTime", tcDouble)->ExportName = true;
    for (const DateRoutine& routine : kDateRoutines) {
        const TPSRegProc* declared = comp.AddDelphiFunction(routine.Decl);
        // The compiler's import shape for the parsed declaration must equal the shape derived from
        // the C++ signature. For example, if EncodeDate took four Words while the declaration
        // lists three, the shapes would differ, and the exception would name the declaration and
        // stop CompOnUses at that row.
        if (declared->ImportDecl != routine.Shape()) {
            throw rtl::Exception(rtl::AnsiString("The host routine does not take the declaration ") + routine.Decl);
        }
    }
}

void TPSImport_DateUtils::ExecOnUses(TPSScript& CompExec) {
    // Rows are bound by their upper-case Name, and the returned TProcRec is not kept. These names
    // must match the compiled declarations for an image compiled earlier to load.
    for (const DateRoutine& routine : kDateRoutines) routine.Bind(CompExec.Exec(), routine.Name);
}

}  // namespace ps
