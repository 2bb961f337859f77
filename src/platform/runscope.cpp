#include "platform/runscope.hpp"

#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

// The innermost scope open; null when none is.
RunScope* open_scope = nullptr;

}  // namespace

RunScope::RunScope(Process) {}

RunScope::RunScope() : enclosing_(&current()) { open_scope = this; }

RunScope::~RunScope() {
    // A scope that ends while one opened inside it is still open would leave
    // that one current over parts already ended. (The process's own scope
    // ends with the process.)
    if (enclosing_ != nullptr && open_scope != this) {
        std::fputs("internal error: a run scope ended before the scope opened inside it\n", stderr);
        std::abort();
    }
    // One at a time, the latest first: a part that asks for another as it
    // ends finds the scope still whole, and one made then is ended too.
    while (!parts_.empty()) {
        std::unique_ptr<Part> last = std::move(parts_.back().second);
        parts_.pop_back();
        last.reset();
    }
    if (enclosing_ != nullptr) open_scope = enclosing_;
}

RunScope& RunScope::current() { return open_scope != nullptr ? *open_scope : process(); }

RunScope& RunScope::process() {
    static RunScope own{Process{}};
    return own;
}

RunScope::Part* RunScope::find(std::type_index type) const {
    for (const auto& [t, p] : parts_)
        if (t == type) return p.get();
    return nullptr;
}

RunScope::Part& RunScope::add(std::type_index type, std::unique_ptr<Part> part) {
    parts_.emplace_back(type, std::move(part));
    return *parts_.back().second;
}

}  // namespace plat
