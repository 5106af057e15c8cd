// Small helpers shared by the view-layer tests.
#pragma once

#include "base/TException.h"
#include "framework/Exception.h"

#include <string>

// The wide text of the tlib::TException that f throws, or a marker when it
// throws nothing.
template <class F> std::wstring WideFailureOf(F f) {
    try {
        f();
    } catch (const tlib::TException& e) {
        return e.GetMessage();
    }
    return L"(nothing thrown)";
}

// The text of the fw::Exception that f throws, or a marker.
template <class F> std::string FailureOf(F f) {
    try {
        f();
    } catch (const fw::Exception& e) {
        return e.Message();
    }
    return "(nothing thrown)";
}
