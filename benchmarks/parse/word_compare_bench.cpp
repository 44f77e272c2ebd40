// The word comparison of a reply with its form, alone: building both word lists and pairing them. The cases are
// those the speed goals name: a large form and its quoted reply, the same ten times larger, and hostile replies of
// 1 MB to an ordinary form beside 1 MB of ordinary quoted text.

#include "engine/processing/word_compare.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ONE_MB = 1 << 20;
constexpr int WORDS_PER_LINE = 10;

// Prose whose word frequencies fall off as in natural text: a few words everywhere, most words rare.
class CProse
{
public:
    explicit CProse(unsigned seed) : m_random(seed)
    {
        constexpr int VOCABULARY = 20000;
        std::vector<double> weights;
        for (int rank = 1; rank <= VOCABULARY; ++rank)
            weights.push_back(1.0 / rank);
        m_ranks = std::discrete_distribution<int>(weights.begin(), weights.end());
    }

    std::string Word()
    {
        const int rank = m_ranks(m_random);
        std::string word;
        for (int n = rank + 1; n > 0; n /= 26)
            word += static_cast<char>('a' + n % 26);
        return word;
    }

    // Lines of words, with now and then a field to answer.
    std::string Lines(std::size_t words, const std::string& quote)
    {
        std::string text;
        for (std::size_t w = 0; w < words; ++w) {
            if (w % WORDS_PER_LINE == 0)
                text += (w ? "\r\n" : "") + quote;
            else
                text += ' ';
            text += w % 97 == 5 ? "Name: [ ]" : Word();
        }
        return text + "\r\n";
    }

private:
    std::mt19937 m_random;
    std::discrete_distribution<int> m_ranks;
};

// The form's lines as a reply quotes them, with answers typed into the fields.
std::string Quoted(const std::string& form, const std::string& quote)
{
    std::string reply = "Hello,\r\n\r\nhere are my answers.\r\n\r\n" + quote;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form.compare(i, 3, "[ ]") == 0) {
            reply += "[Smith]";
            i += 2;
            continue;
        }
        reply += form[i];
        if (form[i] == '\n' && i + 1 < form.size())
            reply += quote;
    }
    return reply + "\r\n-- \r\nSent from my phone\r\n";
}

void Compare(benchmark::State& state, const std::string& form, const std::string& reply)
{
    for (auto _ : state) {
        CWordList formList;
        CWordList replyList;
        formList.Build(form);
        replyList.Build(reply);
        LinkWordPair(formList, 0, replyList, 0);
        LinkWordPair(formList, formList.GetCount() - 1, replyList, replyList.GetCount() - 1);
        MatchWordLists(formList, replyList);
        benchmark::DoNotOptimize(formList.GetPairedCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (form.size() + reply.size())));
}

void LargeForm(benchmark::State& state)
{
    CProse prose(1);
    const std::string form = prose.Lines(static_cast<std::size_t>(state.range(0)), "");
    Compare(state, form, Quoted(form, "> "));
}
BENCHMARK(LargeForm)->Arg(60000)->Arg(600000)->Unit(benchmark::kMillisecond);

const std::string& OrdinaryForm()
{
    static const std::string form = CProse(2).Lines(400, "");
    return form;
}

std::string Repeat(const std::string& piece, std::size_t size)
{
    std::string text;
    while (text.size() < size)
        text += piece;
    return text;
}

void OrdinaryQuotedReply(benchmark::State& state)
{
    CProse prose(3);
    std::string reply = Quoted(OrdinaryForm(), "> ");
    reply += prose.Lines((ONE_MB - reply.size()) / 6, "> ");
    Compare(state, OrdinaryForm(), reply);
}
BENCHMARK(OrdinaryQuotedReply)->Unit(benchmark::kMillisecond);

void HostileReply(benchmark::State& state, const std::string& reply)
{
    Compare(state, OrdinaryForm(), reply);
}

std::string DistinctWords()
{
    std::string text;
    for (int n = 0; text.size() < ONE_MB; ++n)
        text += "w" + std::to_string(n) + " ";
    return text;
}

BENCHMARK_CAPTURE(HostileReply, one_word_repeated, Repeat("yes ", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, form_word_repeated, Repeat("Name: ", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, all_words_distinct, DistinctWords())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, only_line_breaks, Repeat("\r\n", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, only_quote_marks, Repeat(">", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, only_quoted_empty_lines, Repeat(">\r\n", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, form_quoted_over_and_over, Repeat(Quoted(OrdinaryForm(), ">"), ONE_MB))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
