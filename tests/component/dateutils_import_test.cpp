// The DateUtils import through the script component: the day numbers the format relies on,
// impossible dates and times, the week day, Unix times both ways, taking values apart through
// var parameters, text in the short date format, the clock, the exported TDateTime type,
// names the import does not have, and an image compiled earlier binding its routines by name.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/image_format.h"
#include "platform/format_settings.h"
#include "tests/component/import_script.h"

namespace ps::testing_support {
namespace {

// Program wraps a body in a whole script that declares every variable the cases use, with D and E
// as TDateTime, the Word parts for decoding, U as Int64 and B as Boolean. The body starts on row 3
// of the text, which is why the DaysBetween compile error reports (3:17).
std::string Program(const std::string& body) {
    return "var D, E: TDateTime; Y, M, Dd, H, N, S, Ms: Word; U: Int64; B: Boolean;\nbegin\n" + body + "\nend.";
}

// Regional settings of the test's own, restored afterwards.
class DateUtilsImportTest : public ::testing::Test {
protected:
    // The global FormatSettings are copied before they are changed, so DateToStr, StrToDate,
    // FormatDateTime and FloatToStr give the same text on any machine. The destructor puts the
    // copy back, so later tests see the settings they had. Under these settings 9 March 2024
    // prints as "09.03.2024".
    DateUtilsImportTest() : saved_(rtl::FormatSettings) {
        rtl::FormatSettings.DecimalSeparator = u'.';
        rtl::FormatSettings.DateSeparator = u'.';
        rtl::FormatSettings.ShortDateFormat = u"dd.mm.yyyy";
    }
    ~DateUtilsImportTest() override { rtl::FormatSettings = saved_; }

    // What names the case in failure messages, Body is the script body, and Expected is the text
    // Run returns: the Output lines joined by "|".
    struct Case {
        const char* What;
        const char* Body;
        const char* Expected;
    };
    // Every case compiles and runs its own program on the same host. Run clears the collected
    // output first, so no lines carry over from one case to the next, and EXPECT_EQ lets the
    // remaining cases run after a failure.
    void RunCases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(host.Run(Program(c.Body)), c.Expected) << c.What;
    }

    ImportScript host;

private:
    rtl::TFormatSettings saved_;
};

// Day numbers count from 30 December 1899 as day 0, so 1 January 1970 is day 25569 and 1 January
// of year 1 is day -693593. The failing TryEncodeDate leaves D at 7. EncodeDate raises instead,
// and its message becomes the second "|"-joined line.
TEST_F(DateUtilsImportTest, EncodingDates) {
    RunCases({
        {"1 January 1970 is day 25569", "D := EncodeDate(1970, 1, 1); if D = 25569 then Output('25569');",
         "25569"},
        {"the first day and the last", "Output(IntToStr(Round(EncodeDate(1899, 12, 30))) + ' ' +"
                                       " IntToStr(Round(EncodeDate(1, 1, 1))) + ' ' +"
                                       " IntToStr(Round(EncodeDate(9999, 12, 31))));",
         "0 -693593 2958465"},
        {"a leap day", "if EncodeDate(2024, 3, 1) - EncodeDate(2024, 2, 28) = 2 then Output('2 days');", "2 days"},
        {"29 February 2023 does not exist",
         "D := 7; B := TryEncodeDate(2023, 2, 29, D); if not B and (D = 7) then Output('false, D kept');"
         " try D := EncodeDate(2023, 2, 29); Output('encoded'); except Output(ExceptionParam); end;",
         "false, D kept|2023-2-29 is not a valid date"},
        {"month 13, day 0, year 0", "B := TryEncodeDate(2023, 13, 1, D) or TryEncodeDate(2023, 1, 0, D) or"
                                    " TryEncodeDate(0, 1, 1, D); if not B then Output('all false');",
         "all false"},
        {"TryEncodeDate stores a good date", "B := TryEncodeDate(2000, 3, 1, D); if B and (D = 36586) then"
                                             " Output('36586');",
         "36586"},
    });
}

// A time is a fraction of a day, so 12:00 is 0.5, 6:00 is 0.25 and 18:00 is 0.75. Hour 24 and
// minute 60 are refused, and TryEncodeTime again leaves its output variable unchanged.
TEST_F(DateUtilsImportTest, EncodingTimes) {
    RunCases({
        {"noon and a quarter", "if (EncodeTime(12, 0, 0, 0) = 0.5) and (EncodeTime(6, 0, 0, 0) = 0.25) then"
                               " Output('fractions');",
         "fractions"},
        {"an impossible time", "D := 3; B := TryEncodeTime(24, 0, 0, 0, D); if not B and (D = 3) then"
                               " Output('false, D kept'); try D := EncodeTime(1, 60, 0, 0); except"
                               " Output(ExceptionParam); end;",
         "false, D kept|1:60:0.0 is not a valid time"},
        {"TryEncodeTime stores a good time", "B := TryEncodeTime(18, 0, 0, 0, D); if B and (D = 0.75) then"
                                             " Output('0.75');",
         "0.75"},
    });
}

// For -1.25 the date part is 29 December 1899, one day before day 0, and the quarter day gives
// hour 6. DayOfWeek numbers Sunday 1 through Saturday 7. Day 25569 gives 5, 10 March 2024 gives 1,
// 9 March 2024 with 0.99 of a day added still gives 7, and 1 January of year 1 gives 2.
TEST_F(DateUtilsImportTest, TakingValuesApart) {
    RunCases({
        {"DecodeDate and DecodeTime fill their var parameters",
         "D := EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 250); DecodeDate(D, Y, M, Dd);"
         " DecodeTime(D, H, N, S, Ms);"
         " Output(IntToStr(Y) + '-' + IntToStr(M) + '-' + IntToStr(Dd) + ' ' + IntToStr(H) + ':' + IntToStr(N) +"
         " ':' + IntToStr(S) + '.' + IntToStr(Ms));",
         "2024-2-29 13:5:9.250"},
        {"a value before day 0 (the time counts from midnight backwards)",
         "DecodeDate(-1.25, Y, M, Dd); DecodeTime(-1.25, H, N, S, Ms);"
         " Output(IntToStr(Y) + '-' + IntToStr(M) + '-' + IntToStr(Dd) + ' ' + IntToStr(H));",
         "1899-12-29 6"},
        {"DayOfWeek: Thursday, Sunday, Saturday, the first day",
         "Output(IntToStr(DayOfWeek(25569)) + ' ' + IntToStr(DayOfWeek(EncodeDate(2024, 3, 10))) + ' ' +"
         " IntToStr(DayOfWeek(EncodeDate(2024, 3, 9) + 0.99)) + ' ' + IntToStr(DayOfWeek(EncodeDate(1, 1, 1))));",
         "5 1 7 2"},
    });
}

// Unix seconds are (day number - 25569) * 86400, rounded to the nearest second. For example,
// 25568.75 gives -0.25 * 86400 = -21600, and 1.4 and 1.6 seconds after the epoch give 1 and 2.
// 4102444800 does not fit in 32 bits, so its round trip needs the Int64 range.
TEST_F(DateUtilsImportTest, UnixTimesBothWays) {
    RunCases({
        {"the epoch and the day after", "U := DateTimeToUnix(EncodeDate(1970, 1, 1)); D := UnixToDateTime(86400);"
                                        " if D = 25570 then Output(IntToStr(U) + ' 25570');",
         "0 25570"},
        {"before the epoch and with a time of day",
         "Output(IntToStr(DateTimeToUnix(25568.75)) + ' ' + IntToStr(Round(UnixToDateTime(-86400))) + ' ' +"
         " IntToStr(DateTimeToUnix(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0))));",
         "-21600 25568 1709211909"},
        {"round trip of a large value", "U := 4102444800; if DateTimeToUnix(UnixToDateTime(U)) = U then"
                                        " Output('2100-01-01 back');",
         "2100-01-01 back"},
        {"rounding to the nearest second", "Output(IntToStr(DateTimeToUnix(25569 + 1.4 / 86400)) + ' ' +"
                                           " IntToStr(DateTimeToUnix(25569 + 1.6 / 86400)));",
         "1 2"},
    });
}

// StrToDate accepts single-digit parts such as "9.3.2024" under the dd.mm.yyyy format.
// "31.02.2024" has the form of a date but names no real day, so it gives "Invalid date", while
// "tomorrow" gives a format error that quotes the text. In FormatDateTime the "/" prints the '.'
// date separator, quoted text is copied, and d, m and h print without leading zeros.
TEST_F(DateUtilsImportTest, TextInTheShortDateFormatAndFormatDateTime) {
    RunCases({
        {"DateToStr and StrToDate", "D := EncodeDate(2024, 3, 9); Output(DateToStr(D));"
                                    " if StrToDate('9.3.2024') = D then Output('parsed');",
         "09.03.2024|parsed"},
        {"text that is no date", "try D := StrToDate('31.02.2024'); Output('parsed'); except"
                                 " Output(ExceptionParam); end; try D := StrToDate('tomorrow'); except"
                                 " Output(ExceptionParam); end;",
         "Invalid date|\"tomorrow\" is not a valid date format"},
        {"FormatDateTime", "D := EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 9, 0);"
                           " Output(FormatDateTime('yyyy-mm-dd hh:nn:ss', D));"
                           " Output(FormatDateTime('d/m/yy \"at\" h', D));",
         "2024-02-29 13:05:09|29.2.24 at 13"},
    });
}

// The clock is read several times, so the check lets Now fall up to 0.001 of a day past the next
// midnight. Date has no fraction, and Time lies in [0, 1).
TEST_F(DateUtilsImportTest, TheClock) {
    RunCases({
        {"Date is today's midnight, Time the fraction, Now both",
         "D := Date; E := Now; if (Int(D) = D) and (Time >= 0) and (Time < 1) and (E >= D) and (E < D + 1.001) then"
         " Output('consistent'); if D > EncodeDate(2020, 1, 1) then Output('after 2020');",
         "consistent|after 2020"},
    });
}

// FloatToStr prints twelve decimals with the fixture's '.' separator. FindNamedType looks the type
// up by its upper-case name, and its base type shows that TDateTime is stored as a double.
TEST_F(DateUtilsImportTest, TDateTimeIsADoubleExportedByName) {
    ASSERT_EQ(host.Run(Program("D := 1.5; Output(FloatToStr(D));")), "1.500000000000");
    TPSTypeRec* type = host.script.FindNamedType("TDATETIME");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->FBaseType, tcDouble);
}

// The import has no DaysBetween, so compiling fails before anything runs and Run returns the
// compiler's message.
TEST_F(DateUtilsImportTest, RoutinesTheImportDoesNotHaveAreUnknown) {
    EXPECT_EQ(host.Run(Program("Output(IntToStr(DaysBetween(1, 2)));")),
              "compile error: [Error] (3:17): Unknown identifier 'DaysBetween'");
}

// An ImportScript with the DateUtils import compiles the image. A second ImportScript, which never
// compiles anything, loads it and runs EncodeDate and DayOfWeek, so the image finds these routines
// by name. Day 2 is Monday, 1 January 1900, so DayOfWeek gives 2, and day 25570 is 2 January 1970.
TEST_F(DateUtilsImportTest, AnImageCompiledEarlierLoadsWithTheRoutinesBoundByName) {
    ASSERT_TRUE(
        host.Compile(Program("Output(IntToStr(Round(EncodeDate(1970, 1, 2))) + ' ' + IntToStr(DayOfWeek(2)));")));
    rtl::AnsiString image;
    host.script.GetCompiled(image);

    ImportScript other;
    // The handler binds the image's OUTPUT to the second host's own Output, so the line lands in
    // other.output. The lambda captures other by reference, and other outlives the run.
    other.script.OnExecImport = [&other](rtl::TObject*, TPSExec& exec, TPSRuntimeClassImporter&) {
        RegisterDelphiMethod(exec, "OUTPUT", &other, &ImportScript::Output, cdRegister);
    };
    other.script.SetCompiled(image);
    // When the run fails, ExecErrorToString adds the executor's explanation to the assertion
    // message.
    ASSERT_TRUE(other.script.Execute()) << other.script.ExecErrorToString().str();
    ASSERT_EQ(other.output.size(), 1u);
    EXPECT_EQ(other.output[0], "25570 2");
}

}  // namespace
}  // namespace ps::testing_support
