#include "platform/runscope.hpp"

namespace plat {

namespace {

// The innermost scope open; null when none is.
RunScope* open_scope = nullptr;

}  // namespace

RunScope::RunScope(Process) {}

RunScope::RunScope() : enclosing_(&current()) { open_scope = this; }

RunScope::~RunScope() {
    // One at a time, the latest first: a part that asks for another as it
    // ends finds the scope still whole, and one made then is ended too.
    while (!parts_.empty()) {
        std::unique_ptr<Part> last = std::move(parts_.back().second);
        parts_.pop_back();
        last.reset();
    }
    if (open_scope == this) open_scope = enclosing_;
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
