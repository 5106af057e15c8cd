// Event closures. An event is a std::function that the owner of the handler
// assigns; it is called only while assigned. Bind makes one from an object and
// one of its member functions, the usual way a form wires its handlers:
//
//     OkBtn->OnClick = fw::Bind(this, &TOptionsForm::OkBtnClick);
#pragma once

#include "Types.h"

#include <functional>
#include <utility>

namespace fw {

class TObject;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, wchar_t& key)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

template <class T, class R, class... A>
std::function<R(A...)> Bind(T* object, R (T::*method)(A...)) {
    return [object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); };
}

} // namespace fw
