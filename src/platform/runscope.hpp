// The scope of one run. What a run keeps while it lasts (the inputs it holds
// open, the names it has planned, its scratch slots, the slot numbers its
// text files use, the gridder's context, the input it names) lives in parts
// of the current scope: each module keeps its own part, made empty when the
// run first asks for it and ended with the scope, the latest first, however
// the run ends (held descriptors closed, work files removed). The program's
// entry opens a scope for every run (plat::run_guarded), so that each run
// starts as a fresh process would and nothing of it outlives it: a harness
// can run programs one after another in one process. A test of one routine
// opens a scope of its own.
//
// A part is one of two kinds, and its type says which:
//   state    any type; fresh in each scope (part<T>, run_part<T>);
//   setting  a type derived from plat::RunSetting (the program's name, a
//            harness's replacement for a call); given in a scope with
//            own_setting<T>, it holds there and in every scope opened
//            inside it, and is read with setting<T>, which looks outward.
// Asking for a setting as state, or for state as a setting, does not
// compile.
//
// Scopes nest: the one opened last is current until it ends, and scopes end
// in the reverse of the order they began (the latest first); one that ends
// out of turn stops the process. Outside any scope (a tool calling a
// routine) the process's own scope serves.
#pragma once

#include <concepts>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace plat {

// The base of a part that is a setting.
struct RunSetting {};

template <class T>
concept RunSettingType = std::derived_from<T, RunSetting>;
template <class T>
concept RunStateType = !RunSettingType<T>;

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

    // This scope's state of type T, made (value-initialised) when first asked
    // for.
    template <RunStateType T>
    T& part() {
        if (Part* p = find(typeid(T))) return static_cast<Held<T>*>(p)->value;
        return static_cast<Held<T>&>(add(typeid(T), std::make_unique<Held<T>>())).value;
    }
    // This scope's state of type T when it has been made; null otherwise
    // (nothing is made).
    template <RunStateType T>
    T* part_if_made() const {
        Part* p = find(typeid(T));
        return p != nullptr ? &static_cast<Held<T>*>(p)->value : nullptr;
    }

    // The setting of type T given in this scope or else in the nearest scope
    // that encloses it; null when none has been given.
    template <RunSettingType T>
    const T* setting() const {
        for (const RunScope* s = this; s != nullptr; s = s->enclosing_)
            if (Part* p = s->find(typeid(T))) return &static_cast<Held<T>*>(p)->value;
        return nullptr;
    }
    // This scope's own setting of type T, to give: made when first asked for
    // as a copy of the setting the scope inherits (value-initialised when it
    // inherits none). It holds for this scope and the scopes opened inside it.
    template <RunSettingType T>
    T& own_setting() {
        if (Part* p = find(typeid(T))) return static_cast<Held<T>*>(p)->value;
        const T* inherited = setting<T>();
        auto made = inherited != nullptr ? std::make_unique<Held<T>>(*inherited) : std::make_unique<Held<T>>();
        return static_cast<Held<T>&>(add(typeid(T), std::move(made))).value;
    }

private:
    struct Part {
        virtual ~Part() = default;
    };
    template <class T>
    struct Held final : Part {
        Held() = default;
        explicit Held(const T& v) : value(v) {}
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

// The current scope's state of type T.
template <RunStateType T>
T& run_part() {
    return RunScope::current().part<T>();
}

// The current setting of type T (the current scope's or the nearest
// enclosing one's); null when none is given.
template <RunSettingType T>
const T* run_setting() {
    return RunScope::current().setting<T>();
}

}  // namespace plat
