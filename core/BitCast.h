#pragma once

#include <cstring>
#include <type_traits>

namespace ko::core
{

/** The value of type To with the bits of `from`: std::bit_cast, which C++17 lacks. memcpy is the
    defined way to reinterpret an object, and compilers turn it into a plain register move. */
template <typename To, typename From>
To bitCast (const From& from) noexcept
{
    static_assert (sizeof (To) == sizeof (From), "a bit cast keeps the size");
    static_assert (std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);

    To to;
    std::memcpy (&to, &from, sizeof to);
    return to;
}

} // namespace ko::core
