/*
 * Tells what a CVariant holds, as a type number or as a double for callers that calculate.
 */
#include "platform/core/variant.h"

std::uint16_t CVariant::Type() const
{
    struct
    {
        std::uint16_t operator()(Empty) const { return VT_EMPTY; }
        std::uint16_t operator()(Null) const { return VT_NULL; }
        std::uint16_t operator()(std::int16_t) const { return VT_I2; }
        std::uint16_t operator()(std::int32_t) const { return VT_I4; }
        std::uint16_t operator()(float) const { return VT_R4; }
        std::uint16_t operator()(double) const { return VT_R8; }
        std::uint16_t operator()(CCurrency) const { return VT_CY; }
        std::uint16_t operator()(const CDateTime&) const { return VT_DATE; }
        std::uint16_t operator()(const std::string&) const { return VT_BSTR; }
        std::uint16_t operator()(bool) const { return VT_BOOL; }
        // Bytes are an array of VT_UI1: 0x2000 | 17 gives 0x2011.
        std::uint16_t operator()(const ByteArray&) const { return VT_ARRAY | VT_UI1; }
    } visitor;
    return std::visit(visitor, m_value);
}

// A Boolean, a date and text give nothing here, even text that looks like a number; only
// NumberOrFlag accepts a Boolean.
std::optional<double> CVariant::Number() const
{
    if (Holds<std::int16_t>())
        return Get<std::int16_t>();
    if (Holds<std::int32_t>())
        return Get<std::int32_t>();
    if (Holds<float>())
        return Get<float>();
    if (Holds<double>())
        return Get<double>();
    // Ticks are ten-thousandths, so 12345 of them give 1.2345.
    if (Holds<CCurrency>())
        return Get<CCurrency>().ToDouble();
    return std::nullopt;
}

// True becomes -1, so callers should test for nonzero, not for 1.
std::optional<double> CVariant::NumberOrFlag() const
{
    if (Holds<bool>())
        return Get<bool>() ? -1.0 : 0.0;
    return Number();
}
