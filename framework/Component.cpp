/*
 * Owners keep a list of the components they own. Free runs BeforeDestruction once and then
 * deletes; each destructor first frees its own components and then leaves its owner's list.
 */
#include "Component.h"

#include <algorithm>

namespace fw {

TObject::~TObject() = default;

TComponent::TComponent(TComponent* owner) : owner(nullptr) {
    if (owner)
        owner->Insert(this);
}

TComponent::~TComponent() {
    destroying = true;
    DestroyComponents();
    if (owner)
        owner->Remove(this);
}

void TComponent::Free() {
    if (!beforeDestructionDone) {
        beforeDestructionDone = true;
        BeforeDestruction();
    }
    delete this;
}

void TComponent::BeforeDestruction() {
    destroying = true;
}

void TComponent::DestroyComponents() {
    // Each freed component takes itself out of the list.
    while (!components.empty()) {
        // Freeing the last component runs its destructor, which removes it from this list, so the
        // loop ends when the list is empty.
        TComponent* last = components.back();
        last->Free();
    }
}

void TComponent::Insert(TComponent* component) {
    components.push_back(component);
    component->owner = this;
}

void TComponent::Remove(TComponent* component) {
    auto it = std::find(components.begin(), components.end(), component);
    if (it != components.end())
        components.erase(it);
    component->owner = nullptr;
}

} // namespace fw
