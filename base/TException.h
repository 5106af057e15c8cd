// The base library's exception: one owned, formatted wide message such as
// "TString::GetChar() - Invalid iterator". It has no base class, so top-level
// handlers catch it by name (catch (tlib::TException&)).
//
// The constructor takes a printf-style format. Text that comes from data (a
// path, a plug-in's message) must be passed as an argument, never as the
// format: TException(L"%ls", text). Wide string arguments are written %ls.
#pragma once

namespace tlib {

class TException {
public:
    explicit TException(const wchar_t* format, ...);
    TException(const TException& other);
    TException(TException&& other) noexcept;
    TException& operator=(const TException& other);
    ~TException();

    // The stored text; never null.
    const wchar_t* GetMessage() const;

private:
    wchar_t* message;
};

} // namespace tlib
