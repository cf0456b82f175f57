// The run-time side of the stream classes of the Classes import. A script's buffer is a
// string: Read and ReadBuffer fill the characters of the string the script passes (two bytes
// per character), Write and WriteBuffer take its bytes (see TStream's string forms). Position
// and Size are the 32-bit views the script declares.
#include <cstdint>
#include <vector>

#include "engine/component/classes/classes_parts.h"
#include "engine/runtime/host_classes/class_importer.h"
#include "platform/classes/streams.h"

namespace ps {

namespace {

// A memory stream saved into itself: its content is copied first, because writing may move
// the memory it is read from. Other streams are written directly.
void SaveMemoryToStream(rtl::TCustomMemoryStream* self, rtl::TStream* stream) {
    if (stream != self) {
        self->SaveToStream(stream);
        return;
    }
    const std::uint8_t* memory = self->Memory();
    const std::vector<std::uint8_t> copy(memory, memory + self->Size());
    self->WriteBuffer(copy.data(), static_cast<std::int64_t>(copy.size()));
}

// A memory stream loaded from itself keeps its content and starts over at position 0 (the
// content would otherwise be copied onto itself).
void LoadMemoryFromStream(rtl::TMemoryStream* self, rtl::TStream* stream) {
    if (stream == self) {
        self->SetPosition(0);
        return;
    }
    self->LoadFromStream(stream);
}

rtl::TObject* NewHandleStream(rtl::TClass, std::int32_t handle) { return new rtl::THandleStream(handle); }

rtl::TObject* NewFileStream(rtl::TClass, const rtl::UnicodeString& fileName, std::uint16_t mode) {
    return new rtl::TFileStream(fileName, mode);
}

// The instance handle is accepted and ignored: the program has one set of resources.
rtl::TObject* NewResourceStream(rtl::TClass, std::int32_t instance, const rtl::UnicodeString& resName,
                                const rtl::UnicodeString& resType) {
    return new rtl::TResourceStream(instance, resName, resType);
}

rtl::TObject* NewResourceStreamFromId(rtl::TClass, std::int32_t instance, std::int32_t resId,
                                      const rtl::UnicodeString& resType) {
    return rtl::TResourceStream::CreateFromId(instance, resId, resType);
}

}  // namespace

void BindStream(TPSRuntimeClassImporter& ri) {
    using rtl::TStream;
    // Read, Write and Seek are abstract in TStream; TMemoryStream is the implementing class.
    const rtl::TClass implementer = rtl::TMemoryStream::StaticClass();
    TPSRuntimeClass& r = ri.Add(TStream::StaticClass());
    r.RegisterVirtualAbstractMethod(implementer, &TStream::ReadIntoString, "Read");
    r.RegisterVirtualAbstractMethod(implementer, &TStream::WriteFromString, "Write");
    r.RegisterVirtualAbstractMethod(implementer, &TStream::Seek, "Seek");
    r.RegisterMethod(&TStream::ReadBufferIntoString, "ReadBuffer");
    r.RegisterMethod(&TStream::WriteBufferFromString, "WriteBuffer");
    r.RegisterMethod(&TStream::CopyFrom, "CopyFrom");
    r.RegisterPropertyHelper([](TStream* s) { return static_cast<std::int32_t>(s->Position()); },
                             [](TStream* s, std::int32_t position) { s->SetPosition(position); }, "Position");
    r.RegisterPropertyHelper([](TStream* s) { return static_cast<std::int32_t>(s->Size()); },
                             [](TStream* s, std::int32_t size) { s->SetSize(size); }, "Size");
}

void BindStreamDescendants(TPSRuntimeClassImporter& ri) {
    TPSRuntimeClass& handle = ri.Add(rtl::THandleStream::StaticClass());
    handle.RegisterConstructor(&NewHandleStream, "Create");
    handle.RegisterPropertyHelper([](rtl::THandleStream* s) { return s->Handle(); }, nullptr, "Handle");

    ri.Add(rtl::TFileStream::StaticClass()).RegisterConstructor(&NewFileStream, "Create");

    TPSRuntimeClass& custom = ri.Add(rtl::TCustomMemoryStream::StaticClass());
    custom.RegisterMethod(&SaveMemoryToStream, "SaveToStream");
    custom.RegisterMethod(&rtl::TCustomMemoryStream::SaveToFile, "SaveToFile");

    TPSRuntimeClass& memory = ri.Add(rtl::TMemoryStream::StaticClass());
    memory.RegisterMethod(&rtl::TMemoryStream::Clear, "Clear");
    memory.RegisterMethod(&LoadMemoryFromStream, "LoadFromStream");
    memory.RegisterMethod(&rtl::TMemoryStream::LoadFromFile, "LoadFromFile");
    memory.RegisterMethod([](rtl::TMemoryStream* s, std::int32_t newSize) { s->SetSize(newSize); }, "SetSize");

    TPSRuntimeClass& resource = ri.Add(rtl::TResourceStream::StaticClass());
    resource.RegisterConstructor(&NewResourceStream, "Create");
    resource.RegisterConstructor(&NewResourceStreamFromId, "CreateFromId");
}

}  // namespace ps
