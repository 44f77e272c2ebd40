#pragma once
// A slow, plain rendering of the reply comparison, kept only to check the engine against: every search here is a
// scan and every pass is written the simplest way, so that the engine's faster structures can be shown to give the
// same pairs, quote prefix and words on random texts.

#include <string>
#include <string_view>
#include <vector>

namespace reference {

struct Entry
{
    const char* word = nullptr;
    int line = 0;
    int next = 0x7FFFFFFF;
    int previous = -1;
    int partner = -1;
    int offset = 0;
};

struct List
{
    std::string source;
    std::vector<char> copy;
    std::string prefix;
    int lineCount = 0;
    int pairedCount = 0;
    std::vector<Entry> entries;

    int Count() const { return static_cast<int>(entries.size()); }
};

void Build(List& list, std::string_view source, bool highBytesAreBlanks);
void LinkIdenticalWords(List& list);
bool LinkWordPair(List& form, int a, List& reply, int b);
void MatchWordLists(List& form, List& reply);
void MatchLongRuns(List& form, List& reply);
void DetectQuotePrefix(List& form, List& reply);
void StripQuotePrefix(List& reply);
void MatchGapWords(List& form, List& reply);
void MatchLineBreaks(List& form, List& reply);

} // namespace reference
