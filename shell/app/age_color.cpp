/*
 * Turns the age of a time stamp into a colour: red that darkens over the first half of the limit,
 * then blue that brightens, then black. Age 0 gives 255 in the low byte, 300 seconds 159; 301
 * seconds gives 127 in bits 16 to 23, 600 gives 255 there.
 */
#include "shell/app/quorin_app.h"

#include "platform/core/variant.h"

namespace {

// A time stamp older than this shows in black.
constexpr long AGE_LIMIT_SECONDS = 600;

} // namespace

std::uint32_t CQuorinApp::GetAgeColor(const CDateTime& date)
{
    if (!date.IsValid())
        return 0;
    const long age = static_cast<long>(CDateTime::Now().SecondsSince(date));
    if (age > AGE_LIMIT_SECONDS)
        return 0;
    const double f = static_cast<double>(age) / AGE_LIMIT_SECONDS;
    if (f > 0.5) {
        const auto blue = static_cast<std::uint32_t>(static_cast<long>(255 * f)) & 0xFF;
        return blue << 16;
    }
    return static_cast<std::uint32_t>(static_cast<long>(255 - 192 * f)) & 0xFF;
}

long CQuorinApp::GetVariantAgeColor(const CVariant& value)
{
    // GetAgeColor gives no negative value, so -1 can stand for a value without a date.
    if (!value.Holds<CDateTime>())
        return -1;
    return static_cast<long>(GetAgeColor(value.Get<CDateTime>()));
}
