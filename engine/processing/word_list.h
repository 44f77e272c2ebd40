#pragma once
// A text cut into words and line breaks, as the comparison of a reply with its form sees it. Each entry knows
// where it stands in the text, which entries of the same list carry the same word, and its partner in the other
// list once the comparison (engine/processing/word_compare.h) has paired them.
//
// Words are compared byte for byte. The bytes 0x00 to 0x20 separate words; CR, LF, CR LF and LF LF each end a
// line. A list refers to its source text, which must outlive it; its words are pieces of that text.

#include "engine/processing/huge_page_allocator.h"
#include "engine/processing/index_set.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether the bytes 0x80 to 0xFF belong to words (the default) or separate them like blanks.
enum class HighBytes
{
    IN_WORDS,
    BLANKS,
};

// The next identical entry of an entry whose word occurs no further on: above every index.
constexpr std::int32_t NO_NEXT_IDENTICAL = std::numeric_limits<std::int32_t>::max();

// One word or line break of a list. Line breaks and the two end entries have no word; they count as identical
// to each other and may be paired with each other.
struct WordListEntry
{
    // The number of line breaks before the entry.
    std::int32_t line = 0;
    std::int32_t nextIdentical = NO_NEXT_IDENTICAL;
    // -1 when no earlier entry has the same word.
    std::int32_t previousIdentical = -1;
    // The index of the paired entry in the other list; negative while unpaired.
    std::int32_t partner = -1;
    // Where the word began in the source (quote stripping leaves it); after the break for a line break; 0 for
    // the leading end entry and the source's length for the trailing one.
    std::int32_t offset = 0;
    // The word's bytes in the source, after quote stripping; a wordStart of -1 means no word.
    std::int32_t wordStart = -1;
    std::int32_t wordLength = 0;

    bool HasWord() const { return wordStart >= 0; }
    bool IsPaired() const { return partner >= 0; }
};

class CWordList
{
public:
    CWordList() = default;
    CWordList(const CWordList&) = delete;
    CWordList& operator=(const CWordList&) = delete;

    // Cuts the text into its leading end entry, its words and line breaks, and its trailing end entry, all
    // unpaired, and links identical words. A failure (no memory) is reported to the user and gives false.
    bool Build(std::string_view source, HighBytes highBytes = HighBytes::IN_WORDS);
    // Links the entries with the same word; nothing to do unless words changed since the last time.
    void LinkIdenticalWords();

    std::string_view GetSource() const { return m_source; }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_entries.size()); }
    std::int32_t GetLineCount() const { return m_lineCount; }
    // The number of entries that have a partner.
    std::int32_t GetPairedCount() const { return m_pairedCount; }
    // The quote prefix that the comparison found in a reply; empty before it ran.
    const std::string& GetQuotePrefix() const { return m_quotePrefix; }

    const WordListEntry& operator[](std::int32_t index) const { return m_entries[static_cast<std::size_t>(index)]; }
    // The entry's word; empty for an entry without one (see HasWord) and for a word that was all quote prefix.
    std::string_view GetWord(std::int32_t index) const
    {
        const WordListEntry& entry = (*this)[index];
        return entry.HasWord() ? WordAt(entry.wordStart, entry.wordLength) : std::string_view();
    }
    // Whether this list's entry has the same word as the other list's, null words being the same as each other.
    bool SameWord(std::int32_t index, const CWordList& other, std::int32_t otherIndex) const
    {
        const WordListEntry& mine = (*this)[index];
        const WordListEntry& theirs = other[otherIndex];
        if (mine.HasWord() != theirs.HasWord())
            return false;
        if (!mine.HasWord())
            return true;
        if (mine.wordLength != theirs.wordLength)
            return false;
        // Most words are short: compared here, they need no call.
        const char* a = m_source.data() + mine.wordStart;
        const char* b = other.m_source.data() + theirs.wordStart;
        if (mine.wordLength > SHORT_WORD)
            return WordAt(mine.wordStart, mine.wordLength) == other.WordAt(theirs.wordStart, theirs.wordLength);
        for (std::int32_t i = 0; i < mine.wordLength; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    // The nearest paired entry below the index (-1 when none) and above it (the count when none).
    std::int32_t PairedBefore(std::int32_t index) const { return m_paired.Before(index); }
    std::int32_t PairedAfter(std::int32_t index) const { return m_paired.After(index); }

    // Entries with one word form a group; the group of a word lists its entries in text order. A group whose
    // entries all changed their words stays, empty.
    std::int32_t GetGroup(std::int32_t index) const { return m_group[static_cast<std::size_t>(index)]; }
    std::span<const std::int32_t> GetGroupEntries(std::int32_t group) const;
    std::int32_t GetGroupCount() const { return static_cast<std::int32_t>(m_groupBegin.size()) - 1; }
    // The group of this list that has the word of the other list's entry, or -1.
    std::int32_t FindGroup(const CWordList& other, std::int32_t otherIndex) const;

private:
    static constexpr std::int32_t SHORT_WORD = 16;

    friend bool LinkWordPair(CWordList& form, std::int32_t formIndex, CWordList& reply, std::int32_t replyIndex);
    friend void DetectQuotePrefix(const CWordList& form, CWordList& reply);
    friend void StripQuotePrefix(CWordList& reply);

    // A word as the hash table knows it: its hash, its first bytes, its length and whether it is one at all.
    struct WordKey
    {
        std::uint64_t hash;
        std::uint64_t head;
        std::int32_t length;
        bool hasWord;
        std::string_view word;
    };
    // A slot of the table holds the low bits of its word's hash and the word's first bytes, so that most look-ups
    // read nothing else; sixteen bytes, so that the table of a long text stays in the cache.
    struct Slot
    {
        std::uint64_t head = 0;
        std::uint32_t tag = 0;
        std::int32_t group = -1;
    };
    // Where the word of a group's entries stands in the source; a start of -1 for entries without a word.
    struct GroupWord
    {
        std::int32_t start;
        std::int32_t length;
    };

    std::string_view WordAt(std::int32_t start, std::int32_t length) const
    {
        return {m_source.data() + start, static_cast<std::size_t>(length)};
    }
    void Cut(HighBytes highBytes);
    std::int32_t WordEnd(std::int32_t position, HighBytes highBytes) const;
    // Gives an entry a shorter piece of its word, to be relinked.
    void ShortenWord(std::int32_t index, std::int32_t dropped);
    static WordKey MakeKey(std::string_view word, bool hasWord, const char* end);
    WordKey KeyOf(const CWordList& list, std::int32_t index) const;
    std::size_t FindSlot(const WordKey& key) const;
    // The group of the entry's word, made when the word is new.
    std::int32_t GroupFor(std::int32_t index);
    // The group of the key, made for the entry when the word is new.
    std::int32_t GroupOf(const WordKey& key, std::int32_t index);
    void GrowTable();
    void LinkGroups();
    // Gives the entry the last one of its group as its previous identical entry, and counts the group's entries.
    void Chain(std::int32_t index, std::int32_t group, std::vector<std::int32_t>& last,
               std::vector<std::int32_t>& sizes);
    // Lists the entries group by group, from the groups' sizes, and gives each its next identical entry.
    void FillGroups(const std::vector<std::int32_t>& sizes);

    std::string_view m_source;
    std::vector<WordListEntry, CHugePageAllocator<WordListEntry>> m_entries;
    std::int32_t m_lineCount = 0;
    std::int32_t m_pairedCount = 0;
    std::string m_quotePrefix;
    CIndexSet m_paired;
    // Whether the groups below were made, and the entries whose words changed since.
    bool m_linked = false;
    std::vector<std::int32_t> m_changed;

    // Made by LinkIdenticalWords: each entry's group, the entries group by group, where each group begins among
    // them (one more for the end), each group's word, and an open-addressed table from word to group.
    std::vector<std::int32_t, CHugePageAllocator<std::int32_t>> m_group;
    std::vector<std::int32_t, CHugePageAllocator<std::int32_t>> m_byGroup;
    std::vector<std::int32_t> m_groupBegin{0};
    std::vector<GroupWord> m_groupWord;
    std::vector<Slot> m_table;
};
