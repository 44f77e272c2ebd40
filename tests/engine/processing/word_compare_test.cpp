#include "engine/processing/word_compare.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Two texts and their word lists, the end entries paired as the comparison begins.
class CComparison
{
public:
    CComparison(std::string form, std::string reply) : m_formText(std::move(form)), m_replyText(std::move(reply))
    {
        EXPECT_TRUE(m_form.Build(m_formText));
        EXPECT_TRUE(m_reply.Build(m_replyText));
        EXPECT_TRUE(LinkWordPair(m_form, 0, m_reply, 0));
        EXPECT_TRUE(LinkWordPair(m_form, m_form.GetCount() - 1, m_reply, m_reply.GetCount() - 1));
    }

    CWordList& Form() { return m_form; }
    CWordList& Reply() { return m_reply; }

    CComparison& Match()
    {
        MatchWordLists(m_form, m_reply);
        return *this;
    }

private:
    std::string m_formText;
    std::string m_replyText;
    CWordList m_form;
    CWordList m_reply;
};

// The words of a list that found no partner, quote marks stripped to nothing left out.
std::string UnpairedWords(const CWordList& list)
{
    std::string words;
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i].IsPaired() || list.GetWord(i).empty())
            continue;
        words += (words.empty() ? "" : " ") + std::string(list.GetWord(i));
    }
    return words;
}

// Pairs join equal words and never cross.
void ExpectSoundPairs(CWordList& form, CWordList& reply)
{
    std::int32_t lastPartner = -1;
    std::int32_t paired = 0;
    for (std::int32_t b = 0; b < reply.GetCount(); ++b) {
        const std::int32_t a = reply[b].partner;
        if (a < 0)
            continue;
        ++paired;
        ASSERT_GT(a, lastPartner) << "reply entry " << b;
        ASSERT_EQ(form[a].partner, b);
        ASSERT_TRUE(reply.SameWord(b, form, a)) << "reply entry " << b;
        lastPartner = a;
    }
    EXPECT_EQ(reply.GetPairedCount(), paired);
    EXPECT_EQ(form.GetPairedCount(), paired);
}

TEST(WordCompare, PairsKeepTheirOrder)
{
    // Form: end a b c end; reply: end a b c end. a and c are paired first.
    CComparison texts("a b c", "a b c");
    CWordList& form = texts.Form();
    CWordList& reply = texts.Reply();
    ASSERT_TRUE(LinkWordPair(form, 1, reply, 1));
    ASSERT_TRUE(LinkWordPair(form, 3, reply, 3));
    const struct
    {
        const char* why;
        std::int32_t formIndex;
        std::int32_t replyIndex;
    } refused[] = {
        {"form index below the list", -1, 2}, {"form index past the list", 5, 2}, {"reply index past the list", 2, 5},
        {"form entry paired", 1, 2},          {"reply entry paired", 2, 1},       {"would cross a pair", 4, 2},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(LinkWordPair(form, c.formIndex, reply, c.replyIndex)) << c.why;
    EXPECT_EQ(form.GetPairedCount(), 4);
    EXPECT_TRUE(LinkWordPair(form, 2, reply, 2));
    EXPECT_EQ(reply[2].partner, 2);
    EXPECT_EQ(form.GetPairedCount(), 5);
}

TEST(WordCompare, LongRunsNeedFiveEntriesThroughAUniqueWord)
{
    const struct
    {
        const char* why;
        const char* form;
        const char* reply;
        std::int32_t pairs;
    } cases[] = {
        {"four words", "red green blue cyan", "red green blue cyan", 2},
        {"five words", "red green blue cyan pink", "red green blue cyan pink", 7},
        {"four words and a line break", "red green\r\nblue cyan", "red green\r\nblue cyan", 7},
        {"every word twice in the reply", "red green blue cyan pink",
         "red green blue cyan pink red green blue cyan pink", 2},
        {"a repeated word inside a unique run", "x red green blue cyan", "x red green blue cyan x", 7},
    };
    for (const auto& c : cases) {
        CComparison texts(c.form, c.reply);
        MatchLongRuns(texts.Form(), texts.Reply());
        EXPECT_EQ(texts.Reply().GetPairedCount(), c.pairs) << c.why;
    }
}

TEST(WordCompare, LongestRunsArePairedFirst)
{
    // The form's last line comes first in the reply. Its run is longer, so it is paired, and the crossing run of
    // the first line is then refused.
    CComparison texts("one two three four five\r\nsix seven eight nine ten eleven twelve",
                      "six seven eight nine ten eleven twelve\r\none two three four five");
    MatchLongRuns(texts.Form(), texts.Reply());
    EXPECT_EQ(UnpairedWords(texts.Reply()), "one two three four five");
    ExpectSoundPairs(texts.Form(), texts.Reply());
}

// A form of ten lines of distinct words, each long enough to be paired as a run.
std::string TenLineForm()
{
    std::string form;
    for (int line = 0; line < 10; ++line) {
        for (int word = 0; word < 6; ++word)
            form += "w" + std::to_string(line * 10 + word) + (word < 5 ? " " : "\r\n");
    }
    return form;
}

// The form with each of its first lines preceded by the mark that the list gives.
std::string Quoted(const std::string& form, const std::vector<std::string>& marks)
{
    std::string reply;
    std::size_t line = 0;
    for (std::size_t start = 0; start < form.size();) {
        const std::size_t end = form.find("\r\n", start) + 2;
        reply += (line < marks.size() ? marks[line] : "") + form.substr(start, end - start);
        start = end;
        ++line;
    }
    return reply;
}

TEST(WordCompare, FindsTheQuoteMarkOfMostLines)
{
    const std::vector<std::string> none;
    const std::vector<std::string> bars(10, "| ");
    const std::vector<std::string> fewBars(5, "| ");
    const std::vector<std::string> barsAndColons = {"| ", "| ", "| ", "| ", "| ", "| ", ": ", ": ", ": ", ": "};
    const std::vector<std::string> barsAndOneColon = {"| ", "| ", "| ", "| ", "| ", "| ", "| ", "| ", ": "};
    const std::vector<std::string> glued(10, "#");
    const std::vector<std::string> tooLong(10, "|||||");
    const struct
    {
        const char* why;
        std::vector<std::string> marks;
        const char* prefix;
    } cases[] = {
        {"no marks", none, ">"},
        {"every line", bars, "|"},
        {"only half the lines", fewBars, ">"},
        {"a second mark too frequent", barsAndColons, ">"},
        {"a second mark rare enough", barsAndOneColon, "|"},
        {"a mark glued to the first word", glued, "#"},
        {"a mark of five characters", tooLong, ">"},
    };
    for (const auto& c : cases) {
        CComparison texts(TenLineForm(), Quoted(TenLineForm(), c.marks));
        texts.Match();
        EXPECT_EQ(texts.Reply().GetQuotePrefix(), c.prefix) << c.why;
    }
}

TEST(WordCompare, StripsTheQuotePrefixFromLineStarts)
{
    // Only four short lines: no prefix is found, and ">" is stripped all the same. A lone ">" becomes an empty
    // word that pairs with nothing; one inside a line stays.
    CComparison texts("Name: [ ]\r\nAge: [ ]\r\nYes No\r\nThanks\r\n",
                      ">Name: [Jo]\r\n> Age: [40]\r\n>>Yes > No\r\n>\r\n>Thanks\r\n");
    texts.Match();
    CWordList& reply = texts.Reply();
    EXPECT_EQ(reply.GetQuotePrefix(), ">");
    EXPECT_EQ(reply.GetWord(1), "Name:");
    EXPECT_EQ(reply[1].offset, 0);
    EXPECT_EQ(reply.GetWord(12), "");
    EXPECT_FALSE(reply[12].IsPaired());
    EXPECT_EQ(UnpairedWords(reply), "[Jo] [40] >Yes >");
    EXPECT_EQ(UnpairedWords(texts.Form()), "[ ] [ ] Yes");
    ExpectSoundPairs(texts.Form(), reply);
}

TEST(WordCompare, ScaleRowsKeepTheirOwnMarks)
{
    // After the first row, the second row's words occur twice in the gap; its first occurrences are paired
    // already, and the second row pairs with the second row of the form.
    CComparison texts("Food: 1 2 3\r\nRoom: 1 2 3\r\n", ">Food: 1 2 3\r\n>Rooms: 1 2 X\r\n");
    texts.Match();
    EXPECT_EQ(UnpairedWords(texts.Reply()), "Rooms: X");
    EXPECT_EQ(UnpairedWords(texts.Form()), "Room: 3");

    CComparison marked("Food: 1 2 3 4 5\r\nRoom: 1 2 3 4 5\r\nView: 1 2 3 4 5\r\n",
                       ">Food: 1 2 X 4 5\r\n>Room: X 2 3 4 5\r\n>View: 1 2 3 4 X\r\n");
    marked.Match();
    EXPECT_EQ(UnpairedWords(marked.Reply()), "X X X");
    EXPECT_EQ(UnpairedWords(marked.Form()), "3 1 5");
    ExpectSoundPairs(marked.Form(), marked.Reply());
}

TEST(WordCompare, PairsLinesAndTheirBreaks)
{
    // end a b / c d end in both; a and d are paired. The reply line c begins a form line in the same gap, and
    // then the break before it pairs too; b stays alone.
    {
        CComparison texts("a b\r\nc d", "a b\r\nc d");
        ASSERT_TRUE(LinkWordPair(texts.Form(), 1, texts.Reply(), 1));
        ASSERT_TRUE(LinkWordPair(texts.Form(), 5, texts.Reply(), 5));
        MatchLineBreaks(texts.Form(), texts.Reply());
        EXPECT_EQ(UnpairedWords(texts.Reply()), "b");
        EXPECT_EQ(texts.Reply()[3].partner, 3);
    }
    // A line that begins with a lone quote mark: the break pairs by the word after it.
    {
        CComparison texts("a b\r\nc d", "a b\r\n> c d");
        ASSERT_TRUE(LinkWordPair(texts.Form(), 1, texts.Reply(), 1));
        ASSERT_TRUE(LinkWordPair(texts.Form(), 4, texts.Reply(), 5));
        ASSERT_TRUE(LinkWordPair(texts.Form(), 5, texts.Reply(), 6));
        DetectQuotePrefix(texts.Form(), texts.Reply());
        MatchLineBreaks(texts.Form(), texts.Reply());
        EXPECT_EQ(UnpairedWords(texts.Reply()), "b >");
        EXPECT_EQ(texts.Reply()[3].partner, 3);
    }
}

const char* const FORM = "Please answer the questions below.\r\n"
                         "Name: [ ]\r\n"
                         "Age: [ ]\r\n"
                         "Do you agree? [ ] Yes [ ] No\r\n"
                         "Comments:\r\n"
                         "[ ]\r\n"
                         "Thank you for your time and help.\r\n";

// The form answered, each line behind the quote mark.
std::string Answered(const std::string& quote)
{
    return quote + "Please answer the questions below.\r\n" + quote + "Name: [Smith]\r\n" + quote + "Age: [42]\r\n" +
           quote + "Do you agree? [X] Yes [ ] No\r\n" + quote + "Comments:\r\n" + quote + "[Fine service overall]\r\n" +
           quote + "Thank you for your time and help.\r\n";
}

TEST(WordCompare, FindsTheAnswersOfRepliesAsPeopleSendThem)
{
    const char* const answers = "[Smith] [42] [X] [Fine service overall]";
    const struct
    {
        const char* why;
        std::string reply;
        std::string unpaired;
    } cases[] = {
        {"not quoted", Answered(""), answers},
        {"quoted with \"> \"", Answered("> "), answers},
        {"quoted with \">\"", Answered(">"), answers},
        {"quoted twice", Answered("> > "), "> > [Smith] > [42] > [X] > > [Fine service overall] >"},
        {"quoted twice without a blank", Answered(">> "), "> > [Smith] > [42] > [X] > > [Fine service overall] >"},
        {"under a greeting, above a signature", "Hi,\r\n\r\n" + Answered("> ") + "\r\n-- \r\nJo\r\n",
         std::string("Hi, ") + answers + " -- Jo"},
        {"re-wrapped",
         "> Please answer the questions below. Name: [Smith] Age:\r\n"
         "> [42] Do you agree? [X] Yes [ ] No Comments: [Fine\r\n"
         "> service overall] Thank you for your time and help.\r\n",
         answers},
        {"above the unanswered form",
         "Smith, 42, agreed.\r\n\r\n-----Original Message-----\r\n" + Quoted(FORM, std::vector<std::string>(7, "> ")),
         "Smith, 42, agreed. -----Original Message-----"},
    };
    for (const auto& c : cases) {
        CComparison texts(FORM, c.reply);
        texts.Match();
        EXPECT_EQ(UnpairedWords(texts.Reply()), c.unpaired) << c.why;
        ExpectSoundPairs(texts.Form(), texts.Reply());
    }
}

// Replies that no person writes: every one gives a result, quickly.
TEST(WordCompare, SurvivesHostileReplies)
{
    constexpr std::size_t SIZE = 1 << 20;
    const auto repeat = [](const std::string& piece) {
        std::string text;
        while (text.size() < SIZE)
            text += piece;
        return text;
    };
    std::string distinct;
    for (int n = 0; distinct.size() < SIZE; ++n)
        distinct += "w" + std::to_string(n) + " ";
    std::mt19937 random(5);
    std::string bytes(SIZE, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());

    const struct
    {
        const char* why;
        std::string reply;
    } cases[] = {
        {"one word repeated", repeat("Yes ")},
        {"all words distinct", distinct},
        {"only line breaks", repeat("\r\n")},
        {"only quote marks", repeat(">")},
        {"only quoted empty lines", repeat(">\n")},
        {"the form over and over", repeat(Answered(">"))},
        {"random bytes", bytes},
    };
    for (const auto& c : cases) {
        CComparison texts(FORM, c.reply);
        texts.Match();
        EXPECT_GE(texts.Form().GetPairedCount(), 2) << c.why;
        ExpectSoundPairs(texts.Form(), texts.Reply());
    }
}

TEST(WordCompare, FindsAnAnswerBeyondSixteenBits)
{
    std::string form;
    for (int i = 0; i < 40000; ++i)
        form += "w" + std::to_string(i) + (i % 8 == 7 ? "\r\n" : " ");
    form += "Name: [ ]\r\n";
    std::string reply = Quoted(form, std::vector<std::string>(6000, "> "));
    reply.replace(reply.find("[ ]"), 3, "[Smith]");
    CComparison texts(form, reply);
    texts.Match();
    EXPECT_EQ(UnpairedWords(texts.Reply()), "[Smith]");
    EXPECT_EQ(UnpairedWords(texts.Form()), "[ ]");
    const std::int32_t answer = texts.Reply().GetCount() - 3;
    EXPECT_EQ(texts.Reply().GetWord(answer), "[Smith]");
    EXPECT_EQ(texts.Reply()[answer].offset, static_cast<std::int32_t>(reply.find("[Smith]")));
    EXPECT_GT(texts.Reply()[answer].offset, 65535);
}

} // namespace
