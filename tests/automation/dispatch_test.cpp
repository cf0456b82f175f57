// Automation objects: members found by name in any letter case, positional and named arguments
// placed by parameter name, property reads and writes, the default member, reference counting,
// errors as EOleError, and the table of programmatic identifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/dispatch_object.h"
#include "automation/ole_calls.h"
#include "automation/ole_registry.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"

namespace rtl {
namespace {

// Counts live Sample objects: the constructor adds one and the destructor removes one. A test can
// therefore check that every object made through NewDispatch was released once its Variants went
// out of scope.
int g_alive = 0;

// Goes through the Unicode string form of any Variant, so a number such as 1 compares as "1".
std::string Text(const Variant& v) { return Utf16ToUtf8(VarToUnicodeStr(v).view()); }

// A small automation class: Items(Index) as the default member over a property without
// parameters, a method with three named parameters, and a property with a write.
class Sample : public TDispatchObject {
public:
    Sample() { ++g_alive; }
    ~Sample() override { --g_alive; }

    // Writes one group per parameter slot and "-" for a slot that was not supplied. "1-3"
    // therefore shows the second slot was skipped, whether by EmptyParam or by naming only the
    // third.
    Variant Join(const DispatchArgs& args) {
        std::string out;
        for (std::size_t i = 0; i < 3; ++i) out += args.Has(i) ? Text(args.Required(i)) : std::string("-");
        return Variant(out.c_str());
    }
    // title_ starts as "none", so a read before any write returns that.
    Variant GetTitle(const DispatchArgs&) { return Variant(title_.c_str()); }
    void SetTitle(const DispatchArgs&, const Variant& v) { title_ = Text(v); }
    // Each read makes a new Sample. The count checks show that these temporaries are freed as soon
    // as the result Variant is.
    Variant Child(const DispatchArgs&) { return NewDispatch<Sample>(); }
    // Returns ten times Index, so a result of 40 proves that the value 4 reached this member.
    Variant Item(const DispatchArgs& args) { return Variant(args.Required(0).AsInteger() * 10); }
    // Throws a non-automation exception, so the test can check that the call comes back as an
    // EOleError prefixed with the class and member name.
    Variant Fail(const DispatchArgs&) { throw EConvertError("bad value"); }

protected:
    // The table is built on the first call and then shared by every Sample. Method lists the
    // parameter names that named arguments are matched against. Property takes a getter, an
    // optional setter and parameter names; Child and Item have no setter, and the tests expect
    // writes to them to fail. Default makes Item the member reached by an empty name.
    const DispatchTable& Members() const override {
        static const DispatchTable table = DispatchTable()
                                               .Method(u"Join", &Sample::Join, {u"First", u"Second", u"Third"})
                                               .Property(u"Title", &Sample::GetTitle, &Sample::SetTitle)
                                               .Property(u"Child", &Sample::Child)
                                               .Property(u"Item", &Sample::Item, nullptr, {u"Index"})
                                               .Method(u"Fail", &Sample::Fail)
                                               .Default(u"Item");
        return table;
    }
    std::u16string_view ClassName() const override { return u"Sample"; }

private:
    std::string title_ = "none";
};

// Returns the EOleError message. Any other exception gives a marked text so that a wrong exception
// type fails the comparison, and a call that throws nothing gives "no error".
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EOleError& e) {
        return e.Message().str();
    } catch (const std::exception& e) {
        return std::string("not EOleError: ") + e.what();
    }
    return "no error";
}

TEST(Dispatch, MembersArgumentsAndProperties) {
    {
        // obj lives only in this block: g_alive is 1 at the end of the block, after the Child
        // temporaries are gone, and 0 after it.
        const Variant obj = NewDispatch<Sample>();
        EXPECT_TRUE(obj.VDispatch->HasMember(u"JOIN"));
        EXPECT_FALSE(obj.VDispatch->HasMember(u"Nothing"));
        EXPECT_EQ(Text(OleCall(obj, u"join", {Variant(1), Variant(2), Variant(3)})), "123");
        // Positional arguments fill slots from the first. A named argument matches its parameter
        // name in any letter case and fills that parameter's own slot, here the third.
        EXPECT_EQ(Text(OleCall(obj, u"Join", {Variant(1)}, {{u"third", Variant(3)}})), "1-3");
        EXPECT_EQ(Text(OleCall(obj, u"Join", {}, {{u"Second", Variant(2)}})), "-2-");
        EXPECT_EQ(Text(OleCall(obj, u"Join", {Variant(1), EmptyParam(), Variant(3)})), "1-3");
        OlePut(obj, u"Title", Variant("T"));
        EXPECT_EQ(Text(OleGet(obj, u"title")), "T");
        // A method call and a property read are the same call.
        EXPECT_EQ(Text(OleCall(obj, u"Title")), "T");
        // The default member, and arguments given to a property without parameters.
        EXPECT_EQ(OleGet(obj, u"", {Variant(4)}).AsInteger(), 40);
        // Child has no parameters, yet the argument 5 is not refused. It reaches the default
        // member of the object Child returns, giving 5 × 10, whereas Title, whose value is not an
        // object, refuses arguments.
        EXPECT_EQ(OleGet(obj, u"Child", {Variant(5)}).AsInteger(), 50);
        EXPECT_EQ(OleGet(OleGet(obj, u"Child"), u"Item", {Variant(6)}).AsInteger(), 60);
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(g_alive, 0);
}

// Each message names the member, joined to the class by a dot when the member itself threw. The
// causes covered are an unknown member or parameter, a parameter given both by position and by
// name, too many arguments, a missing required argument, writes to read-only properties or to
// methods, and calls on a number or an empty Variant.
TEST(Dispatch, FailuresAreAutomationErrorsNamingTheMember) {
    const Variant obj = NewDispatch<Sample>();
    EXPECT_EQ(ErrorOf([&] { OleCall(obj, u"Missing"); }), "Sample has no member \"Missing\"");
    EXPECT_EQ(ErrorOf([&] { OleCall(obj, u"Join", {}, {{u"Fourth", Variant(1)}}); }), "Join has no parameter named Fourth");
    EXPECT_EQ(ErrorOf([&] { OleCall(obj, u"Join", {Variant(1)}, {{u"First", Variant(1)}}); }),
              "Join: the argument First is given twice");
    EXPECT_EQ(ErrorOf([&] { OleCall(obj, u"Join", {1, 2, 3, 4}); }), "Join takes at most 3 argument(s), 4 given");
    // Item reads Index through Required, and the message names that parameter as missing. Join,
    // which checks Has first, accepts calls without its arguments.
    EXPECT_EQ(ErrorOf([&] { OleGet(obj, u"Item"); }), "Item: the argument Index is missing");
    EXPECT_EQ(ErrorOf([&] { OlePut(obj, u"Child", Variant(1)); }), "the property Child is read-only");
    EXPECT_EQ(ErrorOf([&] { OlePut(obj, u"Join", Variant(1)); }), "Join is a method and cannot be assigned");
    EXPECT_EQ(ErrorOf([&] { OleCall(obj, u"Fail"); }), "Sample.Fail: bad value");
    EXPECT_EQ(ErrorOf([&] { OleGet(obj, u"Title", {Variant(1)}); }), "Title takes no arguments");
    EXPECT_EQ(ErrorOf([&] { OleGet(Variant(3), u"Title"); }), "Cannot call Title: the value is not an automation object");
    EXPECT_EQ(ErrorOf([&] { OleGet(Variant(), u"Title"); }), "Cannot call Title: the value is not an automation object");
}

// Identifiers match in any letter case. A ScopedOleObject puts its factory in place of the
// built-in one while it lives, and a later one shadows an earlier one. An exception thrown by a
// factory reaches the caller with its message unchanged. After both scoped objects are gone, the
// built-in server answers again.
TEST(Registry, IdentifiersCreateObjectsAndCanBeReplaced) {
    EXPECT_EQ(ErrorOf([] { CreateOleObject(u"No.Such.Server"); }), "Invalid class string");
    {
        const Variant app = CreateOleObject(u"excel.application");  // letter case ignored
        EXPECT_TRUE(app.VDispatch->HasMember(u"Workbooks"));
        // A freshly created application reports Visible as false.
        EXPECT_FALSE(OleGet(app, u"Visible").AsBoolean());
    }
    {
        ScopedOleObject fake(u"Excel.Application", [] { return NewDispatch<Sample>(); });
        EXPECT_TRUE(CreateOleObject(u"Excel.Application").VDispatch->HasMember(u"Join"));
        ScopedOleObject failing(u"Excel.Application", []() -> Variant { throw Exception("no licence"); });
        EXPECT_EQ(ErrorOf([] { CreateOleObject(u"Excel.Application"); }), "no licence");
    }
    EXPECT_TRUE(CreateOleObject(u"Excel.Application").VDispatch->HasMember(u"Workbooks"));
    // All Samples the fake factory made have been released once the scoped factories and the
    // created Variants are gone.
    EXPECT_EQ(g_alive, 0);
}

}  // namespace
}  // namespace rtl
