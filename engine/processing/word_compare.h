#pragma once
// Finds which words of a reply are words of its form. The caller pairs the form's leading end entry with the
// reply's and the trailing end entries with each other (LinkWordPair), then runs MatchWordLists. What stays
// unpaired in the reply between the paired neighbours of a form field is the respondent's answer, and the share
// of the form's entries that found a partner tells how much of the form came back.
//
// Pairs never cross: form entries a < a' are paired with reply entries b < b'. Every step takes time close to
// linear in the length of the two texts, whatever they hold.

#include "engine/processing/word_list.h"

#include <cstdint>

// Pairs form entry formIndex with reply entry replyIndex; false, and nothing changed, when either index is outside
// its list, either entry is paired already, or the pair would cross one already made. The words are not compared.
bool LinkWordPair(CWordList& form, std::int32_t formIndex, CWordList& reply, std::int32_t replyIndex);

// Pairs the words of the two lists, each step more permissive than the one before and none crossing the pairs
// already made: long runs of words that occur once, the reply's quote prefix, words that occur equally often
// between paired neighbours, and line breaks. Sets the reply's quote prefix.
void MatchWordLists(CWordList& form, CWordList& reply);

// The steps of MatchWordLists, in its order. Each expects the lists' identical links to be current.

// Pairs runs of 5 or more equal entries, longest first, that pass through a word that occurs once in each text.
void MatchLongRuns(CWordList& form, CWordList& reply);
// Sets the reply's quote prefix: ">", or the few bytes that most of the reply's unmatched line starts carry in
// front of the form's words.
void DetectQuotePrefix(const CWordList& form, CWordList& reply);
// Removes the quote prefix from the first word of every line of the reply that is not paired yet; a word that was
// the prefix alone stays as an empty word. The caller relinks the reply's identical words afterwards.
void StripQuotePrefix(CWordList& reply);
// Between paired neighbours, pairs each word that occurs equally often in both texts, occurrence by occurrence,
// and extends each pair over equal neighbours.
void MatchGapWords(CWordList& form, CWordList& reply);
// Pairs reply lines whose first word begins a form line in the same gap, and the line breaks before lines whose
// first word (or, after a quote prefix, second word) is paired with the first word of a form line.
void MatchLineBreaks(CWordList& form, CWordList& reply);
