/*
 * Checks an array of object pointers: reading, searching, ownership, sorting and storing.
 * Searching and sorting go through callbacks set on the array beforehand. CItem adds to a counter
 * as it is destroyed, which shows whether the array deleted an element or left it alone.
 */
#include "foundation/ks_array.h"

#include <gtest/gtest.h>

namespace {

struct CItem : CObject
{
    QN_DECLARE_SERIAL(CItem)
public:
    CItem() = default;
    explicit CItem(std::string name, int* deaths = nullptr) : m_name(std::move(name)), m_deaths(deaths) {}
    // The counter belongs to the test and must outlive the item; items without one are not
    // counted.
    ~CItem() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    void Serialize(CArchive& archive) override
    {
        if (archive.IsStoring())
            archive << m_name;
        else
            archive >> m_name;
    }
    std::string m_name;
    int* m_deaths = nullptr;
};
QN_IMPLEMENT_SERIAL(CItem, 1, false)

} // namespace

TEST(KSArray, ReadsOutsideGiveNullAndWalksStopAtHoles)
{
    CKSArray<CItem> items;
    items.SetMatch([](const std::string& key, const CItem& item) { return item.m_name == key; });
    EXPECT_EQ(items.GetAt(-1), nullptr);
    EXPECT_EQ(items.Find("a"), nullptr);
    items.Add(std::make_unique<CItem>("a"));
    items.Add(nullptr);
    items.Add(std::make_unique<CItem>("b"));
    EXPECT_EQ(items.GetAt(3), nullptr);
    EXPECT_EQ(items.IndexOf("a"), 0);
    // The search stops at the null in slot 1 and never reaches "b" in slot 2.
    EXPECT_EQ(items.IndexOf("b"), -1);
}

TEST(KSArray, OwningArraysDeleteWhatTheyDrop)
{
    int deaths = 0;
    CKSArray<CItem> owning;
    auto* kept = new CItem("kept", &deaths);
    owning.Add(kept);
    owning.Add(new CItem("x", &deaths));
    owning.SetAtGrow(0, kept);
    EXPECT_EQ(deaths, 0) << "replacing by itself deletes nothing";
    owning.SetAtGrow(1, new CItem("y", &deaths));
    EXPECT_EQ(deaths, 1);
    CItem stray("stray");
    // Index 5 is far past the end of two elements, so the call changes nothing. The array must not
    // take over stray either, which lives on the stack and can't be deleted.
    owning.SetAtGrow(5, &stray);
    EXPECT_EQ(owning.GetSize(), 2);
    owning.SetSize(0);
    // x was the first; emptying the array deletes kept and y.
    EXPECT_EQ(deaths, 3);

    CKSArray<CItem> borrowing;
    borrowing.SetOwnsElements(false);
    CItem looked("looked", &deaths);
    borrowing.Add(&looked);
    borrowing.SetSize(0);
    EXPECT_EQ(deaths, 3);
}

TEST(KSArray, SortsWithTheCompareCallback)
{
    CKSArray<CItem> items;
    items.SetCompare([](const CItem* a, const CItem* b) { return a->m_name.compare(b->m_name); });
    for (const char* name : {"c", "a", "b"})
        items.Add(std::make_unique<CItem>(name));
    items.Sort();
    EXPECT_EQ(items.GetAt(0)->m_name + items.GetAt(1)->m_name + items.GetAt(2)->m_name, "abc");
}

TEST(KSArray, StoresAndLoadsItsElements)
{
    CKSArray<CItem> items;
    for (const char* name : {"one", "two", "three"})
        items.Add(std::make_unique<CItem>(name));
    CArchive out;
    items.Serialize(out);
    // The element count comes first, low byte before high byte.
    EXPECT_EQ(out.Bytes()[0], 3);
    EXPECT_EQ(out.Bytes()[1], 0);

    int deaths = 0;
    CKSArray<CItem> loaded;
    loaded.Add(new CItem("old", &deaths));
    CArchive in(out.Bytes());
    loaded.Serialize(in);
    EXPECT_EQ(deaths, 1) << "elements held before a load are freed";
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_EQ(loaded.GetAt(2)->m_name, "three");
}
