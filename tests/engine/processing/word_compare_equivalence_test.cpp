// The engine against the plain rendering in word_compare_reference.cpp, pass by pass, on random forms and
// replies made the way people mangle them: quoted, re-wrapped, edited, moved about, with stray bytes.

#include "engine/processing/word_compare.h"
#include "word_compare_reference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Every text is drawn from one seeded generator, so a failing round comes back by running the same
// sequence of calls from the same seed. Adding, removing or reordering a single draw changes all
// the texts that follow it.
class CTextMaker
{
public:
    explicit CTextMaker(unsigned seed) : m_random(seed) {}

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

    // Draws a common word with the given percentage, otherwise reuses a rare word one time in ten,
    // otherwise makes a new one. Common words yield the repeats that make pairing ambiguous, while
    // new words yield the unique entries that runs start from.
    std::string Word(int commonPercent)
    {
        // The bytes of the accented letter are 0x80 or above, so under HighBytes::BLANKS it
        // separates words instead of being one.
        static const char* const COMMON[] = {"the", "a", "of", "and", "[", "]",  "Name:", "Yes", "No",
                                             ">",   "|", "x",  "(",   ")", "__", "to",    "is",  "é"};
        if (Chance(commonPercent))
            return COMMON[Between(0, std::size(COMMON) - 1)];
        if (!m_rare.empty() && Chance(10))
            return m_rare[static_cast<std::size_t>(Between(0, static_cast<int>(m_rare.size()) - 1))];
        // The counter is not reset between calls to Make, so a new number does not repeat, and a
        // reused word may date from a much earlier round.
        m_rare.push_back("w" + std::to_string(m_next++));
        return m_rare.back();
    }

    std::string LineBreak()
    {
        // These do not all count as one break: reference::Build takes "\r\n" and "\n\n" as a
        // single entry, but "\n\r" and "\r\n\r\n" as two.
        static const char* const BREAKS[] = {"\r\n", "\r\n", "\n", "\n", "\r", "\n\n", "\r\n\r\n", "\n\r"};
        return BREAKS[Between(0, std::size(BREAKS) - 1)];
    }

    std::string Blank()
    {
        // The control byte 0x01 is a blank too, because the reference treats everything up to 0x20
        // as one.
        static const char* const BLANKS[] = {" ", " ", " ", "  ", "\t", " \x01"};
        return BLANKS[Between(0, std::size(BLANKS) - 1)];
    }

    std::vector<std::vector<std::string>> Lines(int lineCount, int longest, int commonPercent)
    {
        std::vector<std::vector<std::string>> lines(static_cast<std::size_t>(lineCount));
        for (auto& line : lines) {
            const int words = Between(0, longest);
            for (int w = 0; w < words; ++w)
                line.push_back(Word(commonPercent));
        }
        return lines;
    }

    // The quote goes straight before the first word without a blank of its own. With "> " the mark
    // becomes a separate word, with ">" it fuses into ">the", and an empty line holds the quote
    // alone.
    std::string Join(const std::vector<std::vector<std::string>>& lines, const std::string& quote)
    {
        std::string text;
        for (const auto& line : lines) {
            text += quote;
            for (std::size_t w = 0; w < line.size(); ++w)
                text += (w ? Blank() : std::string()) + line[w];
            text += LineBreak();
        }
        return text;
    }

    // The form's lines as a reply brings them back.
    std::vector<std::vector<std::string>> Mangle(std::vector<std::vector<std::string>> lines)
    {
        // Drawn once for the whole reply, so some replies keep every word and others lose or
        // change nearly a third.
        const int editPercent = Between(0, 30);
        for (auto& line : lines) {
            for (std::size_t w = 0; w < line.size(); ++w) {
                if (!Chance(editPercent))
                    continue;
                switch (Between(0, 3)) {
                case 0:
                    // The word that slides into position w is skipped by the ++w that follows, so
                    // two neighbours are not both erased here.
                    line.erase(line.begin() + static_cast<long>(w));
                    break;
                case 1:
                    // The old word moves to w + 1 and is visited next, so it can still be edited
                    // itself.
                    line.insert(line.begin() + static_cast<long>(w), Word(50));
                    break;
                case 2:
                    line[w] = Word(60);
                    break;
                default:
                    line[w] += Word(50);
                    break;
                }
            }
        }
        if (Chance(30) && lines.size() > 3) {
            // A block of lines moved elsewhere.
            const int from = Between(0, static_cast<int>(lines.size()) - 2);
            // The block stops before the last line. With 4 lines and from = 2 the length can only
            // be 1, so erasing never empties the list.
            const int length = Between(1, static_cast<int>(lines.size()) - from - 1);
            std::vector<std::vector<std::string>> block(lines.begin() + from, lines.begin() + from + length);
            lines.erase(lines.begin() + from, lines.begin() + from + length);
            // Drawn after the erase, so the position fits the shortened list. It may equal from,
            // which puts the block back where it was.
            const int to = Between(0, static_cast<int>(lines.size()));
            lines.insert(lines.begin() + to, block.begin(), block.end());
        }
        if (Chance(25))
            lines = Rewrap(lines, Between(2, 12));
        // Repeats the first line somewhere, even at the very end, so words unique in the form may
        // occur twice in the reply. Vector insert accepts a reference to one of its own elements.
        if (Chance(20) && !lines.empty())
            lines.insert(lines.begin() + Between(0, static_cast<int>(lines.size())), lines[0]);
        return lines;
    }

    // Drops the old line ends and refills lines of width words: at width 2, "a b c" becomes "a b"
    // and "c". It starts with one empty line so that back() is valid, and empty input therefore
    // returns that line.
    std::vector<std::vector<std::string>> Rewrap(const std::vector<std::vector<std::string>>& lines, int width)
    {
        std::vector<std::vector<std::string>> wrapped(1);
        for (const auto& line : lines)
            for (const auto& word : line) {
                if (static_cast<int>(wrapped.back().size()) >= width)
                    wrapped.emplace_back();
                wrapped.back().push_back(word);
            }
        return wrapped;
    }

    std::string Quote()
    {
        // The mark of five equal signs is longer than the four characters
        // reference::DetectQuotePrefix accepts, while ">>>>" just fits.
        static const char* const QUOTES[] = {"",    "",     "> ", "> ",   ">",     ">",  "| ",
                                             ">> ", "> > ", ":",  ">>>>", "=====", "> >"};
        return QUOTES[Between(0, std::size(QUOTES) - 1)];
    }

    std::string Noise(int length)
    {
        // An array of single characters, not a string literal, so the zero byte is an ordinary
        // choice and sizeof gives the number of choices.
        static const char BYTES[] = {'a', 'b', ' ', '\n', '\r', '>', '\0', '\t', '\x80', '\xff', 'x', ':'};
        std::string text;
        for (int i = 0; i < length; ++i)
            text += BYTES[Between(0, sizeof BYTES - 1)];
        return text;
    }

    struct Texts
    {
        std::string form;
        std::string reply;
    };

    Texts Make(int longestLine, int lineCount)
    {
        // Either side may have length zero here, which leaves lists with nothing but their two
        // edge entries.
        if (Chance(3))
            return {Noise(Between(0, 40)), Noise(Between(0, 60))};
        const int commonPercent = Between(0, 90);
        const auto formLines = Lines(Between(1, lineCount), longestLine, commonPercent);
        Texts texts;
        texts.form = Join(formLines, "");
        std::string reply;
        if (Chance(30))
            reply += "Hi," + LineBreak() + LineBreak();
        const std::string quote = Quote();
        reply += Join(Mangle(formLines), quote);
        // Lines the form does not contain, quoted like the rest or bare, so that unmatched text
        // also follows the quoted part.
        if (Chance(30))
            reply += Join(Mangle(Lines(Between(0, 3), 6, commonPercent)), Chance(50) ? quote : "");
        if (Chance(20))
            reply += "-- " + LineBreak() + "Sent from w1" + LineBreak();
        // The position is any byte offset, so noise can split a word or part "\r" from its "\n".
        if (Chance(10))
            reply.insert(static_cast<std::size_t>(Between(0, static_cast<int>(reply.size()))), Noise(Between(1, 6)));
        texts.reply = reply;
        return texts;
    }

private:
    std::mt19937 m_random;
    std::vector<std::string> m_rare;
    int m_next = 0;
};

void ExpectSame(const CWordList& engine, const reference::List& literal, const char* list, const char* step)
{
    // Fatal, because the loop below indexes both lists by the same count. A fatal assertion leaves
    // only this function, so Compare carries on afterwards.
    ASSERT_EQ(engine.GetCount(), literal.Count()) << list << " after " << step;
    EXPECT_EQ(engine.GetLineCount(), literal.lineCount) << list << " after " << step;
    EXPECT_EQ(engine.GetPairedCount(), literal.pairedCount) << list << " after " << step;
    for (int i = 0; i < literal.Count(); ++i) {
        const WordListEntry& mine = engine[i];
        const reference::Entry& theirs = literal.entries[static_cast<std::size_t>(i)];
        ASSERT_EQ(mine.HasWord(), theirs.word != nullptr) << list << " entry " << i << " after " << step;
        if (theirs.word) {
            ASSERT_EQ(engine.GetWord(i), theirs.word) << list << " entry " << i << " after " << step;
        }
        // Any negative partner means unpaired and is folded to -1. Zero is a real partner, the
        // form's first entry.
        ASSERT_EQ(mine.partner < 0 ? -1 : mine.partner, theirs.partner < 0 ? -1 : theirs.partner)
            << list << " entry " << i << " after " << step;
        ASSERT_EQ(mine.line, theirs.line) << list << " entry " << i;
        ASSERT_EQ(mine.offset, theirs.offset) << list << " entry " << i;
        // Compared as it stands, so the engine must mark the end of a chain with the same value as
        // the reference.
        ASSERT_EQ(mine.nextIdentical, theirs.next) << list << " entry " << i << " after " << step;
        ASSERT_EQ(mine.previousIdentical, theirs.previous) << list << " entry " << i << " after " << step;
    }
}

void Compare(const CTextMaker::Texts& texts, HighBytes highBytes)
{
    CWordList form;
    CWordList reply;
    ASSERT_TRUE(form.Build(texts.form, highBytes));
    ASSERT_TRUE(reply.Build(texts.reply, highBytes));
    reference::List literalForm;
    reference::List literalReply;
    reference::Build(literalForm, texts.form, highBytes == HighBytes::BLANKS);
    reference::Build(literalReply, texts.reply, highBytes == HighBytes::BLANKS);
    ExpectSame(form, literalForm, "form", "building");
    ExpectSame(reply, literalReply, "reply", "building");

    // The edge entries are paired before any pass, which gives every gap between them a paired
    // neighbour on both sides. Without that, reference::FindGapBounds reports gaps at the ends as
    // not found.
    LinkWordPair(form, 0, reply, 0);
    LinkWordPair(form, form.GetCount() - 1, reply, reply.GetCount() - 1);
    reference::LinkWordPair(literalForm, 0, literalReply, 0);
    reference::LinkWordPair(literalForm, literalForm.Count() - 1, literalReply, literalReply.Count() - 1);

    // Both lists are checked after each pass, so the first message names the pass where the
    // results part.
    const auto check = [&](const char* step) {
        ExpectSame(form, literalForm, "form", step);
        ExpectSame(reply, literalReply, "reply", step);
    };
    MatchLongRuns(form, reply);
    reference::MatchLongRuns(literalForm, literalReply);
    check("long runs");
    DetectQuotePrefix(form, reply);
    reference::DetectQuotePrefix(literalForm, literalReply);
    EXPECT_EQ(reply.GetQuotePrefix(), literalReply.prefix);
    StripQuotePrefix(reply);
    // Stripping turns ">the" into "the", which may now equal other words, so the chains are
    // rebuilt before the gap pass follows them.
    reply.LinkIdenticalWords();
    reference::StripQuotePrefix(literalReply);
    reference::LinkIdenticalWords(literalReply);
    check("quote prefix");
    MatchGapWords(form, reply);
    reference::MatchGapWords(literalForm, literalReply);
    check("gap words");
    MatchLineBreaks(form, reply);
    reference::MatchLineBreaks(literalForm, literalReply);
    check("line breaks");
}

TEST(WordCompareEquivalence, AgreesWithLiteralRulesOnRandomReplies)
{
    CTextMaker maker(20240501);
    for (int round = 0; round < 3000; ++round) {
        const auto texts = maker.Make(8, 12);
        SCOPED_TRACE("round " + std::to_string(round) + "\nform:\n" + texts.form + "\nreply:\n" + texts.reply);
        Compare(texts, maker.Chance(20) ? HighBytes::BLANKS : HighBytes::IN_WORDS);
        // Stops at the first bad round, since fatal failures inside Compare do not end this test
        // by themselves.
        if (HasFatalFailure() || HasFailure())
            return;
    }
}

TEST(WordCompareEquivalence, AgreesOnLongRuns)
{
    // Long unquoted stretches, so that runs of a hundred and more come up.
    CTextMaker maker(7);
    // A generated form can reach 40 lines of 16 words, 640 in all, against 96 in the test above.
    for (int round = 0; round < 60; ++round) {
        const auto texts = maker.Make(16, 40);
        SCOPED_TRACE("round " + std::to_string(round));
        Compare(texts, HighBytes::IN_WORDS);
        if (HasFatalFailure() || HasFailure())
            return;
    }
}

} // namespace
