#pragma once
// A marker in the form's text and the target behind it. The editor keeps, in each marker object, the kind
// of its target, the symbol it shows and the target's image (its Serialize output without a class tag), so
// that the rich text carries the field definitions while it is edited, undone and copied. CQuorinCntrItem
// turns those bytes into a target and a target into them; it reaches the object through MarkerObject.

#include "engine/model/target.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// What the editor's marker object offers. Any operation may throw CException; the item treats that as a
// marker without bytes (reading) or leaves the marker as it was (writing).
class MarkerObject
{
public:
    virtual ~MarkerObject() = default;
    // A TargetKind.
    virtual std::int16_t GetKind() const = 0;
    virtual void SetKind(std::int16_t kind) = 0;
    virtual void SetSymbol(const std::string& symbol) = 0;
    // Exactly the bytes last given; empty when it has none.
    virtual std::vector<std::uint8_t> GetBytes() const = 0;
    virtual void SetBytes(std::span<const std::uint8_t> bytes) = 0;
};

class CQuorinCntrItem
{
public:
    // The object may be null: an item that has none gives no target.
    explicit CQuorinCntrItem(std::unique_ptr<MarkerObject> marker);

    // The cached target; on the first call made from the marker's kind and bytes. A question for
    // TARGET_QUESTION, a response for any other kind; bytes that cannot be read give a target with initial
    // values.
    CQNTarget* GetTarget();
    // Caches a copy of the target (null keeps the cached one), then writes its kind, symbol and image into
    // the marker.
    void SetTarget(const CQNTarget* target);

    MarkerObject* GetMarker() const { return m_marker.get(); }

private:
    std::unique_ptr<MarkerObject> m_marker;
    std::unique_ptr<CQNTarget> m_target;
};
