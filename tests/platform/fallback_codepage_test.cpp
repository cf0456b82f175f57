/*
 * Covers the step from a POSIX locale to a Windows code page. It checks how a locale name becomes
 * a code page number, which environment variable supplies the locale name, how a number becomes a
 * "windows-" name, and how a set override takes the place of the choice the environment makes.
 * ScopedVariable sets or removes one variable for a single loop pass and puts the old value back
 * when the pass ends, so no case sees what an earlier case set. The override test reads
 * FallbackCodePage first so it can check that clearing the override returns exactly that value.
 */
#include "platform/fallback_codepage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/exceptions.h"

namespace rtl {
namespace {

// The language part sets the code page. For Chinese the territory also matters (TW and HK give
// 950), the @latin and @cyrillic modifiers decide for Serbian and Uzbek, and the charset suffix
// never changes the result. An unknown language, the three-letter "hrv", and the C, POSIX or empty
// names all give 1252.
TEST(FallbackCodePageTest, EachLanguageGetsTheCodePageWindowsGivesIt) {
    const struct {
        const char* locale;
        int codePage;
    } cases[] = {
        // Central European languages
        {"hr_HR.UTF-8", 1250}, {"hr_HR", 1250}, {"hr", 1250}, {"cs_CZ.UTF-8", 1250}, {"pl_PL.UTF-8", 1250},
        {"hu_HU.UTF-8", 1250}, {"sk_SK.UTF-8", 1250}, {"sl_SI.UTF-8", 1250}, {"ro_RO.UTF-8", 1250},
        {"bs_BA.UTF-8", 1250}, {"sr_RS.UTF-8@latin", 1250}, {"sr_RS@latin", 1250},
        // Cyrillic: Serbian without the Latin modifier is Cyrillic
        {"ru_RU.UTF-8", 1251}, {"bg_BG.UTF-8", 1251}, {"uk_UA.UTF-8", 1251}, {"sr_RS.UTF-8", 1251},
        {"mk_MK.UTF-8", 1251}, {"be_BY.UTF-8", 1251}, {"uz_UZ.UTF-8@cyrillic", 1251},
        // One code page each
        {"el_GR.UTF-8", 1253}, {"tr_TR.UTF-8", 1254}, {"uz_UZ.UTF-8", 1254}, {"he_IL.UTF-8", 1255},
        {"ar_EG.UTF-8", 1256}, {"fa_IR.UTF-8", 1256}, {"lt_LT.UTF-8", 1257}, {"lv_LV.UTF-8", 1257},
        {"et_EE.UTF-8", 1257}, {"vi_VN.UTF-8", 1258}, {"th_TH.UTF-8", 874},
        // East Asian double-byte code pages
        {"ja_JP.UTF-8", 932}, {"ja_JP.eucJP", 932}, {"zh_CN.UTF-8", 936}, {"zh_SG.UTF-8", 936}, {"zh", 936},
        {"zh_TW.UTF-8", 950}, {"zh_HK.UTF-8", 950}, {"ko_KR.UTF-8", 949},
        // Western languages, languages without a code page of their own, the C locale
        {"de_DE.UTF-8", 1252}, {"en_US.UTF-8", 1252}, {"fr_FR@euro", 1252}, {"C", 1252}, {"C.UTF-8", 1252},
        {"POSIX", 1252}, {"", 1252}, {"hy_AM.UTF-8", 1252}, {"hrv", 1252},
        // Upper-case language parts are the same language
        {"HR_hr.UTF-8", 1250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowsCodePageOfLocale(c.locale), c.codePage) << c.locale;
    }
}

// Sets an environment variable for the length of a scope and restores it afterwards.
class ScopedVariable {
public:
    // The old value is copied into a string because the storage getenv returns may change once the
    // variable is set again. A null value removes the variable instead of setting it.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    // The variable gets its earlier value back, or is removed if it had none before.
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object. Every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FallbackCodePageTest, TheLocaleNameComesFromLcAllThenLcCtypeThenLang) {
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"de_DE.UTF-8", "hr_HR.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"},
        {nullptr, "hr_HR.UTF-8", "ru_RU.UTF-8", "hr_HR.UTF-8"},
        {"", "", "ru_RU.UTF-8", "ru_RU.UTF-8"},  // empty variables do not count
        {nullptr, nullptr, nullptr, "C"},
    };
    // A nullptr removes the variable, so each case sees only what it lists. An empty variable
    // counts as unset and the lookup falls through to the next one, and when all three are missing
    // the result is "C".
    for (const auto& c : cases) {
        ScopedVariable lcAll("LC_ALL", c.lcAll);
        ScopedVariable lcCtype("LC_CTYPE", c.lcCtype);
        ScopedVariable lang("LANG", c.lang);
        EXPECT_EQ(CharacterLocaleName(), c.expected);
    }
}

TEST(FallbackCodePageTest, CodePagesAreNamedByTheirWindowsNumbers) {
    EXPECT_EQ(CodePageOfNumber("1250"), "windows-1250");
    EXPECT_EQ(CodePageOfNumber("932"), "windows-932");
    EXPECT_EQ(CodePageOfNumber("65001"), "windows-65001");
    // Only a plain decimal number in the known range is accepted. A sign, trailing characters,
    // zero, too many digits and a name that already carries the prefix are all refused, and the
    // message quotes the input as given.
    for (const char* unknown : {"", "abc", "1250x", "-1250", "99999", "0", "windows-1250", "12345678901"}) {
        try {
            CodePageOfNumber(unknown);
            ADD_FAILURE() << "accepted \"" << unknown << "\"";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), AnsiString("Unknown code page \"" + std::string(unknown) + "\""));
        }
    }
}

TEST(FallbackCodePageTest, AnOverrideReplacesTheEnvironmentsChoiceUntilCleared) {
    const std::string fromEnvironment = FallbackCodePage();
    SetFallbackCodePage("windows-1251");
    EXPECT_EQ(FallbackCodePage(), "windows-1251");
    // A rejected name raises EConvertError and keeps the override already in place. The empty
    // string clears the override, and the environment's choice comes back.
    EXPECT_THROW(SetFallbackCodePage("no-such-code-page"), EConvertError);
    EXPECT_EQ(FallbackCodePage(), "windows-1251");  // a rejected name changes nothing
    SetFallbackCodePage("");
    EXPECT_EQ(FallbackCodePage(), fromEnvironment);
}

}  // namespace
}  // namespace rtl
