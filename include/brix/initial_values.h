/// \file initial_values.h
/// Keeps the values a file's variables have at program start, to put them back.
///
/// A file lists its variables once, right after their definitions; the copy is taken during static
/// initialisation, so the definitions' initialisers stay the one statement of the start values, and
/// the file's Reset function restores them with Restore(). The library resets its own state this
/// way, and a program can do the same for its own (the show does).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace brix {

/// The start values of a list of variables, taken when the object is made.
class InitialValues {
public:
    /// Copies the current values of \p variables (trivially copyable, or atomics).
    template <typename... T>
    explicit InitialValues(T&... variables)
    {
        (Keep(variables), ...);
    }

    /// Puts every listed variable back to the value it had when this object was made.
    void Restore() const
    {
        for (const Kept& k : kept) {
            if (k.bytes.empty())
                std::memset(k.where, 0, k.size);
            else
                std::memcpy(k.where, k.bytes.data(), k.size);
        }
        for (const auto& store : atomicStores)
            store();
    }

private:
    struct Kept {
        void* where;
        std::size_t size;
        std::vector<unsigned char> bytes;  // empty when the variable starts all zero (the big tables)
    };

    template <typename T>
    void Keep(T& variable)
    {
        static_assert(std::is_trivially_copyable_v<T>, "a variable with its own resources is reset by hand");
        const auto* first = reinterpret_cast<const unsigned char*>(&variable);
        bool zero = true;
        for (std::size_t i = 0; i < sizeof(T) && zero; ++i)
            zero = first[i] == 0;
        Kept k{&variable, sizeof(T), {}};
        if (!zero)
            k.bytes.assign(first, first + sizeof(T));
        kept.push_back(std::move(k));
    }

    // An atomic is stored to, as another thread may be looking at it.
    template <typename T>
    void Keep(std::atomic<T>& variable)
    {
        atomicStores.push_back([&variable, start = variable.load()] { variable.store(start); });
    }

    std::vector<Kept> kept;
    std::vector<std::function<void()>> atomicStores;
};

}  // namespace brix
