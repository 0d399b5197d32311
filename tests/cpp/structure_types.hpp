// The support class of every structure type, once, for the suites that cover
// every type (with the type's Fast CDR and direct functions).
#pragma once

#include <cctype>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "delivered_types.hpp"
#include "idl_structures.hpp"

namespace test_types {

template<class T, class List>
struct Contains;

template<class T, class... Ts>
struct Contains<T, std::tuple<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)>
{
};

template<class List, class Removed>
struct Without;

template<class... Ts, class Removed>
struct Without<std::tuple<Ts...>, Removed>
{
    using type = decltype(std::tuple_cat(
                std::declval<std::conditional_t<Contains<Ts, Removed>::value, std::tuple<>, std::tuple<Ts>>>()...));
};

// Every structure type of the IDL but the delivered ones.
using OtherStructures = Without<idl_structures::Every, zandrel_samples::DeliveredSupports>::type;

static_assert(std::tuple_size_v<OtherStructures> + zandrel_samples::kDeliveredCount ==
        std::tuple_size_v<idl_structures::Every>, "delivered_types.hpp names a type that is no structure of the IDL");

template<class List, class Of>
struct AllIn;

template<class... Ts, class Of>
struct AllIn<std::tuple<Ts...>, Of> : std::bool_constant<(Contains<Ts, Of>::value && ...)>
{
};

static_assert(AllIn<idl_structures::Delivered, zandrel_samples::DeliveredSupports>::value &&
        std::tuple_size_v<idl_structures::Delivered> == zandrel_samples::kDeliveredCount,
        "delivered_types.hpp must name every structure of the delivered families, once");

// The delivered types (delivered_types.hpp), then every other one.
using AllStructures = decltype(std::tuple_cat(std::declval<zandrel_samples::DeliveredSupports>(),
        std::declval<OtherStructures>()));

template<class Support>
struct Tag
{
    using type = Support;
};

template<class List>
struct ForEach;

template<class... Supports>
struct ForEach<std::tuple<Supports...>>
{
    template<class F>
    static void call(
            F& f)
    {
        (f(Tag<Supports>()), ...);
    }
};

// Calls `f(Tag<Support>())` for the support class of every structure type.
template<class F>
void for_each_structure(
        F&& f)
{
    ForEach<AllStructures>::call(f);
}

// A test name from a type's name and more words: the type's last component,
// every other character an underscore.
inline std::string test_name(
        const std::string& text)
{
    std::string name = text.substr(text.rfind(':') + 1);
    for (char& c : name)
    {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace test_types
