// TPerlRegExList: the member list, the common subject, and the search for the match that
// begins first among all members.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/component/regex/perl_regex_list.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace ps {
namespace {

rtl::UnicodeString U(const std::string& utf8) { return rtl::Utf8ToUtf16(utf8); }
std::string S(const rtl::UnicodeString& text) { return rtl::Utf16ToUtf8(text.view()); }

std::unique_ptr<TPerlRegEx> Pattern(const std::string& pattern) {
    auto re = std::make_unique<TPerlRegEx>();
    re->SetRegEx(U(pattern));
    return re;
}

// Every match of the list in order as "member:offset:text".
std::vector<std::string> AllMatches(TPerlRegExList& list) {
    std::vector<std::string> found;
    for (bool more = list.Match(); more && found.size() < 50; more = list.MatchAgain()) {
        TPerlRegEx* re = list.MatchedRegEx();
        found.push_back(std::to_string(list.IndexOf(re)) + ":" + std::to_string(re->MatchedExpressionOffset()) + ":" +
                        S(re->MatchedExpression()));
    }
    return found;
}

TEST(PerlRegExListTest, MembersAreSearchedTogetherInTextOrder) {
    auto number = Pattern("\\d+");
    auto word = Pattern("[a-z]+");
    auto comma = Pattern(",");
    TPerlRegExList list;
    list.SetSubject(U("ab12,cd čx"));
    EXPECT_EQ(list.Add(number.get()), 0);
    EXPECT_EQ(list.Add(word.get()), 1);
    EXPECT_EQ(list.Add(comma.get()), 2);
    EXPECT_EQ(S(word->Subject()), "ab12,cd čx");  // members get the common subject
    EXPECT_EQ(AllMatches(list), (std::vector<std::string>{"1:1:ab", "0:3:12", "2:5:,", "1:6:cd", "1:11:x"}));
    EXPECT_EQ(list.MatchedRegEx(), nullptr);
    // With no member matched last, MatchAgain searches from the list's Start again.
    list.SetStart(4);
    ASSERT_TRUE(list.MatchAgain());
    EXPECT_EQ(list.MatchedRegEx(), number.get());
    EXPECT_EQ(number->MatchedExpressionOffset(), 4);
    // Match starts over from the first byte.
    ASSERT_TRUE(list.Match());
    EXPECT_EQ(list.MatchedRegEx(), word.get());
    EXPECT_EQ(list.Start(), 1);
}

TEST(PerlRegExListTest, EqualStartsGoToTheEarlierMember) {
    auto a = Pattern("a");
    auto ab = Pattern("ab");
    TPerlRegExList list;
    list.SetSubject(U("abab"));
    list.Add(ab.get());
    list.Add(a.get());
    EXPECT_EQ(AllMatches(list), (std::vector<std::string>{"0:1:ab", "0:3:ab"}));
    list.Clear();
    list.Add(a.get());
    list.Add(ab.get());
    EXPECT_EQ(AllMatches(list), (std::vector<std::string>{"0:1:a", "0:3:a"}));
}

// Members that match the empty text still move on; an empty match and another member's match
// at the same byte are both found, the earlier member's first.
TEST(PerlRegExListTest, EmptyMatchesDoNotRepeat) {
    auto xs = Pattern("x*");
    auto b = Pattern("b");
    TPerlRegExList list;
    list.SetSubject(U("abx"));
    list.Add(xs.get());
    list.Add(b.get());
    EXPECT_EQ(AllMatches(list), (std::vector<std::string>{"0:1:", "0:2:", "1:2:b", "0:3:x", "0:4:"}));
    list.Clear();
    list.Add(b.get());
    list.Add(xs.get());
    EXPECT_EQ(AllMatches(list), (std::vector<std::string>{"1:1:", "0:2:b", "1:3:x", "1:4:"}));
}

TEST(PerlRegExListTest, StartAndStopAreGivenToTheMembers) {
    auto digit = Pattern("\\d");
    TPerlRegExList list;
    list.Add(digit.get());
    list.SetSubject(U("1a2b3c"));
    EXPECT_EQ(list.Start(), 1);
    EXPECT_EQ(list.Stop(), 6);
    list.SetStop(99);
    EXPECT_EQ(list.Stop(), 6);
    list.SetStop(4);
    EXPECT_EQ(digit->Stop(), 4);
    EXPECT_EQ(AllMatches(list), (std::vector<std::string>{"0:1:1", "0:3:2"}));
    list.SetStart(2);
    EXPECT_EQ(digit->Start(), 2);
    ASSERT_TRUE(list.MatchAgain());
    EXPECT_EQ(digit->MatchedExpressionOffset(), 3);
    list.SetStart(0);
    EXPECT_EQ(list.Start(), 1);
}

TEST(PerlRegExListTest, EditingTheListAndIndexErrors) {
    auto a = Pattern("a");
    auto b = Pattern("b");
    auto c = Pattern("c");
    TPerlRegExList list;
    EXPECT_EQ(list.Count(), 0);
    list.Add(a.get());
    list.Insert(0, b.get());
    list.Insert(2, c.get());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.RegEx(0), b.get());
    EXPECT_EQ(list.IndexOf(a.get()), 1);
    EXPECT_EQ(list.IndexOf(c.get()), 2);
    auto missing = Pattern("m");
    EXPECT_EQ(list.IndexOf(missing.get()), -1);
    list.SetRegEx(1, missing.get());
    EXPECT_EQ(list.RegEx(1), missing.get());
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.RegEx(0), missing.get());

    const auto indexError = [](auto&& action) -> std::string {
        try {
            action();
        } catch (const rtl::EListError& e) {
            return e.Message().str();
        }
        return "no error";
    };
    EXPECT_EQ(indexError([&] { list.RegEx(2); }), "List index out of bounds (2)");
    EXPECT_EQ(indexError([&] { list.Delete(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(indexError([&] { list.Insert(3, a.get()); }), "List index out of bounds (3)");
    EXPECT_EQ(indexError([&] { list.SetRegEx(5, a.get()); }), "List index out of bounds (5)");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// A member freed while a list holds it leaves the list instead of dangling there; a list freed
// first leaves nothing behind in its members.
TEST(PerlRegExListTest, FreedMembersAndListsLeaveNoDanglingReferences) {
    auto kept = Pattern("k");
    auto list = std::make_unique<TPerlRegExList>();
    list->SetSubject(U("kx"));
    auto freed = Pattern("x");
    list->Add(freed.get());
    list->Add(kept.get());
    list->Add(freed.get());
    ASSERT_TRUE(list->Match());
    ASSERT_TRUE(list->MatchAgain());
    EXPECT_EQ(list->MatchedRegEx(), freed.get());
    freed.reset();
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->MatchedRegEx(), nullptr);
    EXPECT_EQ(AllMatches(*list), (std::vector<std::string>{"0:1:k"}));

    auto other = std::make_unique<TPerlRegExList>();
    other->Add(kept.get());
    list.reset();
    other.reset();
    kept.reset();  // the sanitizer build checks that nothing freed is touched
}

}  // namespace
}  // namespace ps
