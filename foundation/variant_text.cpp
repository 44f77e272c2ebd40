#include "foundation/variant_text.h"

#include "platform/core/format.h"

#include <cmath>

namespace {

struct ToLong
{
    std::optional<long> operator()(CVariant::Empty) const { return 0; }
    std::optional<long> operator()(CVariant::Null) const { return 0; }
    std::optional<long> operator()(std::int16_t v) const { return v; }
    std::optional<long> operator()(std::int32_t v) const { return v; }
    std::optional<long> operator()(bool v) const { return v ? -1 : 0; }
    std::optional<long> operator()(float v) const { return RoundToLong(v); }
    std::optional<long> operator()(double v) const { return RoundToLong(v); }
    std::optional<long> operator()(CCurrency v) const { return RoundToLong(v.ToDouble()); }
    std::optional<long> operator()(const auto&) const { return std::nullopt; }
};

struct ToDouble
{
    std::optional<double> operator()(std::int32_t v) const { return v; }
    std::optional<double> operator()(float v) const { return v; }
    std::optional<double> operator()(double v) const { return v; }
    std::optional<double> operator()(CCurrency v) const { return v.ToDouble(); }
    std::optional<double> operator()(const auto&) const { return std::nullopt; }
};

struct ToDisplayText
{
    std::uint16_t type;
    std::string operator()(CVariant::Null) const { return {}; }
    std::string operator()(std::int32_t v) const { return Sprintf("%ld", v); }
    std::string operator()(float v) const { return Sprintf("%1.2f", static_cast<double>(v)); }
    std::string operator()(double v) const { return Sprintf("%1.2f", v); }
    std::string operator()(CCurrency v) const { return Sprintf("$%1.2f", v.ToDouble()); }
    std::string operator()(const CDateTime& v) const { return v.Format("%m/%d/%y %I:%M %p"); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(bool v) const { return v ? "Y" : "N"; }
    std::string operator()(const auto&) const { return Sprintf("<<<ERROR: Field Value =%ld>>>", type); }
};

} // namespace

long RoundToLong(double value)
{
    return std::lround(value);
}

std::optional<std::string> VariantToString(const CVariant& value)
{
    if (value.IsEmpty() || value.IsNull())
        return std::string();
    if (value.Holds<std::string>())
        return value.Get<std::string>();
    return std::nullopt;
}

std::optional<long> VariantToLong(const CVariant& value)
{
    return std::visit(ToLong{}, value.GetValue());
}

std::optional<double> VariantToDouble(const CVariant& value)
{
    return std::visit(ToDouble{}, value.GetValue());
}

std::string VariantToDisplayText(const CVariant& value)
{
    return std::visit(ToDisplayText{value.Type()}, value.GetValue());
}

std::string FormatTimestamp(const CDateTime& time)
{
    return time.Format("%m/%d/%Y %H:%M:%S");
}
