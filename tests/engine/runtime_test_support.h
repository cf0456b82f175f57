// Helpers for executor tests: a builder for whole images from typed table entries (on top of
// the code builder of sample_image.h), host procedures backed by test lambdas, and readers of
// global variables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "engine/runtime/exec/errors.h"
#include "engine/runtime/exec/exec.h"
#include "engine/runtime/values/value_readers.h"
#include "sample_image.h"

namespace ps::test {

// Builds an image entry by entry. Type, procedure and variable numbers are returned in the
// order the entries are added; code blocks may be set after the procedure was declared.
class RuntimeImage {
public:
    explicit RuntimeImage(std::uint32_t version = ImageVersionWritten) : version_(version) {}

    std::uint32_t type(BaseType code, std::string_view exportName = {}) {
        beginType(code, exportName);
        return endType(exportName);
    }
    std::uint32_t recordType(const std::vector<std::uint32_t>& fields, std::string_view exportName = {}) {
        beginType(tcRecord, exportName);
        types_.writeU32(static_cast<std::uint32_t>(fields.size()));
        for (std::uint32_t field : fields) types_.writeU32(field);
        return endType(exportName);
    }
    std::uint32_t arrayType(std::uint32_t element, std::string_view exportName = {}) {
        beginType(tcArray, exportName);
        types_.writeU32(element);
        return endType(exportName);
    }
    std::uint32_t staticArrayType(std::uint32_t element, std::uint32_t count, std::int32_t low = 0) {
        beginType(tcStaticArray, {});
        types_.writeU32(element);
        types_.writeU32(count);
        types_.writeI32(low);
        return endType({});
    }
    std::uint32_t setType(std::uint32_t bits) {
        beginType(tcSet, {});
        types_.writeU32(bits);
        return endType({});
    }
    std::uint32_t classType(std::string_view className) {
        beginType(tcClass, className);
        types_.writeLongText(className);
        return endType(className);
    }
    std::uint32_t procPtrType(std::string_view paramInfo) {
        beginType(tcProcPtr, {});
        types_.writeLongText(paramInfo);
        return endType({});
    }
    std::uint32_t interfaceType(std::string_view exportName, std::string_view guid16) {
        beginType(tcInterface, exportName);
        types_.writeBytes(guid16);
        return endType(exportName);
    }

    std::uint32_t var(std::uint32_t typeNo, std::string_view exportName = {}) {
        vars_.writeU32(typeNo);
        vars_.writeU8(exportName.empty() ? 0 : VarFlagExported);
        if (!exportName.empty()) vars_.writeLongText(exportName);
        return varCount_++;
    }

    // A host import bound by name; the declaration is the call shape (may be empty).
    std::uint32_t import(std::string_view name, std::string_view decl = std::string_view("\0", 1)) {
        procs_.writeU8(ProcFlagImported | ProcFlagExportInfo);
        procs_.writeShortText(name);
        procs_.writeLongText(decl);
        return procCount_++;
    }
    // A script procedure with an export name and declaration; its code is set with `code`.
    std::uint32_t proc(std::string_view exportName, std::string_view exportDecl = "-1") {
        procs_.writeU8(ProcFlagExportInfo);
        offsetFields_.push_back(procs_.size());
        procs_.writeU32(0);
        procs_.writeU32(0);
        procs_.writeLongText(exportName);
        procs_.writeLongText(exportDecl);
        codeOf_.push_back(procCount_);
        code_.emplace_back();
        return procCount_++;
    }
    void code(std::uint32_t procNo, std::string block) {
        for (std::size_t i = 0; i < codeOf_.size(); ++i)
            if (codeOf_[i] == procNo) code_[i] = std::move(block);
    }
    // A main procedure ("!MAIN") holding the code.
    std::uint32_t main(std::string block) {
        const std::uint32_t procNo = proc(MainProcName);
        code(procNo, std::move(block));
        mainProc_ = procNo;
        return procNo;
    }
    void setMain(std::uint32_t procNo) { mainProc_ = procNo; }

    std::string build() const {
        ImageParts parts;
        parts.version = version_;
        parts.typeCount = typeCount_;
        parts.procCount = procCount_;
        parts.varCount = varCount_;
        parts.mainProcNo = mainProc_;
        parts.tables = types_.bytes() + procs_.bytes() + vars_.bytes();
        const std::size_t procStart = types_.size();
        for (std::size_t field : offsetFields_) parts.codeOffsetFields.push_back(procStart + field);
        parts.codeBlocks = code_;
        return BuildImage(parts);
    }

private:
    void beginType(BaseType code, std::string_view exportName) {
        types_.writeU8(static_cast<std::uint8_t>(code | (exportName.empty() ? 0 : tcExportNameFlag)));
    }
    std::uint32_t endType(std::string_view exportName) {
        if (!exportName.empty()) types_.writeLongText(exportName);
        if (TypeEntriesCarryAttributes(version_)) types_.writeU32(0);
        return typeCount_++;
    }

    std::uint32_t version_;
    ByteWriter types_, procs_, vars_;
    std::uint32_t typeCount_ = 0, procCount_ = 0, varCount_ = 0;
    std::uint32_t mainProc_ = NoneIndex;
    std::vector<std::size_t> offsetFields_;
    std::vector<std::uint32_t> codeOf_;
    std::vector<std::string> code_;
};

// A host procedure backed by a test function; the registration's Ext1 points at it.
using HostFunction = std::function<bool(TPSExec&, TPSExternalProcRec&, TPSStack&)>;

inline bool CallHostFunction(TPSExec* caller, TPSExternalProcRec* p, TPSStack*, TPSStack* stack) {
    return (*static_cast<HostFunction*>(p->FExt1))(*caller, *p, *stack);
}

inline void RegisterHost(TPSExec& exec, std::string_view name, HostFunction& function) {
    exec.RegisterFunctionName(name, CallHostFunction, &function, nullptr);
}

// Readers of global variable values.
inline TPSVariant& Global(TPSExec& exec, std::uint32_t varNo) { return *exec.GetVarNo(varNo); }
inline std::int64_t GlobalInt(TPSExec& exec, std::uint32_t varNo) {
    TPSVariant& cell = Global(exec, varNo);
    return ReadInt64(cell.Data(), cell.FType);
}
inline long double GlobalReal(TPSExec& exec, std::uint32_t varNo) {
    TPSVariant& cell = Global(exec, varNo);
    return ReadReal(cell.Data(), cell.FType);
}
inline std::string GlobalAnsi(TPSExec& exec, std::uint32_t varNo) {
    TPSVariant& cell = Global(exec, varNo);
    return ReadAnsiString(cell.Data(), cell.FType).str();
}
inline std::u16string GlobalUnicode(TPSExec& exec, std::uint32_t varNo) {
    TPSVariant& cell = Global(exec, varNo);
    return ReadUnicodeString(cell.Data(), cell.FType).str();
}

// Relative variable numbers: Local(1) is the first local, Param(1) the item just below the
// return address.
// The peak resident memory of this process so far, in KiB: a check that a refused value was
// never made compares it before and after.
inline long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr std::uint32_t Local(std::uint32_t n) { return StackRelativeBase + n; }
constexpr std::uint32_t Param(std::uint32_t n) { return StackRelativeBase - n; }

// Writes an integer constant in the width of its base type.
inline void WriteInteger(ByteWriter& w, std::uint8_t code, std::int64_t value) {
    const std::uint32_t size = FixedValueSize(code);
    for (std::uint32_t i = 0; i < size; ++i) w.writeU8(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}

// An executor test: an image with one type per fixed-size base type (numbers in the fields
// below), to which a test adds what it needs, then runs.
class ExecFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tU8 = image.type(tcU8);
        tS8 = image.type(tcS8);
        tU16 = image.type(tcU16);
        tS16 = image.type(tcS16);
        tU32 = image.type(tcU32);
        tS32 = image.type(tcS32, "INTEGER");
        tS64 = image.type(tcS64);
        tSingle = image.type(tcSingle);
        tDouble = image.type(tcDouble);
        tExtended = image.type(tcExtended);
        tCurrency = image.type(tcCurrency);
        tChar = image.type(tcChar);
        tWideChar = image.type(tcWideChar);
        tAnsi = image.type(tcAnsiString);
        tPChar = image.type(tcPChar);
        tWide = image.type(tcWideString);
        tUnicode = image.type(tcUnicodeString);
        tVariant = image.type(tcVariant);
        tPointer = image.type(tcPointer);
        tBoolean = image.type(tcU8, "BOOLEAN");
    }

    // The type number of a fixed-size base type.
    std::uint32_t TypeOf(std::uint8_t code) const {
        switch (code) {
            case tcU8: return tU8;
            case tcS8: return tS8;
            case tcU16: return tU16;
            case tcS16: return tS16;
            case tcU32: return tU32;
            case tcS32: return tS32;
            case tcS64: return tS64;
            case tcSingle: return tSingle;
            case tcDouble: return tDouble;
            case tcExtended: return tExtended;
            case tcCurrency: return tCurrency;
            case tcChar: return tChar;
            case tcWideChar: return tWideChar;
            case tcAnsiString: return tAnsi;
            case tcPChar: return tPChar;
            case tcWideString: return tWide;
            case tcUnicodeString: return tUnicode;
            case tcVariant: return tVariant;
            default: return tPointer;
        }
    }

    bool LoadImage() {
        const bool loaded = exec.LoadData(image.build());
        EXPECT_TRUE(loaded) << "load failed: " << ErrorString();
        return loaded;
    }
    // Makes the code the main procedure, loads and runs; the result of RunScript.
    bool RunMain(std::string code) {
        image.main(std::move(code));
        return LoadImage() && exec.RunScript();
    }
    std::string ErrorString() const { return ErrorText(exec.ExceptionCode(), exec.ExceptionString().view()).str(); }

    RuntimeImage image;
    TPSExec exec;
    std::uint32_t tU8 = 0, tS8 = 0, tU16 = 0, tS16 = 0, tU32 = 0, tS32 = 0, tS64 = 0, tSingle = 0, tDouble = 0,
                  tExtended = 0, tCurrency = 0, tChar = 0, tWideChar = 0, tAnsi = 0, tPChar = 0, tWide = 0,
                  tUnicode = 0, tVariant = 0, tPointer = 0, tBoolean = 0;
};

}  // namespace ps::test
