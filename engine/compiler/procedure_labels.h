// The label and goto lists of a script procedure. A label entry is the uint32 code offset of
// the label (kLabelNotPlaced until the label is placed), the uint32 NameHash of its name and
// then its upper-case name. A goto entry is the uint32 code offset just after the jump's 4-byte
// displacement and the uint32 index of the target label. Gotos are patched when the procedure
// ends, once every label has its offset.
#pragma once

#include <cstdint>

#include "engine/compiler/compile_types.h"

namespace ps {

inline constexpr std::uint32_t kLabelNotPlaced = 0xFFFFFFFFu;

// Appends a label that is not yet placed and returns its index.
std::uint32_t AddLabel(TPSInternalProcedure& proc, const AnsiString& upperName);
// Index of the label of that upper-case name, -1 if the procedure has none.
std::int32_t FindLabel(const TPSInternalProcedure& proc, const AnsiString& upperName);
std::uint32_t LabelOffset(const AnsiString& entry);
AnsiString LabelName(const AnsiString& entry);
// Places a label at a code offset.
void PlaceLabel(TPSInternalProcedure& proc, std::uint32_t labelIndex, std::uint32_t offset);

// Records a jump whose displacement ends at `offsetAfterJump` and that targets a label.
void AddGoto(TPSInternalProcedure& proc, std::uint32_t offsetAfterJump, std::uint32_t labelIndex);
std::uint32_t GotoOffset(const AnsiString& entry);
std::uint32_t GotoLabelIndex(const AnsiString& entry);

}  // namespace ps
