// The Classes import through the script component: string lists on their edge cases (comma
// text, name=value writes, sorting with duplicates, Find, line breaks, change events calling
// script procedures), streams through a file and memory, TBits, components, the token reader,
// collections, errors a script catches, the members declared but deliberately unbound, and the
// two switches EnableStreams and EnableClasses. Every bound member is called by at least one
// script here, so that a binding whose C++ shape disagrees with its declaration fails a test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/classes/resources.h"
#include "tests/component/import_script.h"

namespace ps::testing_support {
namespace {

// Tests the Classes import by wrapping script statements in a program that declares a fixed set of
// variables, running it on the shared ImportScript host, and comparing the returned text with the
// expected Output lines. ScriptCase rows hold a description, the statement body and the expected
// text, and RunCases runs a table of them. The declaration tests hook OnCompile to read each
// class's compile-time ancestor and members in order. A derived fixture gives tests that write
// files a temporary directory of their own. The switch tests turn EnableStreams or EnableClasses
// off on the host's plugin before compiling, then check the compiler errors and the runtime
// importer's class table.
struct ScriptCase {
    const char* What;
    std::string Body;      // statements between begin and end
    std::string Expected;  // the Output lines joined by "|"
};

// A program around `body` with the variables the cases use.
std::string Program(const std::string& body, const std::string& procedures = "") {
    // Every variable any case uses is declared here, so a body holds only statements. The
    // procedures text goes between the var section and begin, so procedures such as Show can use
    // globals like L. For example, Program("Output('x');") gives the var lines, then "begin",
    // "Output('x');" and "end." on lines of their own.
    return "var L, M: TStringList; S: TStrings; C, K1, K2: TComponent; O: TObject; I, J: Integer; T: string;\n"
           "  B: Boolean; Flags: TBits; F: TFileStream; H: THandleStream; MS, MS2: TMemoryStream;\n"
           "  R: TResourceStream; P: TParser; Coll, Coll2: TCollection; Item: TCollectionItem;\n" +
           procedures +
           "begin\n" + body + "\nend.";
}

class ClassesImportTest : public ::testing::Test {
protected:
    // Each case compiles and runs as a program of its own on the same host, and all cases in a
    // table share one procedures text. EXPECT_EQ lets the later cases run after one fails, and the
    // case's What text names the failing row.
    void RunCases(const std::vector<ScriptCase>& cases, const std::string& procedures = "") {
        for (const ScriptCase& c : cases) {
            EXPECT_EQ(host.Run(Program(c.Body, procedures)), c.Expected) << c.What;
        }
    }

    // Run's result is compared whole, so compile and runtime failures appear in it as "compile
    // error: ..." or "runtime error: ..." text after any earlier output, as several expected
    // strings show.
    ImportScript host;
};

// ---- what the compiler is told ----

struct DeclaredClass {
    const char* Name;
    const char* Parent;
    // Each member name is preceded by one blank, so an empty string means no members and the whole
    // row can be compared with plain concatenation.
    const char* Members;  // in declaration order
};

// The members of each class as the compiler holds them, with the ancestor's name.
std::string DeclaredMembers(TPSPascalCompiler& comp, const char* name) {
    TPSCompileTimeClass* cls = comp.FindClass(name);
    if (!cls) return "<none>:";
    // A root class has no ancestor and gives just ":". For TObject the result is ": Create Free",
    // which equals "" + ":" + " Create Free" built from its row.
    std::string text = cls->ClassInheritsFrom() ? cls->ClassInheritsFrom()->FClassName.str() + ":" : ":";
    // FOrgName keeps the member's spelling as declared, such as "Designinfo" and "IndexofObject",
    // unlike the capitalised ancestor names.
    for (const auto& item : cls->FClassItems) text += " " + item->FOrgName.str();
    return text;
}

// An empty program is compiled only to make the plugin register its declarations. The lookups
// happen inside OnCompile, where the compiler object holding them is reachable.
void ExpectDeclarations(ImportScript& host, const std::vector<DeclaredClass>& classes) {
    std::vector<std::string> seen;
    host.script.OnCompile = [&](TPSScript* s) {
        for (const DeclaredClass& c : classes) seen.push_back(DeclaredMembers(s->Comp(), c.Name));
    };
    const bool compiled = host.Compile("begin end.");
    // The callback is cleared before any ASSERT can return early. Otherwise it would stay on the
    // host, still referring to the local vector `seen` after this function returns.
    host.script.OnCompile = nullptr;
    ASSERT_TRUE(compiled) << host.Messages();
    // Guards the indexed loop below. If OnCompile never ran, `seen` would be empty.
    ASSERT_EQ(seen.size(), classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(seen[i], std::string(classes[i].Parent) + ":" + classes[i].Members) << classes[i].Name;
    }
}

// The expected rows cover the whole hierarchy with the member order of each class, so a member
// added, removed or moved in the declarations changes the compared text.
TEST_F(ClassesImportTest, EveryMemberIsDeclaredInItsOrder) {
    ExpectDeclarations(
        host,
        {
            {"TObject", "", " Create Free"},
            {"TPersistent", "TOBJECT", " Assign"},
            {"TComponent", "TPERSISTENT",
             " FindComponent Create Owner DestroyComponents Destroying FreeNotification InsertComponent"
             " RemoveComponent Components ComponentCount ComponentIndex ComponentState Designinfo Name Tag"},
            {"TStream", "TOBJECT", " Read Write Seek ReadBuffer WriteBuffer CopyFrom Position Size"},
            {"TStrings", "TPERSISTENT",
             " Create Add Append AddStrings Clear Delete IndexOf Insert Count Text CommaText LoadFromFile"
             " SaveToFile Strings Objects BeginUpdate EndUpdate Equals Exchange IndexOfName LoadFromStream Move"
             " SaveToStream SetText Names Values AddObject GetText IndexofObject InsertObject"},
            {"TStringList", "TSTRINGS", " Create Find Sort Duplicates Sorted OnChange OnChanging"},
            {"TBits", "TOBJECT", " OpenBit Bits Size"},
            {"THandleStream", "TSTREAM", " Create Handle"},
            {"TFileStream", "THANDLESTREAM", " Create"},
            {"TCustomMemoryStream", "TSTREAM", " SaveToStream SaveToFile"},
            {"TMemoryStream", "TCUSTOMMEMORYSTREAM", " Clear LoadFromStream LoadFromFile SetSize"},
            {"TResourceStream", "TCUSTOMMEMORYSTREAM", " Create CreateFromId"},
            {"TParser", "TOBJECT",
             " Create CheckToken CheckTokenSymbol Error ErrorStr HexToBinary NextToken SourcePos"
             " TokenComponentIdent TokenFloat TokenInt TokenString TokenSymbolIs SourceLine Token"},
            {"TCollectionItem", "TPERSISTENT", " Create Collection Id Index DisplayName"},
            // ItemClass names the type TCollectionItemClass, which scripts do not have.
            {"TCollection", "TPERSISTENT",
             " Owner Add BeginUpdate Clear Delete EndUpdate FindItemId Insert Count Items"},
            {"TOwnedCollection", "TCOLLECTION", ""},
        });
}

// With streams off, TStream is not declared at all, and TStrings loses LoadFromFile, SaveToFile,
// LoadFromStream and SaveToStream. The remaining members keep their relative order.
TEST_F(ClassesImportTest, WithoutStreamsTheStringListsLackTheirStreamMembers) {
    host.classes.SetEnableStreams(false);
    ExpectDeclarations(host, {
                                 {"TStream", "<none>", ""},
                                 {"TStrings", "TPERSISTENT",
                                  " Create Add Append AddStrings Clear Delete IndexOf Insert Count Text CommaText"
                                  " Strings Objects BeginUpdate EndUpdate Equals Exchange IndexOfName Move SetText"
                                  " Names Values AddObject GetText IndexofObject InsertObject"},
                             });
}

// ---- TStringList: comma text ----

TEST_F(ClassesImportTest, CommaTextQuotesLinesWithBlanksCommasAndQuotes) {
    // A line containing a blank, a comma, a quote or a TAB is quoted, and an embedded quote is
    // doubled, so f"g becomes "f""g". An empty line among others adds nothing between two commas.
    // A list whose only line is empty writes two quotes, which keeps it apart from a list with no
    // lines at all.
    RunCases({
        {"plain, blank, comma, quote, empty and TAB lines",
         "L := TStringList.Create; L.Add('a'); L.Add('b c'); L.Add('d,e'); L.Add('f\"g'); L.Add('');"
         " L.Add('h'#9'i'); Output(L.CommaText); L.Free;",
         "a,\"b c\",\"d,e\",\"f\"\"g\",,\"h\ti\""},
        {"one empty line is two quotes", "L := TStringList.Create; L.Add(''); Output(L.CommaText); L.Free;",
         "\"\""},
        {"no lines is empty", "L := TStringList.Create; Output('[' + L.CommaText + ']'); L.Free;", "[]"},
    });
}

TEST_F(ClassesImportTest, CommaTextSplitsLikeTheCsvRules) {
    // Show assigns the text to the global L, which each body creates before calling it. It then
    // prints the line count followed by every line in angle brackets, so empty lines stay visible
    // as <>.
    const char* const procedures =
        "procedure Show(const Text: string);\n"
        "var K: Integer; Line: string;\n"
        "begin\n"
        "  L.CommaText := Text; Line := IntToStr(L.Count) + ':';\n"
        "  for K := 0 to L.Count - 1 do Line := Line + '<' + L[K] + '>';\n"
        "  Output(Line);\n"
        "end;\n";
    // Traced: in 'a, b,"c d",,"e""f"' the blank after a comma is skipped, ",," gives an empty
    // field and the doubled quote collapses, giving 5 lines. In 'John Smith,42' the unquoted blank
    // splits the field, giving 3 lines. Assigning '' drops the earlier line 'old'. An unclosed
    // quote takes the rest of the text, commas included.
    RunCases({{"quoted fields, blanks around commas, an empty field, doubled quotes",
               "L := TStringList.Create; Show('a, b,\"c d\",,\"e\"\"f\"'); L.Free;", "5:<a><b><c d><><e\"f>"},
              {"a blank ends an unquoted field", "L := TStringList.Create; Show('John Smith,42'); L.Free;",
               "3:<John><Smith><42>"},
              {"text right after a closing quote is a new field",
               "L := TStringList.Create; Show('\"ab\"cd,x'); L.Free;", "3:<ab><cd><x>"},
              {"a trailing comma gives a trailing empty line", "L := TStringList.Create; Show('x,'); L.Free;",
               "2:<x><>"},
              {"an empty text gives no lines", "L := TStringList.Create; L.Add('old'); Show(''); L.Free;", "0:"},
              {"a quote without its end runs to the end", "L := TStringList.Create; Show('\"a,b'); L.Free;",
               "1:<a,b>"}},
             procedures);
}

// ---- name=value lines ----

TEST_F(ClassesImportTest, ValuesWritesReplaceRemoveAndAppend) {
    // Names match without regard to case, and a write rewrites the line using the name as given:
    // writing 'A' over 'a=1' leaves "A=9". An empty value deletes the line, and an unknown name is
    // appended. The line 'c' has no separator, so Names[1] is empty. After the writes the lines
    // are A=9, c, d=4, so IndexOfName('d') is 2 and an unknown name gives -1.
    RunCases({
        {"replace, remove with an empty value, append a missing name",
         "L := TStringList.Create; L.Add('a=1'); L.Add('b=2'); L.Add('c');"
         " L.Values['A'] := '9'; Output(L.CommaText);"
         " L.Values['b'] := ''; Output(L.CommaText);"
         " L.Values['d'] := '4'; Output(L.CommaText);"
         " Output(L.Values['D'] + '/' + L.Values['missing'] + '/' + L.Names[0] + '/' + L.Names[1]);"
         " Output(IntToStr(L.IndexOfName('d')) + ' ' + IntToStr(L.IndexOfName('zz'))); L.Free;",
         "A=9,b=2,c|A=9,c|A=9,c,d=4|4//A/|2 -1"},
        {"a value holding the separator keeps it",
         "L := TStringList.Create; L.Values['k'] := 'x=y'; Output(L[0] + ' ' + L.Values['k']); L.Free;",
         "k=x=y x=y"},
    });
}

// ---- sorting, duplicates, Find ----

TEST_F(ClassesImportTest, SortedListsAndDuplicates) {
    // Case one: making the list sorted orders it without regard to case, and b and B, which
    // compare equal, stay in the order they were added. Adding 'a' with dupAccept then returns 0.
    // With dupIgnore, 'C' matches 'c' at index 1 of a,c, so Add returns 1 and Count stays 2. A
    // failed Add under dupError leaves Duplicates unchanged. Sort orders the lines but leaves
    // Sorted false, and IndexOf also ignores case.
    RunCases({
        {"Sorted with dupAccept keeps duplicates already there",
         "L := TStringList.Create; L.Add('b'); L.Add('a'); L.Add('B'); L.Duplicates := dupAccept;"
         " L.Sorted := True; Output(L.CommaText); I := L.Add('a'); Output(IntToStr(I) + ' ' + L.CommaText);"
         " L.Free;",
         "a,b,B|0 a,a,b,B"},
        {"dupIgnore returns the index of the line already there",
         "L := TStringList.Create; L.Sorted := True; L.Add('c'); L.Add('a'); L.Duplicates := dupIgnore;"
         " I := L.Add('C'); Output(IntToStr(I) + ' ' + IntToStr(L.Count) + ' ' + L.CommaText); L.Free;",
         "1 2 a,c"},
        {"dupError raises an error the script catches",
         "L := TStringList.Create; L.Sorted := True; L.Duplicates := dupError; L.Add('x');"
         " try L.Add('X'); Output('added'); except Output(ExceptionParam); end;"
         " if L.Duplicates = dupError then Output('still dupError'); L.Free;",
         "String list does not allow duplicates|still dupError"},
        {"Sort orders letters without regard to case",
         "L := TStringList.Create; L.CommaText := 'delta,Charlie,alpha,Bravo'; L.Sort; Output(L.CommaText);"
         " Output(IntToStr(L.IndexOf('CHARLIE'))); if not L.Sorted then Output('not sorted'); L.Free;",
         "alpha,Bravo,Charlie,delta|2|not sorted"},
        {"a sorted list refuses Insert",
         "L := TStringList.Create; L.Sorted := True; try L.Insert(0, 'x'); except Output(ExceptionParam); end;"
         " L.Free;",
         "Operation not allowed on sorted list"},
    });
}

TEST_F(ClassesImportTest, FindGivesThePositionOrTheInsertionPoint) {
    RunCases({
        {"found, between, after the end, before the start",
         "L := TStringList.Create; L.Sorted := True; L.CommaText := 'e,a,c';"
         " B := L.Find('C', I); Output(IntToStr(Ord(B)) + ' ' + IntToStr(I));"
         " B := L.Find('d', I); Output(IntToStr(Ord(B)) + ' ' + IntToStr(I));"
         " B := L.Find('z', I); Output(IntToStr(Ord(B)) + ' ' + IntToStr(I));"
         " I := 99; B := L.Find('0', I); Output(IntToStr(Ord(B)) + ' ' + IntToStr(I)); L.Free;",
         "1 1|0 2|0 3|0 0"},
    });
}

// ---- Text ----

TEST_F(ClassesImportTest, TextSplitsAtCrLfLfAndCr) {
    // CR LF, LF alone and CR alone each end a line, while reading Text back writes CR LF after
    // every line, the last one included. A break at the very end adds no line, but two breaks in a
    // row leave an empty line between them: 'a', '', 'b' makes 3 lines. SetText and GetText behave
    // like writing and reading Text.
    RunCases({
        {"each kind of line break", "L := TStringList.Create; L.Text := 'a'#13#10'b'#10'c'#13'd';"
                                    " Output(IntToStr(L.Count) + ' ' + L.CommaText);"
                                    " if L.Text = 'a'#13#10'b'#13#10'c'#13#10'd'#13#10 then Output('CR LF after each');"
                                    " L.Free;",
         "4 a,b,c,d|CR LF after each"},
        {"a final break adds no line, an empty line between breaks stays",
         "L := TStringList.Create; L.Text := 'a'#13#10; Output(IntToStr(L.Count));"
         " L.Text := 'a'#13#10#13#10'b'; Output(IntToStr(L.Count) + ' [' + L[1] + ']');"
         " L.Text := ''; Output(IntToStr(L.Count)); L.Free;",
         "1|3 []|0"},
        {"SetText and GetText", "L := TStringList.Create; L.SetText('x'#10'y'); Output(IntToStr(L.Count));"
                                " T := L.GetText; if T = 'x'#13#10'y'#13#10 then Output('GetText is Text'); L.Free;",
         "2|GetText is Text"},
    });
}

// ---- change events ----

TEST_F(ClassesImportTest, OnChangeAndOnChangingCallScriptProcedures) {
    // The handlers cast Sender back to TStringList to print its Count at the moment of the event.
    // Fails raises a custom error, so an exception can be seen leaving a handler.
    const char* const procedures =
        "procedure Changing(Sender: TObject);\n"
        "begin Output('changing ' + IntToStr(TStringList(Sender).Count)); end;\n"
        "procedure Changed(Sender: TObject);\n"
        "begin Output('changed ' + IntToStr(TStringList(Sender).Count)); end;\n"
        "procedure Fails(Sender: TObject);\n"
        "begin RaiseException(erCustomError, 'handler failed'); end;\n";
    // OnChanging sees the count before a change and OnChange the count after it, so Add prints
    // changing 0 and changed 1. With nested BeginUpdate calls nothing fires until the outer
    // EndUpdate, which sends one OnChange with the final count of 2. Reading L.OnChange gives the
    // script procedure itself, so M reports its own change. An error raised in the handler leaves
    // Add by way of the script's except block, and the line was already added, so Count is 1.
    RunCases({
        {"before and after each change",
         "L := TStringList.Create; L.OnChanging := @Changing; L.OnChange := @Changed; L.Add('a'); L.Delete(0);"
         " L.Free;",
         "changing 0|changed 1|changing 1|changed 0"},
        {"updates are announced once at the last EndUpdate",
         "L := TStringList.Create; L.OnChange := @Changed; L.BeginUpdate; L.BeginUpdate; L.Add('a'); L.Add('b');"
         " L.EndUpdate; Output('inner end'); L.EndUpdate; L.Free;",
         "inner end|changed 2"},
        {"the event read back is the procedure; nil detaches it",
         "L := TStringList.Create; L.OnChange := @Changed; M := TStringList.Create; M.OnChange := L.OnChange;"
         " M.Add('m'); L.OnChange := nil; L.Add('quiet'); L.Free; M.Free;",
         "changed 1"},
        {"an error in the handler reaches the script that made the change",
         "L := TStringList.Create; L.OnChange := @Fails; try L.Add('a'); Output('no error'); except"
         " Output(ExceptionParam); end; Output(IntToStr(L.Count)); L.Free;",
         "handler failed|1"},
    },
             procedures);
}

// ---- the other TStrings members ----

TEST_F(ClassesImportTest, StringsMembers) {
    // Traced: a, then a,b, Insert gives c,a,b, Exchange(0,2) gives b,a,c, and Move(0,1) gives
    // a,b,c. The two writes make xa,b,c!, and Delete(1) leaves xa,c!. In the second case the lines
    // are l(L), m(M) and none(nil), so IndexofObject(M) is 1 and nil is first found at 2. After
    // Objects[1] := nil, M is no longer found. Equals compares case, as M[0] := 'L' shows, and
    // Assign copies the objects with the lines.
    RunCases({
        {"Add, Append, Insert, Delete, Exchange, Move, Strings, Count",
         "L := TStringList.Create; L.Add('a'); L.Append('b'); L.Insert(0, 'c'); L.Exchange(0, 2); L.Move(0, 1);"
         " L[2] := L[2] + '!'; L.Strings[0] := 'x' + L.Strings[0]; Output(L.CommaText); L.Delete(1);"
         " Output(IntToStr(L.Count) + ' ' + L.CommaText); L.Clear; Output(IntToStr(L.Count)); L.Free;",
         "xa,b,c!|2 xa,c!|0"},
        {"Objects, AddObject, InsertObject, IndexofObject, AddStrings, Equals, Assign",
         "L := TStringList.Create; M := TStringList.Create; L.AddObject('m', M); L.InsertObject(0, 'l', L);"
         " L.Add('none'); Output(IntToStr(L.IndexofObject(M)) + ' ' + IntToStr(L.IndexofObject(nil)));"
         " if L.Objects[1] = M then Output('object kept'); L.Objects[1] := nil;"
         " Output(IntToStr(L.IndexofObject(M)));"
         " M.AddStrings(L); if M.Equals(L) then Output('equal'); M[0] := 'L'; if not M.Equals(L) then"
         " Output('case counts'); M.Assign(L); if M.Objects[0] = L then Output('assigned with objects');"
         " L.Free; M.Free;",
         "1 2|object kept|-1|equal|case counts|assigned with objects"},
        {"TStrings as the declared type of a string list",
         "S := TStringList.Create; S.Add('z'); Output(IntToStr(S.IndexOf('Z')) + ' ' + S[0]); S.Free;", "0 z"},
    });
}

TEST_F(ClassesImportTest, ListErrorsAreCaughtByTheScript) {
    // Each index message carries the offending index. An uncaught error still runs the finally
    // block and then ends the run, with its message appended after the output already made. Assign
    // between unrelated classes names both classes. A plain TStrings can be created, but Add on it
    // raises "Abstract Error".
    RunCases({
        {"reading past the end", "L := TStringList.Create; L.Add('a'); try T := L[5]; except"
                                 " Output(ExceptionParam); end; L.Free;",
         "List index out of bounds (5)"},
        {"deleting before the start", "L := TStringList.Create; try L.Delete(-1); except Output(ExceptionParam);"
                                      " end; L.Free;",
         "List index out of bounds (-1)"},
        {"an uncaught error ends the run with its message",
         "L := TStringList.Create; try Output('before'); L.Objects[3] := nil; Output('not reached');"
         " finally L.Free; end;",
         "before|runtime error: Exception: List index out of bounds (3)"},
        {"assigning an incompatible object", "L := TStringList.Create; C := TComponent.Create(nil);"
                                             " try L.Assign(C); except Output(ExceptionParam); end; L.Free; C.Free;",
         "Cannot assign a TComponent to a TStringList"},
        {"a plain TStrings has no storage", "S := TStrings.Create; try S.Add('a'); except Output(ExceptionParam);"
                                            " end; S.Free;",
         "Abstract Error"},
    });
}


// ---- streams ----

// A directory of its own for the files a test writes, removed afterwards.
class ClassesFileTest : public ClassesImportTest {
protected:
    // The directory name joins the random seed with the test's name, so each test in a run has its
    // own directory. The throwing overload of create_directories stops the test if the directory
    // cannot be made.
    ClassesFileTest() {
        dir_ = std::filesystem::temp_directory_path() /
               ("tavrin_classes_import_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // remove_all deletes the directory with everything the script wrote. It runs after the test
    // body, including when expectations have failed.
    ~ClassesFileTest() override { std::filesystem::remove_all(dir_); }

    // Only builds the path; the file need not exist, which the missing-folder test relies on.
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    // The file is read in binary mode, so line breaks and zero bytes come back exactly as they
    // were written.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path dir_;
};

TEST_F(ClassesFileTest, FileStreamWrittenThenReadBack) {
    const std::string path = PathOf("round_trip.bin");
    // Script strings take two bytes per character here, as the bytes checked afterwards show:
    // 'Hello' is 10 bytes and 'ab' is 4. T is preset with dots to the length to be read, and bytes
    // not read stay dots, giving 'ab..'. Read returns a short count at the end of the file, 4 and
    // then 0, while ReadBuffer with 8 bytes requested and only 4 left raises "Stream read error".
    // Seek returns the new position: 14-4=10, then 12, then 0.
    const std::string body =
        "F := TFileStream.Create('" + path + "', fmCreate);\n"
        "try\n"
        "  F.WriteBuffer('Hello', 10); I := F.Write('ab', 4);\n"
        "  Output(IntToStr(I) + ' ' + IntToStr(F.Position) + ' ' + IntToStr(F.Size));\n"
        "finally F.Free; end;\n"
        "F := TFileStream.Create('" + path + "', fmOpenRead or fmShareDenyWrite);\n"
        "try\n"
        "  T := StringOfChar('.', 5); F.ReadBuffer(T, 10); Output(T);\n"
        "  T := StringOfChar('.', 4); I := F.Read(T, 8); Output(IntToStr(I) + ' ' + T);\n"
        "  Output(IntToStr(F.Read(T, 8)) + ' at the end');\n"
        "  Output(IntToStr(F.Seek(-4, soFromEnd)) + ' ' + IntToStr(F.Seek(2, soFromCurrent)) + ' ' +\n"
        "         IntToStr(F.Seek(0, soFromBeginning)));\n"
        "  H := THandleStream.Create(F.Handle);\n"
        "  if H.Handle = F.Handle then Output('same handle, size ' + IntToStr(H.Size));\n"
        "  H.Free;\n"
        "  F.Position := 10; T := StringOfChar('.', 4);\n"
        "  try F.ReadBuffer(T, 8); Output('read'); except Output(ExceptionParam); end;\n"
        "finally F.Free; end;";
    EXPECT_EQ(host.Run(Program(body)),
              "4 14 14|Hello|4 ab..|0 at the end|10 12 0|same handle, size 14|Stream read error");
    // Fourteen bytes: each character is followed by a zero byte, and nothing is written beyond the
    // two writes.
    EXPECT_EQ(Bytes(path), std::string("H\0e\0l\0l\0o\0a\0b\0", 14));
}

TEST_F(ClassesFileTest, MemoryStreamsCopySaveAndLoad) {
    const std::string path = PathOf("memory.bin");
    // MS holds 6 bytes for 'abc'. CopyFrom(MS, 4) copies 4 bytes from position 0. A count of 0
    // copies the whole source from its start, 6 bytes, even though the source stood at 4, so MS2
    // grows to 10. SetSize(2) truncates and pulls Position back from 10 to 2. LoadFromFile
    // replaces MS2's contents, giving 6 again. The string list x,y saves as 6 bytes, one per
    // character and line break.
    const std::string body =
        "MS := TMemoryStream.Create; MS2 := TMemoryStream.Create;\n"
        "try\n"
        "  MS.WriteBuffer('abc', 6); MS.Position := 0;\n"
        "  I := MS2.CopyFrom(MS, 4); Output(IntToStr(I) + ' ' + IntToStr(MS2.Size));\n"
        "  I := MS2.CopyFrom(MS, 0); Output(IntToStr(I) + ' ' + IntToStr(MS2.Size));\n"
        "  MS2.SetSize(2); Output(IntToStr(MS2.Size) + ' ' + IntToStr(MS2.Position));\n"
        "  MS2.Size := 8; Output(IntToStr(MS2.Size));\n"
        "  MS.SaveToFile('" + path + "'); MS2.LoadFromFile('" + path + "');\n"
        "  MS2.Position := 0; T := StringOfChar('.', 3); MS2.ReadBuffer(T, 6); Output(IntToStr(MS2.Size) + ' ' + T);\n"
        "  MS2.Clear; Output(IntToStr(MS2.Size));\n"
        "  MS.SaveToStream(MS2); MS2.Position := 0; MS.Clear; MS.LoadFromStream(MS2); Output(IntToStr(MS.Size));\n"
        "  L := TStringList.Create; M := TStringList.Create;\n"
        "  try\n"
        "    L.CommaText := 'x,y'; MS.Clear; L.SaveToStream(MS); MS.Position := 0; M.LoadFromStream(MS);\n"
        "    Output(M.CommaText + ' ' + IntToStr(MS.Size));\n"
        "  finally L.Free; M.Free; end;\n"
        "finally MS.Free; MS2.Free; end;";
    EXPECT_EQ(host.Run(Program(body)), "4 4|6 10|2 2|8|6 abc|0|6|x,y 6");
    EXPECT_EQ(Bytes(path), std::string("a\0b\0c\0", 6));
}

// SaveToStream into itself appends the 4 bytes at the end, giving size 8 and position 8.
// LoadFromStream from itself at position 3 still yields all 8 bytes and leaves Position at 0, so
// the data reads back as abab.
TEST_F(ClassesImportTest, AMemoryStreamSavedIntoAndLoadedFromItself) {
    const std::string body =
        "MS := TMemoryStream.Create;\n"
        "try\n"
        "  MS.WriteBuffer('ab', 4); MS.SaveToStream(MS); Output(IntToStr(MS.Size) + ' ' + IntToStr(MS.Position));\n"
        "  MS.Position := 3; MS.LoadFromStream(MS); Output(IntToStr(MS.Size) + ' ' + IntToStr(MS.Position));\n"
        "  T := StringOfChar('.', 4); MS.ReadBuffer(T, 8); Output(T);\n"
        "finally MS.Free; end;";
    EXPECT_EQ(host.Run(Program(body)), "8 8|8 0|abab");
}

TEST_F(ClassesFileTest, StringListFilesKeepTheirEncoding) {
    const std::string path = PathOf("lines.txt");
    {
        std::ofstream out(path, std::ios::binary);
        // The three leading bytes, the non-ASCII bytes of the first line and the mixed CR LF and
        // lone LF breaks are written raw, so the test sees how loading and saving treat each of
        // them.
        out << "\xEF\xBB\xBF" << "\xC3\xA9t\xC3\xA9\r\nb\n";
    }
    const std::string body = "L := TStringList.Create;\n"
                             "try\n"
                             "  L.LoadFromFile('" + path + "'); Output(IntToStr(L.Count) + ' ' + L[0]);\n"
                             "  L.Add('c'); L.SaveToFile('" + path + "');\n"
                             "finally L.Free; end;";
    EXPECT_EQ(host.Run(Program(body)), "2 \xC3\xA9t\xC3\xA9");
    // Saving keeps the three leading bytes and the first line's bytes unchanged, and ends every
    // line, the added one included, with CR LF.
    EXPECT_EQ(Bytes(path), "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nb\r\nc\r\n");
}

TEST_F(ClassesFileTest, FilesThatCannotBeOpenedOrWrittenAreCaught) {
    // The subfolder does not exist, so both opening and creating fail. F is never assigned, so
    // these cases have nothing to free.
    const std::string missing = PathOf("no_such_dir/x.txt");
    // Messages include the quoted path and the system's error text. Loading uses the "Unable to
    // open" form and saving uses "Unable to create", for string lists and memory streams alike.
    RunCases({
        {"opening a missing file",
         "try F := TFileStream.Create('" + missing + "', fmOpenRead); Output('opened'); except"
         " Output(ExceptionParam); end;",
         "Unable to open file \"" + missing + "\": No such file or directory"},
        {"creating in a missing folder",
         "try F := TFileStream.Create('" + missing + "', fmCreate); Output('created'); except"
         " Output(ExceptionParam); end;",
         "Unable to create file \"" + missing + "\": No such file or directory"},
        {"loading and saving string lists",
         "L := TStringList.Create; try L.LoadFromFile('" + missing + "'); except Output(ExceptionParam); end;"
         " try L.SaveToFile('" + missing + "'); except Output(ExceptionParam); end; L.Free;",
         "Unable to open file \"" + missing + "\": No such file or directory|Unable to create file \"" + missing +
             "\": No such file or directory"},
        {"loading a memory stream",
         "MS := TMemoryStream.Create; try MS.LoadFromFile('" + missing + "'); except Output(ExceptionParam); end;"
         " MS.Free;",
         "Unable to open file \"" + missing + "\": No such file or directory"},
    });
}

TEST_F(ClassesImportTest, ResourceStreamsReadRegisteredResources) {
    static const std::uint8_t text[] = {'r', 0, 'e', 0, 's', 0};
    static const std::uint8_t numbered[] = {1, 2, 3, 4};
    // A name starting with '#' is the form CreateFromId reaches with a number: id 7 finds "#7".
    // Lookup by name ignores case, since 'TavTest' finds "TAVTEST".
    rtl::RegisterResource("TAVTEST", "RCDATA", text);
    rtl::RegisterResource("#7", "RCDATA", numbered);
    // A resource stream refuses writes with an error the script catches. A missing name raises an
    // error naming it, and R is then not assigned.
    const std::string body =
        "R := TResourceStream.Create(0, 'TavTest', 'RCDATA');\n"
        "try\n"
        "  T := StringOfChar('.', 3); R.ReadBuffer(T, 6); Output(T);\n"
        "  try R.Write('x', 2); except Output(ExceptionParam); end;\n"
        "finally R.Free; end;\n"
        "R := TResourceStream.CreateFromId(0, 7, 'RCDATA'); Output(IntToStr(R.Size)); R.Free;\n"
        "try R := TResourceStream.Create(0, 'MISSING', 'RCDATA'); except Output(ExceptionParam); end;";
    EXPECT_EQ(host.Run(Program(body)),
              "res|Can't write to a read-only resource stream|4|Resource MISSING not found");
    // Unregistering leaves the resource table as other tests expect. EXPECT_EQ does not return
    // early, so these lines also run after a mismatch.
    rtl::UnregisterResource("TAVTEST", "RCDATA");
    rtl::UnregisterResource("#7", "RCDATA");
}

// ---- a list the host owns ----

TEST_F(ClassesImportTest, AHostListHandedToTheScript) {
    rtl::TStringList parameters;
    // Two lines set from C++; the CR LF after the last line adds no third line.
    parameters.SetText(u"name=Ana\r\nsheet=2\r\n");
    // Output is registered here together with the variable. The variable is declared at compile
    // time under the name PARAMETERS and bound to the C++ list only at execution, through
    // OnExecute.
    host.script.OnCompile = [this](TPSScript* s) {
        s->AddMethod(&host, &ImportScript::Output, "procedure Output(const S: string);");
        s->AddRegisteredVariable("PARAMETERS", "TStringList");
    };
    host.script.OnExecute = [&parameters](TPSScript* s) { s->SetVarToInstance("PARAMETERS", &parameters); };
    EXPECT_EQ(host.Run("begin Output(IntToStr(PARAMETERS.Count) + ' ' + PARAMETERS[1] + ' ' +"
                       " PARAMETERS.Values['NAME']); PARAMETERS.Add('added'); end."),
              "2 sheet=2 Ana");
    // The line the script added is visible in the C++ list afterwards, so the script worked on
    // this very list.
    ASSERT_EQ(parameters.Count(), 3);
    EXPECT_EQ(parameters.Get(2), u"added");
}

// ---- TBits ----

TEST_F(ClassesImportTest, BitsGrowOnWriteAndRefuseReadsOutOfRange) {
    // OpenBit gives the first false index: 0 when all 10 bits are clear, 10 (equal to Size) when
    // all are set, and 3 after bit 3 is cleared. Writing bit 20 grows Size to 21, with the new
    // bits false. Reading index 21, equal to Size, and writing a negative index both raise.
    // Assigning a smaller Size shrinks the set.
    const std::string body =
        "Flags := TBits.Create;\n"
        "try\n"
        "  Flags.Size := 10; Output(IntToStr(Flags.Size) + ' ' + IntToStr(Flags.OpenBit));\n"
        "  for I := 0 to 9 do Flags.Bits[I] := True; Output(IntToStr(Flags.OpenBit));\n"
        "  Flags.Bits[3] := False; Output(IntToStr(Flags.OpenBit));\n"
        "  Flags.Bits[20] := True; Output(IntToStr(Flags.Size));\n"
        "  if Flags.Bits[20] and not Flags.Bits[15] then Output('grown with false bits');\n"
        "  try B := Flags.Bits[21]; Output('read'); except Output(ExceptionParam); end;\n"
        "  try Flags.Bits[-1] := True; Output('written'); except Output(ExceptionParam); end;\n"
        "  Flags.Size := 2; Output(IntToStr(Flags.Size));\n"
        "finally Flags.Free; end;";
    EXPECT_EQ(host.Run(Program(body)),
              "10 0|10|3|21|grown with false bits|Bits index out of range|Bits index out of range|2");
}

// ---- TObject, TPersistent, TComponent ----

TEST_F(ClassesImportTest, ComponentsOwnFindAndFreeTheirComponents) {
    // FindComponent ignores case, and an unknown name gives nil. Setting K2's ComponentIndex to 0
    // moves K1 to index 1. A sibling name differing only in case is refused. DestroyComponents
    // frees the owned components but keeps the owner's Name and Tag.
    const std::string body =
        "C := TComponent.Create(nil);\n"
        "try\n"
        "  C.Name := 'Root'; C.Tag := 7;\n"
        "  K1 := TComponent.Create(C); K1.Name := 'First';\n"
        "  K2 := TComponent.Create(C); K2.Name := 'Second'; K2.Tag := 42;\n"
        "  Output(IntToStr(C.ComponentCount) + ' ' + C.Components[1].Name + ' ' +\n"
        "         IntToStr(C.FindComponent('SECOND').Tag));\n"
        "  if C.FindComponent('none') = nil then Output('nil for an unknown name');\n"
        "  if (K1.Owner = C) and (C.Owner = nil) then Output('owners');\n"
        "  K2.ComponentIndex := 0; Output(C.Components[0].Name + ' ' + IntToStr(K1.ComponentIndex));\n"
        "  K1.Designinfo := 5; Output(IntToStr(K1.Designinfo) + ' ' + IntToStr(K1.ComponentState));\n"
        "  try K1.Name := 'second'; except Output(ExceptionParam); end;\n"
        "  try C.Components[2].Tag := 1; except Output(ExceptionParam); end;\n"
        "  C.DestroyComponents; Output(IntToStr(C.ComponentCount) + ' ' + C.Name + ' ' + IntToStr(C.Tag));\n"
        "  K1 := TComponent.Create(C);\n"  // freed with its owner
        "finally C.Free; end;";
    EXPECT_EQ(host.Run(Program(body)),
              "2 Second 42|nil for an unknown name|owners|Second 1|5 0|A component named second already exists|"
              "List index out of bounds (2)|0 Root 7");
}

TEST_F(ClassesImportTest, ObjectsAndPersistentsThroughTheBasicConstructor) {
    // TBits has no constructor of its own here, and TObject's builds it with Size 0.
    // TParser.Create refuses a nil stream with "Stream expected", which the script catches.
    RunCases({
        {"TObject.Create and Free", "O := TObject.Create; if O <> nil then Output('object'); O.Free;", "object"},
        {"a class without a constructor of its own is built by TObject's",
         "Flags := TBits.Create; Output(IntToStr(Flags.Size)); Flags.Free;", "0"},
        {"a class that cannot be built by reference", "try P := TParser.Create(nil); except"
                                                      " Output(ExceptionParam); end;",
         "Stream expected"},
        {"Assign copies lines", "L := TStringList.Create; M := TStringList.Create; L.CommaText := 'a,b';"
                                " M.Assign(L); Output(M.CommaText); L.Free; M.Free;",
         "a,b"},
    });
}

// ---- TParser ----

TEST_F(ClassesImportTest, ParserReadsTokens) {
    const std::string body =
        "L := TStringList.Create; MS := TMemoryStream.Create; MS2 := TMemoryStream.Create;\n"
        "try\n"
        "  L.Text := 'Form1.Button 12 ''it''''s'' 1.5' + #10 + '= {0A 0b} done';\n"
        "  L.SaveToStream(MS); MS.Position := 0; P := TParser.Create(MS);\n"
        "  try\n"
        "    P.CheckToken(toSymbol); Output(P.TokenComponentIdent);\n"
        "    if P.NextToken = toInteger then Output(IntToStr(P.TokenInt) + ' at ' + IntToStr(P.SourcePos));\n"
        "    if P.NextToken = toString then Output(P.TokenString);\n"
        "    if (P.NextToken = toFloat) and (P.TokenFloat = 1.5) then Output('float');\n"
        "    P.NextToken; if P.Token = '=' then Output('= on line ' + IntToStr(P.SourceLine));\n"
        "    P.NextToken; P.HexToBinary(MS2); Output(IntToStr(MS2.Size)); P.CheckToken('}');\n"
        "    P.NextToken; if P.TokenSymbolIs('DONE') then P.CheckTokenSymbol('done');\n"
        "    if P.NextToken = toEOF then Output('end of text');\n"  // after the final line break: line 3
        "    try P.CheckToken(toString); except Output(ExceptionParam); end;\n"
        "    try P.ErrorStr('Custom'); except Output(ExceptionParam); end;\n"
        "    try P.Error(5); except Output(ExceptionParam); end;\n"
        "  finally P.Free; end;\n"
        "finally L.Free; MS.Free; MS2.Free; end;";
    EXPECT_EQ(host.Run(Program(body)),
              "Form1.Button|12 at 13|it's|float|= on line 2|2|end of text|String expected on line 3|"
              "Custom on line 3|Parser error 5 on line 3");
}

// ---- collections ----

TEST_F(ClassesImportTest, CollectionsNumberMoveAndFreeTheirItems) {
    // The Ids 0, 1 and 2 follow the order of creation, and Insert(0) puts the newest item, Id 2,
    // first. DisplayName defaults to the class name. Setting Index to 2 moves it last, leaving Id
    // 1 at index 1. Moving the item to Coll2 gives counts 2 and 1, and the item takes Id 0 there.
    // Items[0] := Item is refused by the base class's Assign. Item belongs to Coll2 from then on
    // and is freed with it.
    const std::string body =
        "Coll := TCollection.Create; Coll2 := TCollection.Create;\n"
        "try\n"
        "  Coll.Add; Item := TCollectionItem.Create(Coll); Item := Coll.Insert(0);\n"
        "  Output(IntToStr(Coll.Count) + ' ' + IntToStr(Coll.Items[0].Id) + ' ' + IntToStr(Coll.Items[1].Id) +\n"
        "         ' ' + IntToStr(Item.Index) + ' ' + Item.DisplayName);\n"
        "  Item.Index := 2; Output(IntToStr(Coll.Items[2].Id) + ' ' + IntToStr(Coll.FindItemId(1).Index));\n"
        "  if (Coll.FindItemId(99) = nil) and (Coll.Owner = nil) and (Item.Collection = Coll) then\n"
        "    Output('no item 99, no owner');\n"
        "  Item.Collection := Coll2; Output(IntToStr(Coll.Count) + ' ' + IntToStr(Coll2.Count) + ' ' +\n"
        "         IntToStr(Item.Id));\n"
        "  Coll.BeginUpdate; Coll.Delete(0); Coll.EndUpdate; Output(IntToStr(Coll.Count));\n"
        "  try Coll.Items[0] := Item; Output('assigned'); except Output(ExceptionParam); end;\n"
        "  try Item := Coll.Items[5]; except Output(ExceptionParam); end;\n"
        "  Item.DisplayName := 'ignored'; Coll.Clear; Output(IntToStr(Coll.Count));\n"
        "finally Coll.Free; Coll2.Free; end;";
    EXPECT_EQ(host.Run(Program(body)),
              "3 2 0 0 TCollectionItem|2 1|no item 99, no owner|2 1 0|1|"
              "Cannot assign a TCollectionItem to a TCollectionItem|List index out of bounds (5)|0");
}

// ---- members declared but not bound ----

TEST_F(ClassesImportTest, UnboundMembersCompileButCannotBeLoaded) {
    // Each statement uses a member that is declared but has no runtime binding. Writing Owner is
    // among them, while reading Owner is bound.
    const char* const statements[] = {
        "C.Destroying;",
        "C.FreeNotification(C);",
        "C.InsertComponent(C);",
        "C.RemoveComponent(C);",
        "C.Owner := nil;",
    };
    for (const char* statement : statements) {
        // Compilation reports failure although no compiler message has the type "Error". The cause
        // shows up only as erCannotImport in ExecErrorCode, raised when the compiled code is
        // loaded.
        EXPECT_FALSE(host.Compile(Program(std::string("C := TComponent.Create(nil); ") + statement + " C.Free;")))
            << statement;
        for (std::uint32_t i = 0; i < host.script.CompilerMessageCount(); ++i) {
            EXPECT_NE(host.script.CompilerMessages(i)->ErrorType(), "Error") << statement << ": " << host.Messages();
        }
        EXPECT_EQ(host.script.ExecErrorCode(), erCannotImport) << statement;
    }
    // The same component without those members loads and runs.
    EXPECT_EQ(host.Run(Program("C := TComponent.Create(nil); K1 := C.Owner; Output('loaded'); C.Free;")), "loaded");
}

// ---- the two switches ----

TEST_F(ClassesImportTest, EnableStreamsLeavesOutStreamsAndStreamMembers) {
    // With streams off, a string list still works, and Text still ends with CR LF. TFileStream is
    // an unknown type, reported at column 8, and LoadFromFile an unknown identifier. The runtime
    // importer has no TStream, and TStrings lacks SAVETOFILE but keeps ADD; items are looked up by
    // their capitalised names.
    host.classes.SetEnableStreams(false);
    EXPECT_EQ(host.Run("var L: TStringList; begin L := TStringList.Create; L.Add('a'); Output(L.Text); L.Free; end."),
              "a\r\n");
    EXPECT_EQ(host.Run("var F: TFileStream; begin end."),
              "compile error: [Error] (1:8): Unknown type 'TFileStream'");
    EXPECT_EQ(host.Run("var L: TStringList; begin L.LoadFromFile('x'); end."),
              "compile error: [Error] (1:29): Unknown identifier 'LOADFROMFILE'");
    ASSERT_NE(host.script.RuntimeImporter(), nullptr);
    EXPECT_EQ(host.script.RuntimeImporter()->FindClass("TStream"), nullptr);
    const TPSRuntimeClass* strings = host.script.RuntimeImporter()->FindClass("TStrings");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->FindItem("SAVETOFILE"), nullptr);
    EXPECT_NE(strings->FindItem("ADD"), nullptr);
}

TEST_F(ClassesImportTest, EnableClassesLeavesOnlyTheBasicPart) {
    // With classes off, TComponent stays usable, while TStringList and even the constant fmCreate
    // are unknown to the compiler and TStrings is absent from the runtime importer.
    host.classes.SetEnableClasses(false);
    EXPECT_EQ(host.Run("var C: TComponent; begin C := TComponent.Create(nil); C.Name := 'Only'; Output(C.Name);"
                       " C.Free; end."),
              "Only");
    EXPECT_EQ(host.Run("var L: TStringList; begin end."),
              "compile error: [Error] (1:8): Unknown type 'TStringList'");
    EXPECT_EQ(host.Run("begin Output(IntToStr(fmCreate)); end."),
              "compile error: [Error] (1:23): Unknown identifier 'fmCreate'");
    EXPECT_EQ(host.script.RuntimeImporter()->FindClass("TStrings"), nullptr);
    EXPECT_NE(host.script.RuntimeImporter()->FindClass("TComponent"), nullptr);
}

TEST(ClassesImportPlugin, SwitchesArePublishedAndStartTrue) {
    // Both switches start true. They are also reachable as published properties found by name, so
    // writing one through its TPropInfo changes the getter, while the other still reads 1. The
    // plugin class must derive from TPSPlugin.
    TPSImport_Classes plugin;
    EXPECT_TRUE(plugin.EnableStreams());
    EXPECT_TRUE(plugin.EnableClasses());
    const rtl::TPropInfo* streams = TPSImport_Classes::StaticClass()->FindProperty("EnableStreams");
    const rtl::TPropInfo* classes = TPSImport_Classes::StaticClass()->FindProperty("EnableClasses");
    ASSERT_NE(streams, nullptr);
    ASSERT_NE(classes, nullptr);
    streams->SetOrd(plugin, 0);
    EXPECT_FALSE(plugin.EnableStreams());
    EXPECT_EQ(classes->GetOrd(plugin), 1);
    EXPECT_TRUE(TPSImport_Classes::StaticClass()->InheritsFrom(TPSPlugin::StaticClass()));
}
}  // namespace
}  // namespace ps::testing_support
