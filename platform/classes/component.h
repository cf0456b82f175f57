// TComponent: a persistent object with a name, a tag and an owner. An owner keeps the
// components it owns in creation order and frees them when it is freed (the last one first);
// a component freed on its own leaves its owner's list. Name and Tag are published.
// Components registered through FreeNotification hear (Notification) when this one goes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classes/persistent.h"
#include "platform/exceptions.h"

namespace rtl {

// A component name that is not an identifier, or that its owner already holds.
class EComponentError : public Exception {
public:
    explicit EComponentError(AnsiString message) : Exception(std::move(message)) {}
};

// The state flags of a component (bits of ComponentState()).
enum TComponentStateE : std::uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance,
};
using TComponentState = std::uint16_t;

enum TOperation : std::uint8_t { opInsert, opRemove };

class TComponent : public TPersistent {
    RTL_CLASS(TComponent, TPersistent)

public:
    // Joins `owner`'s components when an owner is given.
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return owner_; }

    // The owned component of that name (letters a to z in either case), nullptr if none or
    // for an empty name.
    TComponent* FindComponent(const UnicodeString& name) const;
    // Frees every owned component, the last one first.
    void DestroyComponents();
    // Marks the component as being destroyed (csDestroying), and its owned ones too.
    void Destroying();

    // Makes `component` one of this component's owned ones (leaving its old owner); raises
    // EComponentError when its name is already taken here, or when it is this component or
    // one of its owners (a component cannot own itself).
    void InsertComponent(TComponent* component);
    // Takes `component` out of the owned ones without freeing it.
    void RemoveComponent(TComponent* component);

    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    // The owned component at `index`, from 0; EListError "List index out of bounds (%d)".
    TComponent* Components(int index) const;
    // The position in the owner's list, -1 without an owner.
    int ComponentIndex() const;
    // Moves the component within its owner's list; an index before the start moves it to the
    // front, one beyond the end to the back.
    void SetComponentIndex(int index);

    TComponentState ComponentState() const noexcept { return state_; }
    bool HasState(TComponentStateE flag) const noexcept { return (state_ >> flag) & 1u; }

    std::int32_t DesignInfo() const noexcept { return designInfo_; }
    void SetDesignInfo(std::int32_t value) noexcept { designInfo_ = value; }

    UnicodeString Name() const { return name_; }
    // An identifier (or empty); unique among the owner's components, letters a to z in
    // either case: otherwise EComponentError.
    void SetName(const UnicodeString& name);
    int Tag() const noexcept { return tag_; }
    void SetTag(int tag) noexcept { tag_ = tag; }

    // Asks to hear (Notification with opRemove) when `component` is freed, and the other way
    // round.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

protected:
    // Told about components inserted into or removed from this one's owned list, and about
    // freed components it asked to hear about.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void setState(TComponentStateE flag) noexcept { state_ = static_cast<TComponentState>(state_ | (1u << flag)); }
    void validateRename(const UnicodeString& name) const;
    void forgetFreeNotification(TComponent* component) noexcept;

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    UnicodeString name_;
    int tag_ = 0;
    std::int32_t designInfo_ = 0;
    TComponentState state_ = 0;
};

}  // namespace rtl
