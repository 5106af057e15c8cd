// TObject is the root of every framework class (the sender type of events).
// TComponent adds ownership: a component made with an owner is freed by that
// owner, last made first, unless it is freed earlier, when it leaves its
// owner's list by itself.
//
// Free() is the preferred way to end a component: it calls BeforeDestruction
// while the object is still whole (controls stop dispatching messages to
// overridden handlers and destroy their window there), then deletes it. An
// owner frees its components the same way. A plain delete works too; then the
// window goes in the base destructor, after the derived parts are gone.
#pragma once

#include "FrameworkApi.h"

#include <cstddef>
#include <vector>

namespace fw {

class FW_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();
};

class FW_API TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner; }
    int ComponentCount() const { return static_cast<int>(components.size()); }
    TComponent* Component(int index) const { return components.at(static_cast<size_t>(index)); }

    int Tag() const { return tag; }
    void SetTag(int value) { tag = value; }

    // True from the start of Free (or of the base destructor) on.
    bool Destroying() const { return destroying; }

    void Free();

protected:
    // Runs once before destruction while the object is still whole.
    virtual void BeforeDestruction();
    // Marks the component as being destroyed (base destructors that run
    // before TComponent's own).
    void SetDestroying() { destroying = true; }
    // Frees every owned component, last first.
    void DestroyComponents();

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);

    TComponent* owner;
    std::vector<TComponent*> components;
    int tag = 0;
    bool destroying = false;
    bool beforeDestructionDone = false;
};

} // namespace fw
