// The regular-expression classes' script declarations and their run-time bindings. OnMatch and
// OnReplace are plain property helpers exchanging the host's method pointers.
#include "engine/component/regex/perl_regex_import.h"

#include "engine/component/regex/perl_regex.h"
#include "engine/component/regex/perl_regex_list.h"
#include "engine/component/script.h"

namespace ps {

namespace {

// The option and state sets as the script's one-byte sets.
binder::SetBytes OptionsOf(TPerlRegEx* self) { return {{self->Options()}}; }
// Script sets of up to eight elements fit in one byte, so only the first byte is read. An empty
// byte list counts as the empty set. A value different from the current set also turns UTF-8
// compilation on through SetOptions.
void SetOptionsOf(TPerlRegEx* self, binder::SetBytes value) {
    self->SetOptions(value.Bytes.empty() ? 0 : value.Bytes[0]);
}
binder::SetBytes StateOf(TPerlRegEx* self) { return {{self->State()}}; }
// As with Options, an empty byte list clears every state bit.
void SetStateOf(TPerlRegEx* self, binder::SetBytes value) { self->SetState(value.Bytes.empty() ? 0 : value.Bytes[0]); }

// The class argument is ignored: the script's Create always yields a plain TPerlRegExList.
rtl::TObject* CreateList(rtl::TClass) { return new TPerlRegExList(); }

}  // namespace

rtl::TClass TPSImport_PerlRegEx::StaticClass() {
    // The info is built once, deriving from TPSPlugin. Instances are created through CreateOwned
    // with a TComponent owner.
    static const rtl::TClassInfo info =
        rtl::TClassInfo("TPSImport_PerlRegEx", TPSPlugin::StaticClass())
            .Creates(&rtl::CreateOwned<TPSImport_PerlRegEx, rtl::TComponent>);
    return &info;
}

// Declares the script-side types and classes. Each method and property name here is bound by the
// same name in ExecImport1, so a rename must be made in both places. The types are declared before
// the properties that use them.
void TPSImport_PerlRegEx::CompileImport1(TPSScript& CompExec) {
    TPSPascalCompiler& comp = CompExec.Comp();
    // Element order sets the bit positions: element k is bit k of the set byte. It must stay in
    // step with TPerlRegExOption and with the option tables in perl_regex.cpp.
    comp.AddTypeS("TPerlRegExOption",
                  "( preCaseLess, preMultiLine, preSingleLine, preExtended, preAnchored, preDollarEndOnly, preExtra, "
                  "preUnGreedy )");
    comp.AddTypeS("TPerlRegExOptions", "set of TPerlRegExOption");
    comp.AddTypeS("TPerlRegExSingleState", "( preNotBOL, preNotEOL, preNotEmpty )");
    comp.AddTypeS("TPerlRegExState", "set of TPerlRegExSingleState");
    // The literal 99 equals kMaxSubExpressions, the number of groups the match data has room for.
    comp.AddConstantN("MAX_SUBEXPRESSIONS", "LongInt")->SetInt(99);
    // The var parameter is how an OnReplace handler changes the text that Replace inserts.
    comp.AddTypeS("TPerlRegExReplaceEvent", "Procedure ( Sender : TObject; var ReplaceWith : string)");

    // Both classes derive from the script's TOBJECT class.
    TPSCompileTimeClass* regex = comp.AddClassN(comp.FindClass("TOBJECT"), "TPerlRegEx");
    regex->RegisterMethod("Function EscapeRegExChars( const S : string) : string");
    regex->RegisterMethod("Procedure Compile");
    regex->RegisterMethod("Procedure Study");
    regex->RegisterMethod("Function Match : Boolean");
    regex->RegisterMethod("Function MatchAgain : Boolean");
    regex->RegisterMethod("Function Replace : string");
    regex->RegisterMethod("Function ReplaceAll : Boolean");
    regex->RegisterMethod("Function ComputeReplacement : string");
    regex->RegisterMethod("Procedure StoreSubExpressions");
    regex->RegisterMethod("Function NamedSubExpression( const SEName : string) : Integer");
    regex->RegisterMethod("Procedure Split( Strings : TStrings; Limit : Integer)");
    regex->RegisterProperty("Compiled", "Boolean", iptR);
    regex->RegisterProperty("FoundMatch", "Boolean", iptR);
    regex->RegisterProperty("Studied", "Boolean", iptR);
    regex->RegisterProperty("MatchedExpression", "string", iptR);
    regex->RegisterProperty("MatchedExpressionLength", "Integer", iptR);
    regex->RegisterProperty("MatchedExpressionOffset", "Integer", iptR);
    regex->RegisterProperty("Start", "Integer", iptRW);
    regex->RegisterProperty("Stop", "Integer", iptRW);
    regex->RegisterProperty("State", "TPerlRegExState", iptRW);
    regex->RegisterProperty("SubExpressionCount", "Integer", iptR);
    // Indexed properties give the value type followed by the index type, so SubExpressions[i] is a
    // string read by group number.
    regex->RegisterProperty("SubExpressions", "string Integer", iptR);
    regex->RegisterProperty("SubExpressionLengths", "Integer Integer", iptR);
    regex->RegisterProperty("SubExpressionOffsets", "Integer Integer", iptR);
    regex->RegisterProperty("Subject", "string", iptRW);
    regex->RegisterProperty("Options", "TPerlRegExOptions", iptRW);
    regex->RegisterProperty("RegEx", "string", iptRW);
    regex->RegisterProperty("Replacement", "string", iptRW);
    regex->RegisterProperty("OnMatch", "TNotifyEvent", iptRW);
    regex->RegisterProperty("OnReplace", "TPerlRegExReplaceEvent", iptRW);

    TPSCompileTimeClass* list = comp.AddClassN(comp.FindClass("TOBJECT"), "TPerlRegExList");
    // Only the list declares a constructor. It is bound to CreateList in ExecImport1.
    list->RegisterMethod("Constructor Create");
    list->RegisterMethod("Function Add( ARegEx : TPerlRegEx) : Integer");
    list->RegisterMethod("Procedure Clear");
    list->RegisterMethod("Procedure Delete( Index : Integer)");
    list->RegisterMethod("Function IndexOf( ARegEx : TPerlRegEx) : Integer");
    list->RegisterMethod("Procedure Insert( Index : Integer; ARegEx : TPerlRegEx)");
    list->RegisterMethod("Function Match : Boolean");
    list->RegisterMethod("Function MatchAgain : Boolean");
    // The indexed RegEx property reads and writes the list entry at an integer index.
    list->RegisterProperty("RegEx", "TPerlRegEx Integer", iptRW);
    list->RegisterProperty("Count", "Integer", iptR);
    list->RegisterProperty("Subject", "string", iptRW);
    list->RegisterProperty("Start", "Integer", iptRW);
    list->RegisterProperty("Stop", "Integer", iptRW);
    list->RegisterProperty("MatchedRegEx", "TPerlRegEx", iptR);
}

// Binds each compile-time name to a C++ member or helper; the script argument is not used.
void TPSImport_PerlRegEx::ExecImport1(TPSScript&, TPSRuntimeClassImporter& ri) {
    TPSRuntimeClass& regex = ri.Add(TPerlRegEx::StaticClass());
    regex.RegisterMethod(&TPerlRegEx::EscapeRegExChars, "EscapeRegExChars");
    regex.RegisterMethod(&TPerlRegEx::Compile, "Compile");
    regex.RegisterMethod(&TPerlRegEx::Study, "Study");
    regex.RegisterMethod(&TPerlRegEx::Match, "Match");
    regex.RegisterMethod(&TPerlRegEx::MatchAgain, "MatchAgain");
    regex.RegisterMethod(&TPerlRegEx::Replace, "Replace");
    regex.RegisterMethod(&TPerlRegEx::ReplaceAll, "ReplaceAll");
    regex.RegisterMethod(&TPerlRegEx::ComputeReplacement, "ComputeReplacement");
    regex.RegisterMethod(&TPerlRegEx::StoreSubExpressions, "StoreSubExpressions");
    regex.RegisterMethod(&TPerlRegEx::NamedSubExpression, "NamedSubExpression");
    regex.RegisterMethod(&TPerlRegEx::Split, "Split");
    // A null setter makes the property read-only; the declarations above mark these same
    // properties iptR.
    regex.RegisterPropertyHelper(&TPerlRegEx::Compiled, nullptr, "Compiled");
    regex.RegisterPropertyHelper(&TPerlRegEx::FoundMatch, nullptr, "FoundMatch");
    regex.RegisterPropertyHelper(&TPerlRegEx::Studied, nullptr, "Studied");
    regex.RegisterPropertyHelper(&TPerlRegEx::MatchedExpression, nullptr, "MatchedExpression");
    regex.RegisterPropertyHelper(&TPerlRegEx::MatchedExpressionLength, nullptr, "MatchedExpressionLength");
    regex.RegisterPropertyHelper(&TPerlRegEx::MatchedExpressionOffset, nullptr, "MatchedExpressionOffset");
    regex.RegisterPropertyHelper(&TPerlRegEx::Start, &TPerlRegEx::SetStart, "Start");
    regex.RegisterPropertyHelper(&TPerlRegEx::Stop, &TPerlRegEx::SetStop, "Stop");
    // State and Options go through the free helpers above, which convert between the script's set
    // bytes and the one-byte C++ bit sets.
    regex.RegisterPropertyHelper(&StateOf, &SetStateOf, "State");
    regex.RegisterPropertyHelper(&TPerlRegEx::SubExpressionCount, nullptr, "SubExpressionCount");
    regex.RegisterPropertyHelper(&TPerlRegEx::SubExpressions, nullptr, "SubExpressions");
    regex.RegisterPropertyHelper(&TPerlRegEx::SubExpressionLengths, nullptr, "SubExpressionLengths");
    regex.RegisterPropertyHelper(&TPerlRegEx::SubExpressionOffsets, nullptr, "SubExpressionOffsets");
    regex.RegisterPropertyHelper(&TPerlRegEx::Subject, &TPerlRegEx::SetSubject, "Subject");
    regex.RegisterPropertyHelper(&OptionsOf, &SetOptionsOf, "Options");
    regex.RegisterPropertyHelper(&TPerlRegEx::RegEx, &TPerlRegEx::SetRegEx, "RegEx");
    regex.RegisterPropertyHelper(&TPerlRegEx::Replacement, &TPerlRegEx::SetReplacement, "Replacement");
    regex.RegisterPropertyHelper(&TPerlRegEx::OnMatch, &TPerlRegEx::SetOnMatch, "OnMatch");
    regex.RegisterPropertyHelper(&TPerlRegEx::OnReplace, &TPerlRegEx::SetOnReplace, "OnReplace");

    // The list binds its members the same way, with Count and MatchedRegEx read-only.
    TPSRuntimeClass& list = ri.Add(TPerlRegExList::StaticClass());
    list.RegisterConstructor(&CreateList, "Create");
    list.RegisterMethod(&TPerlRegExList::Add, "Add");
    list.RegisterMethod(&TPerlRegExList::Clear, "Clear");
    list.RegisterMethod(&TPerlRegExList::Delete, "Delete");
    list.RegisterMethod(&TPerlRegExList::IndexOf, "IndexOf");
    list.RegisterMethod(&TPerlRegExList::Insert, "Insert");
    list.RegisterMethod(&TPerlRegExList::Match, "Match");
    list.RegisterMethod(&TPerlRegExList::MatchAgain, "MatchAgain");
    list.RegisterPropertyHelper(&TPerlRegExList::RegEx, &TPerlRegExList::SetRegEx, "RegEx");
    list.RegisterPropertyHelper(&TPerlRegExList::Count, nullptr, "Count");
    list.RegisterPropertyHelper(&TPerlRegExList::Subject, &TPerlRegExList::SetSubject, "Subject");
    list.RegisterPropertyHelper(&TPerlRegExList::Start, &TPerlRegExList::SetStart, "Start");
    list.RegisterPropertyHelper(&TPerlRegExList::Stop, &TPerlRegExList::SetStop, "Stop");
    list.RegisterPropertyHelper(&TPerlRegExList::MatchedRegEx, nullptr, "MatchedRegEx");
}

}  // namespace ps
