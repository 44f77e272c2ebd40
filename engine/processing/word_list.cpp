#include "engine/processing/word_list.h"

#include "foundation/errors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <random>

namespace {

// Positions and counts are 32-bit; a text this long is no mail.
constexpr std::size_t MAX_SOURCE_LENGTH = std::numeric_limits<std::int32_t>::max() / 2;

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char LAST_BLANK = 0x20;
constexpr unsigned char FIRST_HIGH = 0x80;

// Most words of a text repeat, so the table starts at a small share of the entries that the text can hold, within
// these bounds, and doubles while it is more than three quarters full. The upper bound holds the vocabulary of a long
// text and still fits the processor's cache.
constexpr std::size_t INITIAL_TABLE_SIZE = 1024;
constexpr std::size_t LARGEST_INITIAL_TABLE_SIZE = 1 << 15;
constexpr std::size_t TABLE_SHARE = 32;
constexpr std::size_t HEAD_BYTES = 8;

enum ByteClass : std::uint8_t
{
    WORD_BYTE,
    BLANK_BYTE,
    LINE_END_BYTE,
};
using ByteClasses = std::array<ByteClass, 256>;

// A NUL byte separates words like the other control bytes, so that a stray one does not hide the rest of a mail.
constexpr ByteClasses MakeClasses(HighBytes highBytes)
{
    ByteClasses classes{};
    for (unsigned byte = 0; byte < classes.size(); ++byte) {
        const bool blank = byte <= LAST_BLANK || (highBytes == HighBytes::BLANKS && byte >= FIRST_HIGH);
        classes[byte] = byte == CR || byte == LF ? LINE_END_BYTE : blank ? BLANK_BYTE : WORD_BYTE;
    }
    return classes;
}
constexpr ByteClasses HIGH_IN_WORDS = MakeClasses(HighBytes::IN_WORDS);
constexpr ByteClasses HIGH_BLANKS = MakeClasses(HighBytes::BLANKS);

const ByteClasses& ClassesOf(HighBytes highBytes)
{
    return highBytes == HighBytes::BLANKS ? HIGH_BLANKS : HIGH_IN_WORDS;
}

// Chosen afresh by every run of the program, so that no text can be made to fill one corner of the hash table.
std::uint64_t MakeSeed()
{
    try {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    } catch (const std::exception&) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&MakeSeed));
    }
}
const std::uint64_t HASH_SEED = MakeSeed();
constexpr std::uint64_t NO_WORD = 0x5bd1e9955bd1e995ULL;

std::uint64_t Mix(std::uint64_t value)
{
    value ^= value >> 32;
    value *= 0xd6e8feb86659fd93ULL;
    value ^= value >> 32;
    value *= 0xd6e8feb86659fd93ULL;
    value ^= value >> 32;
    return value;
}

// Up to eight bytes as one number, the first byte lowest; end is where the readable bytes end.
std::uint64_t Load(const char* bytes, std::size_t count, const char* end)
{
    std::uint64_t value = 0;
    if (count == 0)
        return value;
    if (end - bytes >= static_cast<std::ptrdiff_t>(HEAD_BYTES)) {
        std::memcpy(&value, bytes, HEAD_BYTES);
        if (count >= HEAD_BYTES)
            return value;
        return value & ((std::uint64_t{1} << (8 * count)) - 1);
    }
    for (std::size_t i = 0; i < count && i < HEAD_BYTES; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return value;
}

} // namespace

bool CWordList::Build(std::string_view source, HighBytes highBytes)
{
    try {
        m_source = {};
        m_entries.clear();
        m_lineCount = 0;
        m_pairedCount = 0;
        m_quotePrefix.clear();
        m_changed.clear();
        if (source.size() > MAX_SOURCE_LENGTH)
            throw CMemoryException();
        m_source = source;
        Cut(highBytes);
        m_paired.Reset(GetCount());
        m_linked = true;
        return true;
    } catch (const CException& exception) {
        ReportException(exception, true);
    } catch (const std::bad_alloc&) {
        ReportException(CMemoryException(), true);
    }
    m_entries.clear();
    m_group.clear();
    m_table.clear();
    m_groupWord.clear();
    m_groupBegin.assign(1, 0);
    m_linked = false;
    m_paired.Reset(0);
    return false;
}

// Where the word that begins at the position ends: eight bytes at a time, the first byte that separates words
// found by the borrow of a subtraction (only the lowest byte it marks is exact, which is all that is used).
std::int32_t CWordList::WordEnd(std::int32_t position, HighBytes highBytes) const
{
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
    constexpr std::uint64_t FIRST_WORD_BYTES = ONES * (LAST_BLANK + 1);
    const char* bytes = m_source.data();
    const auto length = static_cast<std::int32_t>(m_source.size());
    const std::uint64_t highStops = highBytes == HighBytes::BLANKS ? HIGHS : 0;
    while (length - position >= static_cast<std::int32_t>(HEAD_BYTES)) {
        std::uint64_t group;
        std::memcpy(&group, bytes + position, HEAD_BYTES);
        const std::uint64_t stops = ((group - FIRST_WORD_BYTES) & ~group & HIGHS) | (group & highStops);
        if (stops)
            return position + std::countr_zero(stops) / 8;
        position += static_cast<std::int32_t>(HEAD_BYTES);
    }
    const ByteClasses& classes = ClassesOf(highBytes);
    while (position < length && classes[static_cast<unsigned char>(bytes[position])] == WORD_BYTE)
        ++position;
    return position;
}

// Cuts the text and gives every entry its group on the way, while its bytes are at hand.
void CWordList::Cut(HighBytes highBytes)
{
    const ByteClasses& classes = ClassesOf(highBytes);
    // Words are separated, so few texts have more entries than this; others grow the arrays. The room that is
    // reserved and not used is never touched, and so costs no memory.
    const std::size_t expected = m_source.size() / 2 + 2;
    m_entries.reserve(expected);
    m_group.clear();
    m_group.reserve(expected);
    m_groupWord.clear();
    m_table.assign(std::bit_ceil(std::clamp(expected / TABLE_SHARE, INITIAL_TABLE_SIZE, LARGEST_INITIAL_TABLE_SIZE)),
                   Slot{});

    const char* end = m_source.data() + m_source.size();
    // Each entry learns its previous identical one as it comes.
    std::vector<std::int32_t> last;
    std::vector<std::int32_t> sizes;
    const auto chain = [&](std::int32_t group) {
        m_group.push_back(group);
        Chain(GetCount() - 1, group, last, sizes);
    };
    // Line breaks and the end entries share one group, looked up once.
    std::int32_t breakGroup = -1;
    const auto addBreak = [&](const WordListEntry& entry) {
        m_entries.push_back(entry);
        if (breakGroup < 0)
            breakGroup = GroupOf(MakeKey({}, false, end), GetCount() - 1);
        chain(breakGroup);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_source.data());
    const auto length = static_cast<std::int32_t>(m_source.size());

    addBreak(WordListEntry{});
    std::int32_t position = 0;
    while (position < length) {
        const ByteClass current = classes[bytes[position]];
        if (current == LINE_END_BYTE) {
            ++position;
            if (position < length && bytes[position] == LF)
                ++position;
            WordListEntry lineBreak;
            lineBreak.line = m_lineCount++;
            lineBreak.offset = position;
            addBreak(lineBreak);
            continue;
        }
        if (current == BLANK_BYTE) {
            ++position;
            continue;
        }
        WordListEntry word;
        word.line = m_lineCount;
        word.offset = word.wordStart = position;
        position = WordEnd(position, highBytes);
        word.wordLength = position - word.wordStart;
        m_entries.push_back(word);
        chain(GroupOf(MakeKey(WordAt(word.wordStart, word.wordLength), true, end), GetCount() - 1));
    }
    WordListEntry closing;
    closing.line = m_lineCount;
    closing.offset = length;
    addBreak(closing);
    FillGroups(sizes);
}

CWordList::WordKey CWordList::MakeKey(std::string_view word, bool hasWord, const char* end)
{
    WordKey key;
    key.hasWord = hasWord;
    key.word = word;
    key.length = static_cast<std::int32_t>(word.size());
    key.head = Load(word.data(), word.size(), end);
    if (!hasWord) {
        key.hash = Mix(HASH_SEED ^ NO_WORD);
        return key;
    }
    std::uint64_t hash = Mix(HASH_SEED ^ (word.size() * 0x9E3779B97F4A7C15ULL) ^ key.head);
    for (std::size_t at = HEAD_BYTES; at < word.size(); at += HEAD_BYTES)
        hash = Mix(hash ^ Load(word.data() + at, word.size() - at, end));
    key.hash = hash;
    return key;
}

CWordList::WordKey CWordList::KeyOf(const CWordList& list, std::int32_t index) const
{
    return MakeKey(list.GetWord(index), list[index].HasWord(), list.m_source.data() + list.m_source.size());
}

std::size_t CWordList::FindSlot(const WordKey& key) const
{
    const std::size_t mask = m_table.size() - 1;
    const auto tag = static_cast<std::uint32_t>(key.hash);
    for (std::size_t slot = key.hash & mask;; slot = (slot + 1) & mask) {
        const Slot& candidate = m_table[slot];
        if (candidate.group < 0)
            return slot;
        if (candidate.tag != tag || candidate.head != key.head)
            continue;
        // Words hold no NUL byte, so the first bytes are the whole of a word shorter than them.
        if (key.length > 0 && key.length < static_cast<std::int32_t>(HEAD_BYTES))
            return slot;
        const GroupWord& known = m_groupWord[static_cast<std::size_t>(candidate.group)];
        if (known.length != key.length || (known.start >= 0) != key.hasWord)
            continue;
        if (key.length <= static_cast<std::int32_t>(HEAD_BYTES) || WordAt(known.start, known.length) == key.word)
            return slot;
    }
}

std::int32_t CWordList::GroupFor(std::int32_t index)
{
    return GroupOf(KeyOf(*this, index), index);
}

std::int32_t CWordList::GroupOf(const WordKey& key, std::int32_t index)
{
    std::size_t slot = FindSlot(key);
    if (m_table[slot].group >= 0)
        return m_table[slot].group;
    if (4 * (m_groupWord.size() + 1) > 3 * m_table.size()) {
        GrowTable();
        slot = FindSlot(key);
    }
    const auto group = static_cast<std::int32_t>(m_groupWord.size());
    m_table[slot] = {key.head, static_cast<std::uint32_t>(key.hash), group};
    const WordListEntry& entry = (*this)[index];
    m_groupWord.push_back({entry.HasWord() ? entry.wordStart : -1, entry.wordLength});
    return group;
}

void CWordList::GrowTable()
{
    std::vector<Slot> old(2 * m_table.size());
    old.swap(m_table);
    // The tag holds the hash's low bits, all that a slot's place is taken from.
    const std::size_t mask = m_table.size() - 1;
    for (const Slot& known : old) {
        if (known.group < 0)
            continue;
        std::size_t slot = known.tag & mask;
        while (m_table[slot].group >= 0)
            slot = (slot + 1) & mask;
        m_table[slot] = known;
    }
}

void CWordList::ShortenWord(std::int32_t index, std::int32_t dropped)
{
    WordListEntry& entry = m_entries[static_cast<std::size_t>(index)];
    entry.wordStart += dropped;
    entry.wordLength -= dropped;
    m_changed.push_back(index);
}

void CWordList::LinkIdenticalWords()
{
    if (!m_linked || m_changed.empty())
        return;
    // Only a few words changed (quote marks stripped): the others keep their groups.
    for (const std::int32_t i : m_changed)
        m_group[static_cast<std::size_t>(i)] = GroupFor(i);
    m_changed.clear();
    LinkGroups();
}

void CWordList::LinkGroups()
{
    const auto count = static_cast<std::int32_t>(m_entries.size());
    std::vector<std::int32_t> last(m_groupWord.size(), -1);
    std::vector<std::int32_t> sizes(m_groupWord.size(), 0);
    for (std::int32_t i = 0; i < count; ++i)
        Chain(i, m_group[static_cast<std::size_t>(i)], last, sizes);
    FillGroups(sizes);
}

void CWordList::Chain(std::int32_t index, std::int32_t group, std::vector<std::int32_t>& last,
                      std::vector<std::int32_t>& sizes)
{
    const auto at = static_cast<std::size_t>(group);
    if (at == last.size()) {
        last.push_back(-1);
        sizes.push_back(0);
    }
    m_entries[static_cast<std::size_t>(index)].previousIdentical = last[at];
    last[at] = index;
    ++sizes[at];
}

// Walks the entries backwards, so that each entry learns its next identical one without a visit to it.
void CWordList::FillGroups(const std::vector<std::int32_t>& sizes)
{
    const std::size_t groups = sizes.size();
    m_groupBegin.assign(groups + 1, 0);
    for (std::size_t group = 0; group < groups; ++group)
        m_groupBegin[group + 1] = m_groupBegin[group] + sizes[group];
    std::vector<std::int32_t> fill(m_groupBegin.begin() + 1, m_groupBegin.end());
    std::vector<std::int32_t> next(groups, NO_NEXT_IDENTICAL);
    m_byGroup.resize(m_entries.size());
    for (auto i = static_cast<std::int32_t>(m_entries.size()) - 1; i >= 0; --i) {
        const auto group = static_cast<std::size_t>(m_group[static_cast<std::size_t>(i)]);
        m_entries[static_cast<std::size_t>(i)].nextIdentical = next[group];
        next[group] = i;
        m_byGroup[static_cast<std::size_t>(--fill[group])] = i;
    }
}

std::span<const std::int32_t> CWordList::GetGroupEntries(std::int32_t group) const
{
    const auto begin = static_cast<std::size_t>(m_groupBegin[static_cast<std::size_t>(group)]);
    const auto end = static_cast<std::size_t>(m_groupBegin[static_cast<std::size_t>(group) + 1]);
    return {m_byGroup.data() + begin, end - begin};
}

std::int32_t CWordList::FindGroup(const CWordList& other, std::int32_t otherIndex) const
{
    if (m_table.empty())
        return -1;
    return m_table[FindSlot(KeyOf(other, otherIndex))].group;
}
