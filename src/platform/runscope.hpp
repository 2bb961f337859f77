// The scope of one run. What a run keeps while it lasts (the inputs it holds
// open, the names it has planned, its scratch slots, the slot numbers its
// text files use, the gridder's context) lives in parts of the current
// scope: each module keeps its own part, made empty when the run first asks
// for it and ended with the scope, the latest first, however the run ends
// (held descriptors closed, work files removed). The program's entry opens a
// scope for every run, so that each run starts as a fresh process would and
// nothing of it outlives it: a harness can run programs one after another in
// one process. A test of one routine opens a scope of its own.
//
// Scopes nest: the one opened last is current until it ends. A part that is
// a setting rather than state (a harness's replacement for a call, the
// program's name) is looked up outward, so that a harness sets it in its own
// scope for the runs it opens inside. Outside any scope (a tool calling a
// routine) the process's own scope serves.
#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace plat {

class RunScope {
public:
    // Open a scope inside the current one; it is current until it ends.
    RunScope();
    // End every part (the latest first); the enclosing scope is current again.
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    // The innermost scope open, or the process's own when none is.
    static RunScope& current();

    // This scope's part of type T, made (value-initialised) when first
    // asked for.
    template <class T>
    T& part() {
        if (Part* p = find(typeid(T))) return static_cast<Held<T>*>(p)->value;
        return static_cast<Held<T>&>(add(typeid(T), std::make_unique<Held<T>>())).value;
    }
    // The part of type T of this scope, or else of the nearest scope that
    // encloses it and has one; null when none has.
    template <class T>
    T* nearest() {
        for (RunScope* s = this; s != nullptr; s = s->enclosing_)
            if (Part* p = s->find(typeid(T))) return &static_cast<Held<T>*>(p)->value;
        return nullptr;
    }

private:
    struct Part {
        virtual ~Part() = default;
    };
    template <class T>
    struct Held final : Part {
        T value{};
    };
    struct Process {};
    explicit RunScope(Process);
    static RunScope& process();

    Part* find(std::type_index type) const;
    Part& add(std::type_index type, std::unique_ptr<Part> part);

    RunScope* enclosing_ = nullptr;
    std::vector<std::pair<std::type_index, std::unique_ptr<Part>>> parts_;
};

// The current scope's part of type T.
template <class T>
T& run_part() {
    return RunScope::current().part<T>();
}

}  // namespace plat
