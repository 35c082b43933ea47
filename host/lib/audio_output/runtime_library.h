// A system library opened when it is first needed, not linked: the tool runs where it is not
// installed and says which one is missing. Opened once per process and never closed, since
// audio libraries keep threads and exit handlers of their own.
#pragma once

#include <string>

namespace tovik::host {

class RuntimeLibrary {
public:
    // `what` names the library for the user ("JACK"); `soname` is the file the loader looks for.
    RuntimeLibrary(const char* what, const char* soname);

    bool loaded() const { return handle_ != nullptr; }
    // Why the library or one of its functions cannot be had: one line, empty while all is well.
    const std::string& why() const { return why_; }

    // Points `fn` at the library's function `name`; on failure sets why() and leaves fn null.
    template <class Function>
    void bind(Function*& fn, const char* name) {
        fn = reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* symbol(const char* name);

    void* handle_ = nullptr;
    std::string what_;
    std::string soname_;
    std::string why_;
};

}  // namespace tovik::host
