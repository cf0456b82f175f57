// Reading the debug data and looking up source positions. The byte string is a sequence of
// records, each starting with a kind byte; integers are uint32 little-endian and a name list is
// each name followed by byte 1, closed by byte 0. Reading is forgiving: it stops at the first
// damaged record and keeps whatever it read before.
#include "engine/runtime/debug/debug_data.h"

#include <optional>

#include "engine/common/byte_io.h"
#include "engine/common/debug_format.h"

namespace ps {

namespace {

using namespace debug_format;
constexpr std::uint32_t kNoProcedure = 0xFFFFFFFFu;

class RecordReader {
public:
    RecordReader(std::string_view data, DebugDataTarget& target) : in_(data), target_(target) {}

    DebugDataOutcome ReadAll() {
        while (!in_.atEnd()) {
            const DebugDataOutcome outcome = ReadRecord(*in_.readU8());
            if (outcome != DebugDataOutcome::Complete) return outcome;
        }
        return DebugDataOutcome::Complete;
    }

private:
    DebugDataOutcome ReadRecord(std::uint8_t kind) {
        switch (kind) {
            case kProcedureNames: return ReadNameList(target_.ProcNames);
            case kGlobalVariableNames: return ReadNameList(target_.GlobalVarNames);
            case kParameterNames:
            case kLocalVariableNames: {
                TPSProcDebugInfo* info = nullptr;
                const DebugDataOutcome found = ReadProcedure(info);
                if (found != DebugDataOutcome::Complete) return found;
                return ReadNameList(kind == kParameterNames ? info->ParamNames : info->VarNames);
            }
            case kPosition: return ReadPosition();
            default: return DebugDataOutcome::UnknownKind;
        }
    }

    // Appends each name as soon as its closing byte 1 is read.
    DebugDataOutcome ReadNameList(TPSStringList& names) {
        for (;;) {
            const std::size_t start = in_.position();
            auto byte = in_.readU8();
            if (!byte) return DebugDataOutcome::Truncated;
            if (*byte == kListEnd) return DebugDataOutcome::Complete;
            in_.seek(start);
            auto name = ReadNameBytes();
            if (!name) return DebugDataOutcome::Truncated;
            names.Add(rtl::AnsiString(*name));
        }
    }

    // The bytes up to the next byte 1, which is consumed.
    std::optional<std::string_view> ReadNameBytes() {
        const std::size_t start = in_.position();
        std::size_t length = 0;
        for (;;) {
            auto byte = in_.readU8();
            if (!byte) return std::nullopt;
            if (*byte == kNameEnd) break;
            ++length;
        }
        in_.seek(start);
        auto name = in_.readBytes(length);
        in_.skip(1);
        return name;
    }

    // Reads a procedure number and finds or creates its record. The record of the previous
    // number is reused without a search.
    DebugDataOutcome ReadProcedure(TPSProcDebugInfo*& info) {
        auto procNo = in_.readU32();
        if (!procNo) return DebugDataOutcome::Truncated;
        if (*procNo == kNoProcedure) return DebugDataOutcome::Stopped;
        if (*procNo != lastProcNo_ || !lastInfo_) {
            TPSProcRec* proc = target_.ProcByNumber(*procNo);
            if (!proc) return DebugDataOutcome::Stopped;
            lastInfo_ = FindProcDebugInfo(target_.Procs, proc);
            if (!lastInfo_) {
                target_.Procs.push_back(std::make_unique<TPSProcDebugInfo>(proc));
                lastInfo_ = target_.Procs.back().get();
            }
            lastProcNo_ = *procNo;
        }
        info = lastInfo_;
        return DebugDataOutcome::Complete;
    }

    DebugDataOutcome ReadPosition() {
        auto fileName = ReadNameBytes();
        if (!fileName) return DebugDataOutcome::Truncated;
        TPSProcDebugInfo* info = nullptr;
        const DebugDataOutcome found = ReadProcedure(info);
        if (found != DebugDataOutcome::Complete) return found;
        auto offset = in_.readU32();
        auto sourcePosition = in_.readU32();
        auto row = in_.readU32();
        auto col = in_.readU32();
        if (!offset || !sourcePosition || !row || !col) return DebugDataOutcome::Truncated;
        info->Positions.push_back({rtl::AnsiString(*fileName), *offset, *row, *col, *sourcePosition});
        return DebugDataOutcome::Complete;
    }

    ByteReader in_;
    DebugDataTarget& target_;
    std::uint32_t lastProcNo_ = kNoProcedure;
    TPSProcDebugInfo* lastInfo_ = nullptr;
};

}  // namespace

TPSProcDebugInfo* FindProcDebugInfo(const TPSProcDebugInfoList& list, const TPSProcRec* proc) noexcept {
    for (const auto& info : list) {
        if (info->Proc == proc) return info.get();
    }
    return nullptr;
}

DebugDataOutcome ReadDebugData(std::string_view data, DebugDataTarget& target) {
    return RecordReader(data, target).ReadAll();
}

const TPositionData* FindExactPosition(const std::vector<TPositionData>& table, std::uint32_t offset) noexcept {
    for (const TPositionData& entry : table) {
        if (entry.Position == offset) return &entry;
    }
    return nullptr;
}

TPositionData SourcePointAt(const std::vector<TPositionData>& table, std::uint32_t offset) {
    const TPositionData* passed = nullptr;
    for (const TPositionData& entry : table) {
        if (entry.Position >= offset) {
            if (entry.Position == offset) return entry;
            break;
        }
        passed = &entry;
    }
    return passed ? *passed : TPositionData{};
}

}  // namespace ps
