#pragma once
// Strict equality of two JSON values: the same kinds all the way down (an
// unsigned 5 is not a signed 5, 0.0 is not -0.0), where the library's own ==
// compares numbers by value.
#include <nlohmann/json.hpp>

#include <cstring>

namespace tivu::testjson
{

inline bool same(const nlohmann::json &a, const nlohmann::json &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case nlohmann::json::value_t::object: {
        if (a.size() != b.size())
            return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !same(x.value(), y.value()))
                return false;
        return true;
    }
    case nlohmann::json::value_t::array:
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i]))
                return false;
        return true;
    case nlohmann::json::value_t::number_float: {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default:
        return a == b;
    }
}

} // namespace tivu::testjson
