/*
 * Holds the installed host as a bare pointer that it does not own, and falls back to a headless
 * host while none is set.
 */
#include "engine/document/engine_host.h"

#include "foundation/errors.h"

namespace {

EngineHost* g_host = nullptr;

} // namespace

std::string CHeadlessEngineHost::WriteReport(CQNDoc&, const std::string&, std::span<const long>, std::span<const long>)
{
    ThrowKSException("No report generator is available.");
}

void EngineHost::FeatureNotComplete(const std::string& detail)
{
    NotifyUser("Sorry, This feature is not yet complete.\n" + detail, MB_ICONINFORMATION | MB_HELP,
               HELP_FEATURE_NOT_COMPLETE);
}

EngineHost& GetEngineHost()
{
    // Made on the first call and kept afterwards, so its settings survive a switch between hosts.
    static CHeadlessEngineHost headless;
    return g_host ? *g_host : headless;
}

void SetEngineHost(EngineHost* host)
{
    g_host = host;
}
