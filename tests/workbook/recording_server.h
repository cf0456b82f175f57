// A recording stand-in for the spreadsheet application: every automation call made on any of
// its objects is written to a log as "<object>: <get|put|call> <member>(<arguments>)", with
// each argument's type ("Integer 2", "OleStr 'B7'", "SaveChanges:=Boolean True"), and answered
// with fake objects and values. A call can be made to fail.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automation/ole_registry.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/interfaces.h"
#include "platform/variant.h"

namespace tav::testing_support {

// State shared by every fake object of one server. Calls keeps the log lines in call order, and
// Failing holds the "<object>: <member>" keys that throw. SheetCount is what any Count read
// returns. DisplayAlerts and Visible keep the last value put. Alive lets a test check that every
// fake object was released.
struct RecordingLog {
    std::vector<std::string> Calls;
    std::set<std::string> Failing;  // "<object>: <member>" calls that raise EOleError
    int SheetCount = 3;
    bool DisplayAlerts = true;
    bool Visible = false;
    // Raised in each RecordingObject constructor and lowered in its destructor, so it returns to
    // zero only when all objects have been deleted by Release.
    int Alive = 0;  // fake objects that exist
};

class RecordingObject : public rtl::IDispatch {
public:
    // The reference count starts at zero, so the object lives from the first AddRef until the
    // matching Release brings the count back to zero.
    RecordingObject(std::shared_ptr<RecordingLog> log, std::string label) : log_(std::move(log)), label_(std::move(label)) {
        ++log_->Alive;
    }

    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override {
        if (iid == rtl::IID_IUnknown || iid == rtl::IID_IDispatch) {
            *obj = static_cast<rtl::IDispatch*>(this);
            AddRef();
            return rtl::S_OK;
        }
        *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    // The count is copied into left before a possible delete, because refs_ no longer exists after
    // delete this.
    std::uint32_t Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Every name is reported as a member, so any member a script uses reaches Invoke and gets
    // logged.
    bool HasMember(std::u16string_view) override { return true; }

    rtl::Variant Invoke(std::u16string_view name, rtl::InvokeKind kind, std::span<rtl::Variant> args,
                        std::span<const std::u16string_view> argNames) override {
        const std::string member = rtl::Utf16ToUtf8(name);
        std::string text;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // Named arguments are the last argNames.size() entries of args. For example, Close
            // with one argument and the name SaveChanges gives named = 0, so the argument is
            // logged as "SaveChanges:=Boolean True".
            const std::size_t named = args.size() - argNames.size();
            if (!text.empty()) text += ", ";
            if (i >= named) text += rtl::Utf16ToUtf8(argNames[i - named]) + ":=";
            text += Describe(args[i]);
        }
        const char* verb = kind == rtl::InvokeKind::PropertyGet ? "get" : kind == rtl::InvokeKind::PropertyPut ? "put" : "call";
        log_->Calls.push_back(label_ + ": " + verb + " " + member + "(" + text + ")");
        // The failure check comes after the log line is written, so a failing call still shows in
        // Calls. The key has no verb, so a get and a put of the same member both fail.
        if (log_->Failing.count(label_ + ": " + member)) throw rtl::EOleError("fake failure");
        return Answer(member, kind, args);
    }

    // The label given here is the "<object>" part of every log line the new object writes.
    static rtl::Variant New(const std::shared_ptr<RecordingLog>& log, const std::string& label) {
        return rtl::Variant(static_cast<rtl::IDispatch*>(new RecordingObject(log, label)));
    }

protected:
    // The destructor is protected, so only Release can delete the object.
    ~RecordingObject() override { --log_->Alive; }

private:
    // Writes the type name and then the value. Strings are quoted, booleans appear as True or
    // False, and an empty Variant is the type name alone.
    static std::string Describe(const rtl::Variant& v) {
        const std::string type = rtl::Utf16ToUtf8(rtl::VarTypeAsText(v.VType).view());
        if (v.VType == rtl::varOleStr) return type + " '" + rtl::Utf16ToUtf8(v.AsUnicodeString().view()) + "'";
        if (v.VType == rtl::varBoolean) return type + (v.AsBoolean() ? " True" : " False");
        if (v.VType == rtl::varEmpty) return type;
        return type + " " + rtl::Utf16ToUtf8(rtl::VarToUnicodeStr(v).view());
    }

    rtl::Variant Object(const std::string& label) const { return New(log_, label); }

    // Chooses the answer by member name. Order matters: Item on "Worksheets" must be tested before
    // the general Item. Sheets(2) answers an object labelled "Sheet2". Cells.Item(1, 1) on Sheet1
    // answers "Sheet1.Cells.Item(1,1)", whose Value is that same text. Any member not matched here
    // returns an empty Variant.
    rtl::Variant Answer(const std::string& member, rtl::InvokeKind kind, std::span<rtl::Variant> args) {
        const bool put = kind == rtl::InvokeKind::PropertyPut;
        if (member == "WorkBooks") return Object("Workbooks");
        if (member == "Open") return Object("Workbook");
        if (member == "DisplayAlerts") {
            // For a put, the assigned value is the last argument.
            if (put) log_->DisplayAlerts = args.back().AsBoolean();
            return rtl::Variant(log_->DisplayAlerts);
        }
        if (member == "Visible") {
            if (put) log_->Visible = args.back().AsBoolean();
            return rtl::Variant(log_->Visible);
        }
        if (member == "Sheets") return args.empty() ? Object("Sheets") : Object("Sheet" + Text(args[0]));
        if (member == "Worksheets") return Object("Worksheets");
        // Any object answers Count with the log's SheetCount, whatever the object's label.
        if (member == "Count") return rtl::Variant(log_->SheetCount);
        if (member == "Item" && label_ == "Worksheets") return Object("Sheet" + Text(args[0]));
        if (member == "Item") return Object(label_ + ".Item(" + Text(args[0]) + "," + Text(args[1]) + ")");
        if (member == "ActiveSheet") return Object("Sheet1");
        if (member == "Add") return Object("NewSheet");
        // "Sheet2" is named "Data"; every other object gives its own label as its name.
        if (member == "Name") return rtl::Variant(rtl::WideString(rtl::Utf8ToUtf16(label_ == "Sheet2" ? "Data" : label_).view()));
        if (member == "Cells") return Object(label_ + ".Cells");
        if (member == "Range") return Object(label_ + ".Range");
        if (member == "Columns" || member == "Rows") return Object(label_ + "." + member + "(" + Text(args[0]) + ")");
        // Value answers the object's label, so a read shows which path of calls reached it.
        if (member == "Value") return rtl::Variant(label_.c_str());
        if (member == "Locked" || member == "ProtectContents") return rtl::Variant(true);
        return rtl::Variant();
    }

    static std::string Text(const rtl::Variant& v) { return rtl::Utf16ToUtf8(rtl::VarToUnicodeStr(v).view()); }

    std::shared_ptr<RecordingLog> log_;
    std::string label_;
    std::uint32_t refs_ = 0;
};

// Puts the recording application in place of "Excel.Application" while it exists.
class RecordingServer {
public:
    // Registers a factory for "Excel.Application". The factory logs the creation first and throws
    // when "create" is in Failing.
    RecordingServer()
        : log(std::make_shared<RecordingLog>()),
          binding_(u"Excel.Application", [l = log] {
              l->Calls.push_back("create Excel.Application");
              if (l->Failing.count("create")) throw rtl::EOleError("Class not registered");
              return RecordingObject::New(l, "Application");
          }) {}

    std::shared_ptr<RecordingLog> log;

private:
    // Declared after log, and members are initialized in declaration order, so log already exists
    // when binding_'s factory copies it.
    rtl::ScopedOleObject binding_;
};

}  // namespace tav::testing_support
