// ChangeField: the first step of a property setter that acts only on a change.
#pragma once

namespace fw {

// Stores value in field when they differ; answers whether it did.
template <class T> bool ChangeField(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace fw
