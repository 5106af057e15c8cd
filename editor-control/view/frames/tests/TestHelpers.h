// Small helpers shared by the view-layer tests.
#pragma once

#include "base/ISource.h"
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

// The UTF-16 text that source gives from where it stands to its end.
inline std::wstring ReadAllText(Flow::ISource* source) {
    std::wstring read;
    const void* data;
    uint32_t bytes;
    while (!source->ReadData(&data, &bytes))
        read.append(static_cast<const wchar_t*>(data), bytes / 2);
    return read;
}
