#pragma once
// A database or automation value of one of the types that the program stores: the value that a record set
// returns for a column, and what is set into one. Its type numbers are the ones that reports and texts show.

#include "platform/core/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using ByteArray = std::vector<std::uint8_t>;

enum VariantType : std::uint16_t
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
};

// A currency amount in ten-thousandths.
struct CCurrency
{
    std::int64_t ticks = 0;
    static constexpr std::int64_t SCALE = 10000;
    // The largest amount a currency column holds, in whole units.
    static constexpr double MAX_UNITS = 922337203685477.0;
    double ToDouble() const { return static_cast<double>(ticks) / SCALE; }
    friend bool operator==(CCurrency, CCurrency) = default;
};

class CVariant
{
public:
    struct Empty
    {
        friend bool operator==(Empty, Empty) = default;
    };
    struct Null
    {
        friend bool operator==(Null, Null) = default;
    };
    using Value = std::variant<Empty, Null, std::int16_t, std::int32_t, float, double, CCurrency, CDateTime,
                               std::string, bool, ByteArray>;

    CVariant() = default;
    CVariant(Value value) : m_value(std::move(value)) {}
    static CVariant MakeNull() { return CVariant(Null{}); }
    CVariant(const char* text) : m_value(std::string(text)) {}
    CVariant(std::string text) : m_value(std::move(text)) {}
    CVariant(std::int32_t value) : m_value(value) {}
    CVariant(double value) : m_value(value) {}
    CVariant(bool value) : m_value(value) {}
    CVariant(CDateTime value) : m_value(value) {}
    CVariant(CCurrency value) : m_value(value) {}
    CVariant(ByteArray bytes) : m_value(std::move(bytes)) {}

    // The automation type number: VT_ARRAY | VT_UI1 for bytes.
    std::uint16_t Type() const;
    bool IsEmpty() const { return std::holds_alternative<Empty>(m_value); }
    bool IsNull() const { return std::holds_alternative<Null>(m_value); }
    void Clear() { m_value = Empty{}; }
    // A whole, floating or currency value as a double; nothing for any other type.
    std::optional<double> Number() const;
    // The same, and a Boolean as the database stores it: true is -1, false 0.
    std::optional<double> NumberOrFlag() const;

    template <class T>
    bool Holds() const
    {
        return std::holds_alternative<T>(m_value);
    }
    template <class T>
    const T& Get() const
    {
        return std::get<T>(m_value);
    }
    const Value& GetValue() const { return m_value; }

    friend bool operator==(const CVariant&, const CVariant&) = default;

private:
    Value m_value;
};
