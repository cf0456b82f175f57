// The label and goto lists of a script procedure.
#include "engine/compiler/procedure_labels.h"

#include <string>

#include "engine/common/byte_io.h"

namespace ps {

namespace {

// A label entry holds the offset and the name hash, four bytes each, ahead of the name bytes;
// LabelName and PlaceLabel both rely on this size.
constexpr std::size_t kLabelHeaderSize = 8;

// A seek or read past the end of a short entry yields 0 rather than an error, so a malformed entry
// reads as offset 0 or label index 0.
std::uint32_t ReadU32At(const AnsiString& entry, std::size_t offset) {
    ByteReader reader(entry.view());
    if (!reader.seek(offset)) return 0;
    return reader.readU32().value_or(0);
}

}  // namespace

std::uint32_t AddLabel(TPSInternalProcedure& proc, const AnsiString& upperName) {
    ByteWriter entry;
    entry.writeU32(kLabelNotPlaced);
    entry.writeU32(NameHash(upperName.view()));
    entry.writeBytes(upperName.view());
    return proc.Labels.Add(AnsiString(entry.bytes()));
}

std::int32_t FindLabel(const TPSInternalProcedure& proc, const AnsiString& upperName) {
    const std::uint32_t hash = NameHash(upperName.view());
    for (std::uint32_t i = 0; i < proc.Labels.Count(); ++i) {
        AnsiString entry = proc.Labels.GetItem(i);
        // The hash test cheaply skips most entries, and the name comparison still guards against
        // two names sharing a hash. With duplicate names, the lowest index wins.
        if (ReadU32At(entry, 4) == hash && LabelName(entry) == upperName) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::uint32_t LabelOffset(const AnsiString& entry) { return ReadU32At(entry, 0); }

AnsiString LabelName(const AnsiString& entry) { return entry.substr(kLabelHeaderSize); }

void PlaceLabel(TPSInternalProcedure& proc, std::uint32_t labelIndex, std::uint32_t offset) {
    AnsiString entry = proc.Labels.GetItem(labelIndex);
    // An entry shorter than its header is left unchanged, so placing it has no effect.
    if (entry.size() < kLabelHeaderSize) return;
    ByteWriter placed;
    placed.writeU32(offset);
    // Only the first four bytes are replaced, so the hash and name carry over as they were.
    placed.writeBytes(entry.view().substr(4));
    proc.Labels.SetItem(labelIndex, AnsiString(placed.bytes()));
}

void AddGoto(TPSInternalProcedure& proc, std::uint32_t offsetAfterJump, std::uint32_t labelIndex) {
    ByteWriter entry;
    entry.writeU32(offsetAfterJump);
    entry.writeU32(labelIndex);
    proc.Gotos.Add(AnsiString(entry.bytes()));
}

std::uint32_t GotoOffset(const AnsiString& entry) { return ReadU32At(entry, 0); }

std::uint32_t GotoLabelIndex(const AnsiString& entry) { return ReadU32At(entry, 4); }

}  // namespace ps
