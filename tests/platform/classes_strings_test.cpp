// String lists: the text forms (Text, CommaText, DelimitedText), name=value lines, sorting
// with duplicates, locale-aware comparison, change events, index errors, files and streams.
// Expected values of the text-form tables are the platform's behaviour, observed on it.
#include "platform/classes/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/component.h"
#include "platform/classes/delimited_text.h"
#include "platform/classes/locale_compare.h"
#include "platform/classes/streams.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/fallback_codepage.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

// Copies the lines through Get, in list order.
std::vector<std::u16string> linesOf(const TStrings& list) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i).str());
    return lines;
}

// Adds each line through Add, so a sorted list places them in order and may drop or refuse
// duplicates according to its Duplicates setting.
TStringList* fill(TStringList& list, std::initializer_list<const char16_t*> lines) {
    for (const char16_t* line : lines) list.Add(line);
    return &list;
}

// Returns the message of any Exception the action raises, or a marker when none is raised, so a
// missing error shows up as a mismatched text.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message().str();
    }
    return "(no error)";
}

using Lines = std::vector<std::u16string>;

// ---- Splitting ----

struct SplitCase {
    const char16_t* text;
    Lines lines;
};

TEST(StringListText, CommaTextSplitsLikeThePlatform) {
    // Unquoted fields end at a comma or a blank and are trimmed. Quoted fields keep blanks and
    // commas, with "" for a quote. For example "\"ab\"cd,x" gives ab, cd and x. Text that is empty
    // or only blanks gives no lines at all.
    const SplitCase cases[] = {
        {u"a,b,c", {u"a", u"b", u"c"}},
        {u"a b,c", {u"a", u"b", u"c"}},  // a blank ends an unquoted field
        {u"\"a b\",c", {u"a b", u"c"}},
        {u" a , b ", {u"a", u"b"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u",a", {u"", u"a"}},
        {u"a,", {u"a", u""}},
        {u"\"ab\"cd,x", {u"ab", u"cd", u"x"}},  // text after a closing quote starts a field
        {u"\"a\"\"b\",c", {u"a\"b", u"c"}},
        {u"\"abc", {u"abc"}},  // no closing quote: to the end
        {u"", {}},
        {u"   ", {}},
        {u"\"\"", {u""}},
        {u"\"\",\"\"", {u"", u""}},
        {u"a\"b,c", {u"a\"b", u"c"}},  // a quote inside an unquoted field is ordinary
        {u"a\tb", {u"a", u"b"}},
    };
    for (const SplitCase& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(linesOf(list), c.lines) << std::u16string(c.text).size() << " chars: " << UnicodeString(c.text);
    }
}

TEST(StringListText, DelimiterFollowedOnlyByBlanksAddsNoField) {
    // Only a delimiter that is the text's very last character adds the empty field.
    TStringList list;
    // Contrast with "a,", which gives a second, empty line: here a blank follows the comma, so no
    // field is added.
    list.SetCommaText(u"a, ");
    EXPECT_EQ(linesOf(list), (Lines{u"a"}));
}

TEST(StringListText, DelimitedTextWithAndWithoutStrictDelimiter) {
    struct Case {
        const char16_t* text;
        bool strict;
        Lines lines;
        const char16_t* back;
    };
    // Without strict mode a blank also splits ("b c" gives two lines). With it, only the delimiter
    // splits and blanks are kept. Writing back quotes a line containing the delimiter or the quote
    // character, and doubles inner quotes.
    const Case cases[] = {
        {u"a;b c;d", false, {u"a", u"b", u"c", u"d"}, u"a;b;c;d"},
        {u"a;b c;d", true, {u"a", u"b c", u"d"}, u"a;b c;d"},
        {u" a ; b ;", true, {u" a ", u" b ", u""}, u" a ; b ;"},
        {u"\"a;b\"x;c", true, {u"a;b", u"x", u"c"}, u"\"a;b\";x;c"},
        {u"a;\"b c\"", true, {u"a", u"b c"}, u"a;b c"},
        {u"", true, {}, u""},
        {u"a;;", true, {u"a", u"", u""}, u"a;;"},
        {u"x \"y\" z", true, {u"x \"y\" z"}, u"\"x \"\"y\"\" z\""},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetDelimiter(u';');
        list.SetStrictDelimiter(c.strict);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(linesOf(list), c.lines) << UnicodeString(c.text) << " strict " << c.strict;
        EXPECT_EQ(list.DelimitedText().str(), std::u16string(c.back)) << UnicodeString(c.text);
    }
}

TEST(StringListText, CommaTextQuotesWhatNeedsIt) {
    struct Case {
        Lines lines;
        const char16_t* loose;
        const char16_t* strict;
    };
    // Loose output quotes lines with blanks (tab included); strict output quotes only delimiters
    // and quotes. A single empty line is written as "" because empty text reads back as no lines,
    // while two empty lines need only ",".
    const Case cases[] = {
        {{u"a b", u"c"}, u"\"a b\",c", u"a b,c"},
        {{u""}, u"\"\"", u"\"\""},
        {{u"", u""}, u",", u","},
        {{u"a", u"", u"b"}, u"a,,b", u"a,,b"},
        {{u"a\"b"}, u"\"a\"\"b\"", u"\"a\"\"b\""},
        {{u"a,b"}, u"\"a,b\"", u"\"a,b\""},
        {{u"tab\t"}, u"\"tab\t\"", u"tab\t"},
        {{u"x;y"}, u"x;y", u"x;y"},
        {{}, u"", u""},
    };
    for (const Case& c : cases) {
        TStringList list;
        for (const auto& line : c.lines) list.Add(UnicodeString(std::u16string_view(line)));
        EXPECT_EQ(list.CommaText().str(), std::u16string(c.loose));
        list.SetStrictDelimiter(true);
        EXPECT_EQ(list.DelimitedText().str(), std::u16string(c.strict));
    }
    // A character of code 0 counts as a blank too, and survives the round trip.
    const std::u16string withNul(u"nul\0x", 5);
    TStringList list;
    list.Add(UnicodeString(std::u16string_view(withNul)));
    EXPECT_EQ(list.CommaText().str(), std::u16string(u"\"nul\0x\"", 7));
    list.SetCommaText(list.CommaText());
    EXPECT_EQ(linesOf(list), (Lines{withNul}));
}

TEST(StringListText, CommaTextRoundTripsAwkwardLines) {
    TStringList list;
    fill(list, {u" lead", u"trail ", u"\"", u"", u"x,y", u"tab\there", u"plain"});
    TStringList copy;
    // Leading and trailing blanks, a lone quote, an empty line, a comma and a tab all come back
    // unchanged.
    copy.SetCommaText(list.CommaText());
    EXPECT_EQ(linesOf(copy), linesOf(list));
}

TEST(StringListText, CommaTextIgnoresDelimiterAndQuoteSettings) {
    TStringList list;
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'\'');
    // CommaText always uses a comma and the double quote, whatever Delimiter and QuoteChar say;
    // only DelimitedText follows those settings.
    list.SetCommaText(u"a;b,\"c d\"");
    EXPECT_EQ(linesOf(list), (Lines{u"a;b", u"c d"}));
    EXPECT_EQ(list.CommaText().str(), u"a;b,\"c d\"");
    EXPECT_EQ(list.DelimitedText().str(), u"'a;b';'c d'");
}

TEST(StringListText, TextSplitsAtCrLfLfAndCr) {
    // CRLF, LF and CR each end one line, so "\n\r" is two breaks with an empty line between. A
    // trailing break adds no empty line.
    const SplitCase cases[] = {
        {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {u"a\r\n", {u"a"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"\r\n", {u""}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"a\r", {u"a"}},
        {u"", {}},
    };
    for (const SplitCase& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(linesOf(list), c.lines) << UnicodeString(c.text);
    }
    TStringList list;
    fill(list, {u"a", u"", u"b"});
    // Text writes CRLF after every line, the last one included.
    EXPECT_EQ(list.Text().str(), u"a\r\n\r\nb\r\n");
    EXPECT_EQ(list.GetText().str(), list.Text().str());
}

// ---- Name=value lines ----

TEST(StringListValues, ReadsNamesAndValues) {
    TStringList list;
    // The name is the part before the first '='. A line without '=' has an empty name and an empty
    // value, and "e=f=g" has the value "f=g".
    fill(list, {u"a=1", u"B=2", u"c", u"=x", u"d=", u"e=f=g"});
    const Lines names = {u"a", u"B", u"", u"", u"d", u"e"};
    const Lines values = {u"1", u"2", u"", u"x", u"", u"f=g"};
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Names(i).str(), names[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(list.ValueFromIndex(i).str(), values[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(list.Values(u"b").str(), u"2");  // names ignore letter case
    EXPECT_EQ(list.Values(u"c").str(), u"");   // a line without "=" has no name
    // Matches "=x", whose name is empty, not "c", which has no '=' at all.
    EXPECT_EQ(list.Values(u"").str(), u"x");
    EXPECT_EQ(list.Values(u"zz").str(), u"");
    EXPECT_EQ(list.IndexOfName(u"E"), 5);
    EXPECT_EQ(list.IndexOfName(u"c"), -1);
}

TEST(StringListValues, WritesReplaceAppendAndDelete) {
    TStringList list;
    fill(list, {u"a=1", u"B=2", u"c"});
    list.SetValues(u"b", u"new");  // replaced in place, under the name as written now
    EXPECT_EQ(linesOf(list), (Lines{u"a=1", u"b=new", u"c"}));
    // A name not yet present is appended as a new line.
    list.SetValues(u"e", u"5");
    EXPECT_EQ(linesOf(list), (Lines{u"a=1", u"b=new", u"c", u"e=5"}));
    list.SetValues(u"A", u"");  // an empty value deletes the line
    EXPECT_EQ(linesOf(list), (Lines{u"b=new", u"c", u"e=5"}));
    list.SetValues(u"zz", u"");  // deleting a missing name changes nothing
    EXPECT_EQ(linesOf(list), (Lines{u"b=new", u"c", u"e=5"}));
    list.SetValueFromIndex(0, u"v");
    EXPECT_EQ(list.Get(0).str(), u"b=v");
    // An empty value deletes the line even though "c" has no '='.
    list.SetValueFromIndex(1, u"");
    EXPECT_EQ(linesOf(list), (Lines{u"b=v", u"e=5"}));
}

TEST(StringListValues, SortedListKeepsItsOrderOnWrites) {
    TStringList list;
    list.SetSorted(true);
    list.SetValues(u"m", u"1");
    list.SetValues(u"c", u"2");
    EXPECT_EQ(linesOf(list), (Lines{u"c=2", u"m=1"}));
    // Replacing a line of a sorted list is refused before anything changes.
    EXPECT_EQ(messageOf([&] { list.SetValues(u"c", u"3"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(linesOf(list), (Lines{u"c=2", u"m=1"}));
}

// ---- Sorting, duplicates, searching ----

TEST(StringListSorted, DuplicatesDecideWhatAddDoes) {
    TStringList list;
    list.SetSorted(true);
    // The default Duplicates mode ignores an equal line, and comparison ignores case: "B" returns
    // index 1 of the existing "b" and adds nothing.
    EXPECT_EQ(list.Add(u"b"), 0);
    EXPECT_EQ(list.Add(u"a"), 0);
    EXPECT_EQ(list.Add(u"B"), 1);  // dupIgnore: the existing line's index
    EXPECT_EQ(list.Add(u"c"), 2);
    EXPECT_EQ(linesOf(list), (Lines{u"a", u"b", u"c"}));

    list.SetDuplicates(dupAccept);
    EXPECT_EQ(list.Add(u"B"), 1);  // before the equal line already there
    EXPECT_EQ(linesOf(list), (Lines{u"a", u"B", u"b", u"c"}));

    list.SetDuplicates(dupError);
    try {
        // The refused add leaves the count at 4.
        list.Add(u"A");
        FAIL() << "a duplicate was added";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message().str(), "String list does not allow duplicates");
    }
    EXPECT_EQ(list.Count(), 4);
}

TEST(StringListSorted, SortingKeepsDuplicatesWhenAccepted) {
    TStringList list;
    list.SetDuplicates(dupAccept);
    fill(list, {u"b", u"a", u"c", u"B", u"a"});
    // Sorting is stable: of the case-insensitively equal "b" and "B", the one added first stays
    // first.
    list.SetSorted(true);
    EXPECT_EQ(linesOf(list), (Lines{u"a", u"a", u"b", u"B", u"c"}));  // stable: b before B
    // Switching case sensitivity re-sorts: lower case before upper case of the same letter.
    list.SetCaseSensitive(true);
    EXPECT_EQ(linesOf(list), (Lines{u"a", u"a", u"b", u"B", u"c"}));
    list.SetSorted(false);
    // Unsorted, b and B are swapped to B, b. Re-sorting with case sensitivity puts the lower case
    // first again.
    list.Exchange(2, 3);
    list.SetSorted(true);
    EXPECT_EQ(linesOf(list), (Lines{u"a", u"a", u"b", u"B", u"c"}));
}

TEST(StringListSorted, FindGivesPositionOrInsertionPoint) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    fill(list, {u"a", u"B", u"b", u"c"});
    struct Case {
        const char16_t* text;
        bool found;
        int index;
    };
    // An equal line gives its index; otherwise Find gives the index where the text would be
    // inserted ("bb" at 3, "z" at 4 = Count). The two equal b lines sit at 1 and 2, and Find gives
    // 1.
    const Case cases[] = {{u"b", true, 1}, {u"bb", false, 3}, {u"0", false, 0}, {u"z", false, 4}, {u"A", true, 0}};
    for (const Case& c : cases) {
        int index = -7;
        EXPECT_EQ(list.Find(c.text, index), c.found) << UnicodeString(c.text);
        EXPECT_EQ(index, c.index) << UnicodeString(c.text);
    }
    EXPECT_EQ(list.IndexOf(u"C"), 3);
    EXPECT_EQ(list.IndexOf(u"d"), -1);
}

TEST(StringListSorted, OrderChangingOperationsAreRefusedBeforeAnyChange) {
    TStringList list;
    fill(list, {u"b", u"a", u"c"});
    list.SetSorted(true);
    const Lines before = linesOf(list);
    // Insert, Put and Move each raise before the list changes, so the lines stay sorted.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { list.Insert(0, u"x"); }, [&] { list.Put(0, u"x"); }, [&] { list.Move(0, 2); }}) {
        EXPECT_EQ(messageOf(action), "Operation not allowed on sorted list");
        EXPECT_EQ(linesOf(list), before);
    }
}

TEST(StringListCompare, SortIsLocaleAwareAndIgnoresCase) {
    // The collation locale is global, so it is reset to "" at the end of the run for whatever runs
    // next.
    SetCollationLocale("en_US");
    TStringList list;
    fill(list, {u"b", u"\u00E9t\u00E9", u"Z", u"a", u"ete", u"A", u"_x"});
    list.Sort();
    // Ordinal order would put "Z" and "A" first and the accented word last.
    EXPECT_EQ(linesOf(list), (Lines{u"_x", u"a", u"A", u"b", u"ete", u"\u00E9t\u00E9", u"Z"}));
    EXPECT_EQ(list.IndexOf(u"\u00C9T\u00C9"), 5);  // upper-case accented letters match too
    EXPECT_EQ(list.IndexOf(u"etE"), 4);            // but accents are not ignored
    SetCollationLocale("");
}

TEST(StringListCompare, CroatianLettersSortAsCroatianDoes) {
    // Reset afterwards, like every locale change here.
    SetCollationLocale("hr_HR.UTF-8");
    TStringList list;
    fill(list, {u"\u010Dovjek", u"dan", u"cesta", u"njiva", u"nula"});
    list.Sort();
    // č follows c; nj is a letter of its own after n.
    EXPECT_EQ(linesOf(list), (Lines{u"cesta", u"\u010Dovjek", u"dan", u"nula", u"njiva"}));
    SetCollationLocale("");
}

TEST(StringListCompare, CaseSensitiveListsTellCaseApart) {
    TStringList list;
    fill(list, {u"Abc", u"abc"});
    // Letter case is ignored by default, so "ABC" finds "Abc" at index 0.
    EXPECT_EQ(list.IndexOf(u"ABC"), 0);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(u"ABC"), -1);
    EXPECT_EQ(list.IndexOf(u"abc"), 1);
    // With case taken into account, lower case orders before upper case.
    EXPECT_LT(AnsiCompareStr(u"a", u"A"), 0);
    EXPECT_EQ(AnsiCompareText(u"stra\u00DFe", u"STRA\u00DFE"), 0);
    // Texts the collator cannot tell apart still differ unless equal up to case.
    EXPECT_NE(AnsiCompareText(u"a\u0001", u"a"), 0);
    EXPECT_NE(AnsiCompareStr(u"a\u0001", u"a"), 0);
}

// ---- Events ----

struct EventLog {
    std::vector<std::string> calls;
    TObject* sender = nullptr;
};

// data is the EventLog handed to MakeNotifyEvent. The sender is kept to check that the list
// reports itself.
void logChange(void* data, TObject* sender) {
    auto* log = static_cast<EventLog*>(data);
    log->calls.push_back("change");
    log->sender = sender;
}
void logChanging(void* data, TObject*) { static_cast<EventLog*>(data)->calls.push_back("changing"); }

TEST(StringListEvents, FireAroundEveryChangeAndOnceAroundAnUpdate) {
    EventLog log;
    TStringList list;
    list.SetOnChange(MakeNotifyEvent(&logChange, &log));
    list.SetOnChanging(MakeNotifyEvent(&logChanging, &log));
    const std::vector<std::string> pair = {"changing", "change"};

    // Clearing an empty list changes nothing, so neither event fires.
    list.Clear();  // nothing to clear: no events
    EXPECT_TRUE(log.calls.empty());
    list.Add(u"q");
    EXPECT_EQ(log.calls, pair);
    EXPECT_EQ(log.sender, &list);

    log.calls.clear();
    // Updates nest: only the outermost EndUpdate fires, and three changes give a single
    // changing/change pair.
    list.BeginUpdate();
    list.Add(u"r");
    list.BeginUpdate();
    list.Delete(0);
    list.EndUpdate();
    list.Add(u"s");
    list.EndUpdate();
    EXPECT_EQ(log.calls, pair);

    log.calls.clear();
    // Replacing the whole text is one change, not one per line.
    list.SetText(u"x\ny\nz");
    EXPECT_EQ(log.calls, pair);

    // Every kind of change fires, each once.
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { list.Put(0, u"w"); }, [&] { list.Exchange(0, 1); }, [&] { list.Move(0, 2); },
             [&] { list.PutObject(0, &list); }, [&] { list.Sort(); }, [&] { list.SetValues(u"k", u"v"); }}) {
        log.calls.clear();
        change();
        EXPECT_EQ(log.calls, pair);
    }

    log.calls.clear();
    // With OnChange emptied, only OnChanging still fires.
    list.SetOnChange({});
    list.Add(u"t");
    EXPECT_EQ(log.calls, std::vector<std::string>{"changing"});
}

TEST(StringListEvents, RegisteredCallersFireTheMethodPointersTheyKnow) {
    static int scriptCalls = 0;
    static int marker = 0;
    // Captureless, so it reaches the counters through statics. It returns true only for the method
    // pointer it recognises, so other events are left for other callers.
    const TNotifyEventCaller caller = [](const TMethod& event, TObject*) {
        if (event.Code != &marker) return false;
        ++scriptCalls;
        return true;
    };
    RegisterNotifyEventCaller(caller);
    // Registering the same caller twice keeps one entry, so one change counts 1 and not 2.
    RegisterNotifyEventCaller(caller);  // once only
    TStringList list;
    list.SetOnChange(TMethod{&marker, nullptr});
    list.Add(u"a");
    EXPECT_EQ(scriptCalls, 1);
    // Removes the caller so it does not stay registered after this run.
    UnregisterNotifyEventCaller(caller);
}

TEST(StringListEvents, AnErrorInAHandlerReachesTheCaller) {
    TStringList list;
    // OnChanging fires before the change, so its exception leaves Add with nothing added.
    list.SetOnChanging(MakeNotifyEvent([](void*, TObject*) { throw EListError("refused"); }));
    EXPECT_EQ(messageOf([&] { list.Add(u"a"); }), "refused");
    EXPECT_EQ(list.Count(), 0);
}

// ---- Errors and the other members ----

TEST(StringListErrors, IndexesOutsideTheListRaiseListErrors) {
    TStringList list;
    fill(list, {u"a", u"b"});
    // Each message names the bad index. Insert accepts up to Count (2), so 3 fails. Move checks
    // its destination too. A capacity below the 2 lines held is refused.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { list.Get(2); }, "List index out of bounds (2)"},
        {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
        {[&] { list.Put(5, u"x"); }, "List index out of bounds (5)"},
        {[&] { list.Delete(2); }, "List index out of bounds (2)"},
        {[&] { list.Insert(3, u"x"); }, "List index out of bounds (3)"},
        {[&] { list.GetObject(9); }, "List index out of bounds (9)"},
        {[&] { list.Exchange(0, 4); }, "List index out of bounds (4)"},
        {[&] { list.Move(0, 2); }, "List index out of bounds (2)"},
        {[&] { list.Names(7); }, "List index out of bounds (7)"},
        {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
    };
    for (const auto& [action, message] : cases) {
        try {
            action();
            ADD_FAILURE() << "no error for " << message;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message().str(), message);
        }
    }
    EXPECT_EQ(linesOf(list), (Lines{u"a", u"b"}));
}

TEST(StringListMembers, ObjectsTravelWithTheirLines) {
    TObject one, two;
    TStringList list;
    list.AddObject(u"one", &one);
    list.InsertObject(0, u"two", &two);
    list.Add(u"three");
    // Trace: two, one, three becomes one, three, two after Move, and Exchange(0, 2) gives two,
    // three, one.
    list.Move(0, 2);
    EXPECT_EQ(linesOf(list), (Lines{u"one", u"three", u"two"}));
    EXPECT_EQ(list.GetObject(2), &two);
    list.Exchange(0, 2);
    EXPECT_EQ(list.GetObject(0), &two);
    EXPECT_EQ(list.IndexOfObject(&one), 2);
    // "three" was added without an object, so searching for nullptr finds it at 1.
    EXPECT_EQ(list.IndexOfObject(nullptr), 1);

    TStringList copy;
    copy.AddStrings(&list);
    // The three lines are added once more, not repeatedly as the list grows, and their objects
    // come along.
    copy.AddStrings(&copy);  // adding a list to itself doubles it once
    EXPECT_EQ(copy.Count(), 6);
    EXPECT_EQ(copy.GetObject(3), &two);
}

TEST(StringListMembers, APlainTStringsHasNoStorage) {
    // A plain TStrings built by class reference has no line storage, so each operation raises
    // EAbstractError.
    std::unique_ptr<TObject> made(TStrings::StaticClass()->Create());
    auto* strings = CheckedCast<TStrings>(made.get());
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { strings->Add(u"a"); }, [&] { strings->Count(); }, [&] { strings->Text(); },
             [&] { strings->Clear(); }}) {
        EXPECT_EQ(messageOf(action), "Abstract Error");
    }
    EXPECT_THROW(strings->Get(0), EAbstractError);
}

TEST(StringListMembers, EqualsComparesLinesWithCase) {
    TStringList a, b;
    fill(a, {u"x", u"y"});
    fill(b, {u"x", u"Y"});
    // "y" and "Y" differ: Equals takes letter case into account, as well as the line count.
    EXPECT_FALSE(a.Equals(&b));
    b.Put(1, u"y");
    EXPECT_TRUE(a.Equals(&b));
    b.Add(u"z");
    EXPECT_FALSE(a.Equals(&b));
    EXPECT_FALSE(a.Equals(nullptr));
}

TEST(StringListMembers, AssignCopiesListsAndRefusesOtherClasses) {
    TStringList source;
    source.SetDuplicates(dupAccept);
    fill(source, {u"b", u"a", u"a"});
    source.SetSorted(true);
    // source now holds two "a" lines while its mode forbids duplicates.
    source.SetDuplicates(dupError);  // the copy must not trip over the duplicates

    TStringList target;
    fill(target, {u"old"});
    // The old line is dropped. The lines come over with their duplicates, together with the Sorted
    // and Duplicates settings.
    target.Assign(&source);
    EXPECT_EQ(linesOf(target), (Lines{u"a", u"a", u"b"}));
    EXPECT_TRUE(target.Sorted());
    EXPECT_EQ(target.Duplicates(), dupError);

    // nil is named in the message like a class; a refused Assign leaves the 3 lines alone.
    EXPECT_EQ(messageOf([&] { target.Assign(nullptr); }), "Cannot assign a nil to a TStringList");
    TComponent component(nullptr);
    EXPECT_EQ(messageOf([&] { target.Assign(&component); }), "Cannot assign a TComponent to a TStringList");
    EXPECT_THROW(target.Assign(&component), EConvertError);
    EXPECT_EQ(target.Count(), 3);
}

TEST(StringListMembers, OwnedObjectsAreFreedWithTheirLines) {
    static int freed = 0;
    // A local class cannot capture locals, so the count is a static.
    struct Counted : TObject {
        ~Counted() override { ++freed; }
    };
    {
        TStringList list;
        list.SetOwnsObjects(true);
        list.AddObject(u"a", new Counted);
        list.AddObject(u"b", new Counted);
        list.AddObject(u"c", new Counted);
        // With OwnsObjects set, deleting a line frees its object; destroying the list frees the
        // other two.
        list.Delete(0);
        EXPECT_EQ(freed, 1);
    }
    EXPECT_EQ(freed, 3);
}

// ---- Files and streams ----

class StringListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Files are written and read with UTF-8 as the legacy code page. TearDown resets both
        // code-page settings, since they are global.
        SetAnsiCodePage("UTF-8");
        std::string pattern = (fs::temp_directory_path() / "tavrin-strings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        SetAnsiCodePage("");
        SetFallbackCodePage("");
        fs::remove_all(dir_);
    }
    UnicodeString path(const char* name) const { return Utf8ToUtf16((dir_ / name).string()); }
    std::string write(const char* name, std::string_view bytes) const {
        const std::string file = (dir_ / name).string();
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string read(const char* name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

TEST_F(StringListFileTest, SavingWritesTheEncodingTheFileWasReadWith) {
    // The encoding is detected on loading: a UTF-8 mark, a UTF-16 little-endian mark, plain text,
    // and bytes that are not valid UTF-8. Saving writes the same encoding and mark again, byte for
    // byte.
    const std::pair<const char*, std::string> files[] = {
        {"bom.txt", "\xEF\xBB\xBF" "a=1\r\n\xC5\xBE" "aba\r\n"},
        {"utf16.txt", std::string("\xFF\xFE" "a\0=\0" "1\0\r\0\n\0~\1\r\0\n\0", 18)},
        {"plain.txt", "a=1\r\nb\r\n"},
        {"legacy.txt", "a=1\r\nCaf\xE9\r\n"},  // not UTF-8: read in the legacy code page
    };
    for (const auto& [name, bytes] : files) {
        write(name, bytes);
        TStringList list;
        list.LoadFromFile(path(name));
        EXPECT_EQ(list.Values(u"a").str(), u"1") << name;
        list.SaveToFile(path("out.txt"));
        EXPECT_EQ(read("out.txt"), bytes) << name;
    }
}

// A list read from a file written on Windows in a multi-byte code page is saved in that code
// page: unchanged lines give their bytes again, added lines are encoded in it.
TEST_F(StringListFileTest, AListReadInTheFallbackCodePageIsSavedInIt) {
    SetFallbackCodePage("windows-932");
    const std::string bytes = "\x93\xFA\x96{=\x8C\xEA\r\n\x87\x90\r\n";  // the second line: a duplicate code
    write("japanese.txt", bytes);
    TStringList list;
    list.LoadFromFile(path("japanese.txt"));
    // The fallback is cleared before saving, so the save relies on the encoding the list recorded
    // when loading.
    SetFallbackCodePage("");
    EXPECT_EQ(list.Values(u"\u65E5\u672C").str(), u"\u8A9E");
    EXPECT_EQ(list.Encoding().codePage, "windows-932");
    list.SaveToFile(path("japanese.txt"));
    EXPECT_EQ(read("japanese.txt"), bytes);

    list.Add(u"\u30C6");
    list.SaveToFile(path("japanese.txt"));
    // The added line is encoded in the recorded code page as well.
    EXPECT_EQ(read("japanese.txt"), bytes + "\x83" "e\r\n");
}

TEST_F(StringListFileTest, ChangedLinesKeepTheByteOrderMark) {
    write("bom.txt", "\xEF\xBB\xBF" "x\r\n");
    TStringList list;
    list.LoadFromFile(path("bom.txt"));
    list.Add(u"\u017E");
    list.SaveToFile(path("bom.txt"));
    // The file's UTF-8 mark is kept, and the added line is written in UTF-8.
    EXPECT_EQ(read("bom.txt"), "\xEF\xBB\xBF" "x\r\n\xC5\xBE\r\n");
}

TEST_F(StringListFileTest, FilesThatCannotBeOpenedOrCreatedRaiseNamingTheFile) {
    TStringList list;
    list.Add(u"keep");
    try {
        list.LoadFromFile(path("missing.txt"));
        FAIL() << "a missing file was read";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().view().find("missing.txt"), std::string_view::npos) << e.Message();
    }
    // A failed load leaves the existing line in place.
    EXPECT_EQ(list.Count(), 1);
    try {
        list.SaveToFile(path("no-such-dir/out.txt"));
        FAIL() << "a file was created in a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_NE(e.Message().view().find("no-such-dir/out.txt"), std::string_view::npos) << e.Message();
    }
}

TEST_F(StringListFileTest, StreamsCarryTheTextFromTheirPosition) {
    TStringList list;
    list.SetEncoding(TextFormat{TextEncoding::Utf8Bom, "UTF-8"});
    fill(list, {u"one", u"\u010Dtiri"});
    TMemoryStream stream;
    stream.WriteBuffer("head", 4);
    // Saving starts at the stream's current position, after "head".
    list.SaveToStream(&stream);
    EXPECT_EQ(stream.Size(), 4 + 3 + 5 + 8);  // head, mark, "one" CR LF, "\u010Dtiri" CR LF

    stream.SetPosition(4);
    TStringList back;
    // Loading starts at position 4, finds the mark there, and records the encoding as UTF-8 with
    // mark.
    back.LoadFromStream(&stream);
    EXPECT_EQ(linesOf(back), linesOf(list));
    EXPECT_EQ(back.Encoding().encoding, TextEncoding::Utf8Bom);
}

}  // namespace
}  // namespace rtl
