/*
 * Runs tables of variants through the display, number and string conversions. A value that a
 * number or string conversion does not take gives nullopt, whereas the display text shows an error
 * text instead.
 */
#include "foundation/variant_text.h"

#include <gtest/gtest.h>

TEST(VariantText, ShowsValuesAsTheDataViewsDo)
{
    // Currency counts ten-thousandths, so -15000 shows as -1.50. Null shows as nothing, but an
    // empty variant gives the error text.
    const struct
    {
        CVariant value;
        std::string text;
    } cases[] = {
        {CVariant::MakeNull(), ""},
        {CVariant(std::int32_t{-42}), "-42"},
        {CVariant(2.345), "2.35"},
        {CVariant(CVariant::Value(2.5f)), "2.50"},
        {CVariant(CCurrency{-15000}), "$-1.50"},
        {CVariant(CDateTime::FromParts(2024, 3, 7, 14, 5, 9)), "03/07/24 02:05 PM"},
        {CVariant("text"), "text"},
        {CVariant(true), "Y"},
        {CVariant(false), "N"},
        {CVariant(), "<<<ERROR: Field Value =0>>>"},
        {CVariant(CVariant::Value(std::int16_t{3})), "<<<ERROR: Field Value =2>>>"},
        {CVariant(ByteArray{1}), "<<<ERROR: Field Value =8209>>>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToDisplayText(c.value), c.text) << c.value.Type();

    // Unlike the display text, this has a four-digit year, a 24-hour clock and seconds.
    EXPECT_EQ(FormatTimestamp(CDateTime::FromParts(2024, 3, 7, 14, 5, 9)), "03/07/2024 14:05:09");
}

TEST(VariantText, ConvertsValuesToNumbersAndTexts)
{
    // Halves round away from zero; rounding to even would give 2 and -2.
    EXPECT_EQ(RoundToLong(2.5), 3);
    EXPECT_EQ(RoundToLong(-2.5), -3);
    EXPECT_EQ(RoundToLong(2.49), 2);

    // The long conversion takes more kinds than the double one: null, empty, 16-bit integers and
    // booleans give a long only, with true as -1. Dates and texts give neither, even the text 12.
    const struct
    {
        CVariant value;
        std::optional<long> asLong;
        std::optional<double> asDouble;
    } cases[] = {
        {CVariant(), 0, std::nullopt},
        {CVariant::MakeNull(), 0, std::nullopt},
        {CVariant(CVariant::Value(std::int16_t{-7})), -7, std::nullopt},
        {CVariant(std::int32_t{70000}), 70000, 70000.0},
        {CVariant(true), -1, std::nullopt},
        {CVariant(false), 0, std::nullopt},
        {CVariant(CVariant::Value(1.5f)), 2, 1.5},
        {CVariant(-2.5), -3, -2.5},
        {CVariant(CCurrency{25000}), 3, 2.5},
        {CVariant(CDateTime::FromDays(1)), std::nullopt, std::nullopt},
        {CVariant("12"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VariantToLong(c.value), c.asLong) << c.value.Type();
        EXPECT_EQ(VariantToDouble(c.value), c.asDouble) << c.value.Type();
    }

    EXPECT_EQ(VariantToString(CVariant("abc")), "abc");
    EXPECT_EQ(VariantToString(CVariant::MakeNull()), "");
    EXPECT_EQ(VariantToString(CVariant()), "");
    // Null and empty count as an empty text, but a number is no text at all, so callers can tell
    // the two apart.
    EXPECT_EQ(VariantToString(CVariant(std::int32_t{1})), std::nullopt);
}
