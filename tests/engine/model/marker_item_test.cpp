/*
 * Checks how CQuorinCntrItem keeps a target inside a marker object and reads it back. CTestMarker
 * works on a CMarkerState that the test owns, so what one item stored can be inspected directly or
 * read by a second item on the same state. SetTarget puts kind, symbol and bytes into the marker,
 * and GetTarget builds a target from kind and bytes, or an initial one when they can't be read.
 */
#include "engine/model/marker_item.h"

#include <gtest/gtest.h>

namespace {

// A marker object as the editor keeps it; it can be told to fail.
struct CMarkerState
{
    std::int16_t kind = 0;
    std::string symbol;
    std::vector<std::uint8_t> bytes;
    bool failing = false;
};

// Check runs first in each override, so a failing marker throws before it touches the state. The
// state is held by reference and has to outlive the marker.
class CTestMarker : public MarkerObject
{
public:
    explicit CTestMarker(CMarkerState& state) : m_state(state) {}
    std::int16_t GetKind() const override
    {
        Check();
        return m_state.kind;
    }
    void SetKind(std::int16_t kind) override
    {
        Check();
        m_state.kind = kind;
    }
    void SetSymbol(const std::string& symbol) override
    {
        Check();
        m_state.symbol = symbol;
    }
    std::vector<std::uint8_t> GetBytes() const override
    {
        Check();
        return m_state.bytes;
    }
    void SetBytes(std::span<const std::uint8_t> bytes) override
    {
        Check();
        m_state.bytes.assign(bytes.begin(), bytes.end());
    }

private:
    void Check() const
    {
        if (m_state.failing)
            throw COleDispatchException("marker gone");
    }
    CMarkerState& m_state;
};

std::unique_ptr<MarkerObject> MarkerOn(CMarkerState& state)
{
    return std::make_unique<CTestMarker>(state);
}

} // namespace

TEST(MarkerItem, KeepsTheTargetInItsMarker)
{
    CMarkerState state;
    CQNQuestion question;
    question.m_type = QTYPE_TEXT;
    question.m_length = 12;
    question.m_label = "Name";
    question.m_markerPos = 4;
    CQuorinCntrItem(MarkerOn(state)).SetTarget(&question);
    EXPECT_EQ(state.kind, TARGET_QUESTION);
    EXPECT_EQ(state.symbol, "Q");
    // The image has no class tag: it begins with the target's schema word and label.
    ASSERT_GE(state.bytes.size(), 7u);
    EXPECT_EQ(std::vector<std::uint8_t>(state.bytes.begin(), state.bytes.begin() + 7),
              (std::vector<std::uint8_t>{3, 0, 4, 'N', 'a', 'm', 'e'}));

    CQuorinCntrItem item(MarkerOn(state));
    auto* loaded = dynamic_cast<CQNQuestion*>(item.GetTarget());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_length, 12);
    EXPECT_EQ(loaded->m_label, "Name");
    EXPECT_EQ(loaded->m_markerPos, 4);
    // The item builds the target once and keeps it, so changes made through this pointer are what
    // SetTarget(nullptr) stores below.
    EXPECT_EQ(item.GetTarget(), loaded);

    // Re-storing the cached target writes its changes into the marker.
    loaded->m_label = "Full name";
    item.SetTarget(nullptr);
    CQuorinCntrItem again(MarkerOn(state));
    EXPECT_EQ(again.GetTarget()->m_label, "Full name");
}

TEST(MarkerItem, MarkersWithoutUsableBytesGiveInitialTargets)
{
    CQNQuestion question;
    question.m_label = "Lost";
    CMarkerState stored;
    CQuorinCntrItem(MarkerOn(stored)).SetTarget(&question);
    std::vector<std::uint8_t> cut = stored.bytes;
    cut.resize(cut.size() - 3);

    // The label lies near the start of the bytes and the cut takes 3 from the end, so the empty
    // label expected for damaged bytes shows that a partly read target is dropped. The kind is
    // still known there and gives a fresh question. A failing marker can't even tell its kind, and
    // the result is a response, as for the unknown kind 7.
    const struct
    {
        const char* why;
        std::int16_t kind;
        std::vector<std::uint8_t> bytes;
        bool failing;
        TargetKind expected;
    } cases[] = {
        {"question without bytes", TARGET_QUESTION, {}, false, TARGET_QUESTION},
        {"response without bytes", TARGET_RESPONSE, {}, false, TARGET_RESPONSE},
        {"unknown kind", 7, {}, false, TARGET_RESPONSE},
        {"damaged bytes", TARGET_QUESTION, cut, false, TARGET_QUESTION},
        {"failing marker", TARGET_QUESTION, stored.bytes, true, TARGET_RESPONSE},
    };
    for (const auto& c : cases) {
        CMarkerState state{c.kind, "", c.bytes, c.failing};
        CQuorinCntrItem item(MarkerOn(state));
        CQNTarget* target = item.GetTarget();
        ASSERT_NE(target, nullptr) << c.why;
        EXPECT_EQ(target->GetType(), c.expected) << c.why;
        EXPECT_EQ(target->m_label, "") << c.why;
        EXPECT_EQ(target->m_markerPos, -1) << c.why;
    }

    // Without a marker the item starts with no target at all, and then keeps what SetTarget gives
    // it.
    CQuorinCntrItem none(nullptr);
    EXPECT_EQ(none.GetTarget(), nullptr);
    none.SetTarget(&question);
    EXPECT_EQ(none.GetTarget()->m_label, "Lost");

    // SetTarget must not let the marker's exception out, and the old bytes and symbol stay in
    // place.
    CMarkerState failing{TARGET_RESPONSE, "-", {1, 2}, true};
    CQuorinCntrItem item(MarkerOn(failing));
    item.SetTarget(&question);
    failing.failing = false;
    EXPECT_EQ(failing.bytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(failing.symbol, "-");
}
