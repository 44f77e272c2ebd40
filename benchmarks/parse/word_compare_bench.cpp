// The comparison of a reply with its form: alone (building both word lists and pairing them) and as the whole
// parse that finds the answers. The cases are those the speed goals name: a large form and its quoted reply, the
// same ten times larger, and hostile replies of 1 MB to an ordinary form beside 1 MB of ordinary quoted text.
// The floor of the large form is GNU diff on the same words, one to a line. Prints "ratio NAME VALUE GOAL" for
// scripts/benchmark.

#include "engine/processing/reply_parser.h"
#include "engine/processing/word_compare.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Repeat and DistinctWords stop at the first whole piece that reaches this size, so a hostile
// reply can end a little above 1,048,576 bytes.
constexpr std::size_t ONE_MB = 1 << 20;
constexpr int WORDS_PER_LINE = 10;
// Quoted and MakeForm search for the exact characters "[ ]", so a field has to keep them. Split at
// blanks it counts as three words: "Name:", "[" and "]".
constexpr std::string_view FIELD = "Name: [ ]";

// Prose whose word frequencies fall off as in natural text: a few words everywhere, most words rare.
class CProse
{
public:
    explicit CProse(unsigned seed) : m_random(seed)
    {
        constexpr int VOCABULARY = 20000;
        std::vector<double> weights;
        // The 20,000 weights add up to about 10.5, so the first word makes up some 9.5% of the
        // draws. The distribution returns positions from 0, so rank 1 comes out as 0.
        for (int rank = 1; rank <= VOCABULARY; ++rank)
            weights.push_back(1.0 / rank);
        m_ranks = std::discrete_distribution<int>(weights.begin(), weights.end());
    }

    std::string Word()
    {
        const int rank = m_ranks(m_random);
        std::string word;
        // Writes rank + 1 in base 26, lowest digit first. Without the + 1, rank 0 would give an
        // empty word; with it, rank 0 gives "b" and rank 25 gives "ab". Different ranks give
        // different words, of four letters at most.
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
            // Fields replace words 5, 102, 199 and so on, which makes five in a form of 400 words.
            // As 97 is no multiple of the line length, they move about within their lines.
            text += w % 97 == 5 ? std::string(FIELD) : Word();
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
        // Near the end of the form compare sees fewer than three characters and finds no match. On
        // a match i advances by 2 here and by 1 in the loop, past the whole field.
        if (form.compare(i, 3, "[ ]") == 0) {
            reply += "[Smith]";
            i += 2;
            continue;
        }
        reply += form[i];
        // The form's last line break gets no quote after it, or a stray mark would stand before
        // the signature.
        if (form[i] == '\n' && i + 1 < form.size())
            reply += quote;
    }
    return reply + "\r\n-- \r\nSent from my phone\r\n";
}

// Both lists are built inside the loop because pairing leaves its links in them, and a second pass
// would start from lists already paired. Splitting the texts into words is therefore part of the
// time.
void Compare(benchmark::State& state, const std::string& form, const std::string& reply)
{
    for (auto _ : state) {
        CWordList formList;
        CWordList replyList;
        formList.Build(form);
        replyList.Build(reply);
        // The ends are tied by position, first to first and last to last, before MatchWordLists
        // pairs the rest.
        LinkWordPair(formList, 0, replyList, 0);
        LinkWordPair(formList, formList.GetCount() - 1, replyList, replyList.GetCount() - 1);
        MatchWordLists(formList, replyList);
        benchmark::DoNotOptimize(formList.GetPairedCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (form.size() + reply.size())));
}

// ParseLargeForm and GnuDiff use seed 1 too, so at the same word count all three work on the same
// text. Form and reply are made before the loop and are not timed.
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

// The loop ends only because the text grows, so the piece must not be empty. "yes " fits exactly
// 262,144 times, while "Name: " ends at 1,048,578 bytes.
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
    // The quoted form has to stay shorter than ONE_MB, as the subtraction below is unsigned and
    // would wrap round.
    std::string reply = Quoted(OrdinaryForm(), "> ");
    reply += prose.Lines((ONE_MB - reply.size()) / 6, "> ");
    Compare(state, OrdinaryForm(), reply);
}
BENCHMARK(OrdinaryQuotedReply)->Unit(benchmark::kMillisecond);

void HostileReply(benchmark::State& state, const std::string& reply)
{
    Compare(state, OrdinaryForm(), reply);
}

// Gives "w0 w1 w2 ...", 144,961 words without a repeat, so no reply word can be paired with more
// than one place by its text.
std::string DistinctWords()
{
    std::string text;
    for (int n = 0; text.size() < ONE_MB; ++n)
        text += "w" + std::to_string(n) + " ";
    return text;
}

// The macro evaluates the reply inside the benchmark's call but ahead of the timed loop, so
// building the megabyte is not measured.
BENCHMARK_CAPTURE(HostileReply, one_word_repeated, Repeat("yes ", ONE_MB))->Unit(benchmark::kMillisecond);
// "Name:" occurs five times in the form, so each of the 174,763 words here has five equal
// candidates.
BENCHMARK_CAPTURE(HostileReply, form_word_repeated, Repeat("Name: ", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, all_words_distinct, DistinctWords())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, only_line_breaks, Repeat("\r\n", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, only_quote_marks, Repeat(">", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostileReply, only_quoted_empty_lines, Repeat(">\r\n", ONE_MB))->Unit(benchmark::kMillisecond);
// The quote has no blank after it here, so the mark touches the first word of each line.
BENCHMARK_CAPTURE(HostileReply, form_quoted_over_and_over, Repeat(Quoted(OrdinaryForm(), ">"), ONE_MB))
    ->Unit(benchmark::kMillisecond);

// A form of the text whose "[ ]" fields are each a text question.
std::unique_ptr<CFormInfo> MakeForm(const std::string& text)
{
    auto form = std::make_unique<CFormInfo>();
    form->m_messageText = text;
    // Positions are byte offsets into m_messageText: the question sits at the "[" and its response
    // at the "]". In "Name: [ ]" these are 6 and 8. Each question is added directly before its
    // response.
    for (std::size_t at = text.find("[ ]"); at != std::string::npos; at = text.find("[ ]", at + 1)) {
        auto question = std::make_unique<CQNQuestion>();
        question->m_type = QTYPE_TEXT;
        question->m_delimiter = DELIM_BRACKET;
        question->m_textPos = static_cast<std::int32_t>(at);
        form->m_targets.Add(std::move(question));
        auto response = std::make_unique<CQNResponse>();
        response->m_textPos = static_cast<std::int32_t>(at + 2);
        form->m_targets.Add(std::move(response));
    }
    // Linking waits until the list holds all the pairs.
    form->LinkTargets();
    return form;
}

void Parse(benchmark::State& state, const CFormInfo& form, const std::string& reply)
{
    for (auto _ : state) {
        // A new result for each pass keeps fields from one parse out of the next. Making and
        // destroying it is timed as well.
        CQNParseInfo result;
        ParseReplyText(form, reply, result);
        benchmark::DoNotOptimize(result.m_fields.GetSize());
    }
}

void ParseLargeForm(benchmark::State& state)
{
    CProse prose(1);
    const std::string text = prose.Lines(static_cast<std::size_t>(state.range(0)), "");
    const auto form = MakeForm(text);
    Parse(state, *form, Quoted(text, "> "));
}
BENCHMARK(ParseLargeForm)->Arg(60000)->Arg(600000)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The words of a text, one to a line, in a file.
std::string WriteWords(const std::string& text, const std::string& name)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quorin-bench-" + std::to_string(getpid()) + "-" + name)).string();
    std::ofstream file(path, std::ios::binary);
    bool inWord = false;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // count as blanks. A run of blanks yields one line break: "> b\r\n" becomes the lines ">"
        // and "b".
        const bool blank = static_cast<unsigned char>(c) <= 0x20;
        if (blank && inWord)
            file << '\n';
        else if (!blank)
            file << c;
        inWord = !blank;
    }
    if (inWord)
        file << '\n';
    return path;
}

// The time covers starting the shell and diff and reading both files, not just the comparison.
// WriteWords has closed each file by the time it returns, so diff finds them complete.
void GnuDiff(benchmark::State& state)
{
    CProse prose(1);
    const std::string text = prose.Lines(static_cast<std::size_t>(state.range(0)), "");
    const std::string formPath = WriteWords(text, "form");
    const std::string replyPath = WriteWords(Quoted(text, "> "), "reply");
    const std::string command = "diff " + formPath + " " + replyPath + " >/dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    std::filesystem::remove(formPath);
    std::filesystem::remove(replyPath);
}
BENCHMARK(GnuDiff)->Arg(60000)->Unit(benchmark::kMillisecond)->Repetitions(3);

const CFormInfo& OrdinaryParsedForm()
{
    static const auto form = MakeForm(OrdinaryForm());
    return *form;
}

void ParseOrdinaryQuotedReply(benchmark::State& state)
{
    CProse prose(3);
    std::string reply = Quoted(OrdinaryForm(), "> ");
    reply += prose.Lines((ONE_MB - reply.size()) / 6, "> ");
    Parse(state, OrdinaryParsedForm(), reply);
}
BENCHMARK(ParseOrdinaryQuotedReply)->Unit(benchmark::kMillisecond);

void ParseHostileReply(benchmark::State& state, const std::string& reply)
{
    Parse(state, OrdinaryParsedForm(), reply);
}

BENCHMARK_CAPTURE(ParseHostileReply, one_word_repeated, Repeat("yes ", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseHostileReply, form_word_repeated, Repeat("Name: ", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseHostileReply, all_words_distinct, DistinctWords())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseHostileReply, only_line_breaks, Repeat("\r\n", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseHostileReply, only_quote_marks, Repeat(">", ONE_MB))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseHostileReply, only_quoted_empty_lines, Repeat(">\r\n", ONE_MB))->Unit(benchmark::kMillisecond);
// Gives 262,144 empty fields for a form that has five.
BENCHMARK_CAPTURE(ParseHostileReply, only_delimiters, Repeat("[ ] ", ONE_MB))->Unit(benchmark::kMillisecond);
// The start of the form between good keys, then noise: the last fields' neighbour is the closing key's line.
std::string FormStartThenNoise()
{
    const std::string key = "{####1.SURVEY.5.2001.1.0.0.1212####}";
    const std::string& form = OrdinaryForm();
    // The cut is made by bytes and can fall inside a word, and "w0" follows it without a blank.
    return "Please don't remove this..." + key + "\r\n\r\n" + form.substr(0, form.size() / 5) + DistinctWords() +
           "\r\nPlease don't remove this..." + key + "\r\n";
}
BENCHMARK_CAPTURE(ParseHostileReply, form_start_then_noise_between_keys, FormStartThenNoise())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseHostileReply, form_quoted_over_and_over, Repeat(Quoted(OrdinaryForm(), ">"), ONE_MB))
    ->Unit(benchmark::kMillisecond);

// Keeps the fastest repetition of each benchmark, by its full name.
class CTimesReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Repetitions also bring summary rows such as the standard deviation. Such a small
            // figure would otherwise pass for the fastest time.
            if (run.run_type != Run::RT_Iteration)
                continue;
            // Built from function name and arguments alone, which leaves out the repetition
            // suffix: the key is "ParseLargeForm/60000", as main looks it up.
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            // Wall-clock time is needed for GnuDiff, whose work happens in a child process. The
            // value is in the benchmark's own unit, so two benchmarks can be divided only if they
            // share one.
            const double time = run.GetAdjustedRealTime();
            // The count test comes first because m_times[name] would create an entry of 0, which
            // no time could beat.
            if (!m_times.count(name) || time < m_times[name])
                m_times[name] = time;
        }
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The table goes out through cout and the ratios through printf, so the flush keeps them in
    // order.
    std::cout.flush();
    const auto& t = reporter.m_times;
    // Prints nothing if either time is absent, as when a filter on the command line left a
    // benchmark out. The goal is only printed beside the value; main returns 0 whatever the ratio.
    const auto ratio = [&](const std::string& name, const std::string& ours, const std::string& floor, double goal) {
        const auto a = t.find(ours);
        const auto b = t.find(floor);
        if (a != t.end() && b != t.end() && b->second > 0)
            std::printf("ratio %s %.2f %.2f\n", name.c_str(), a->second / b->second, goal);
    };
    ratio("parse_60000_words_vs_diff", "ParseLargeForm/60000", "GnuDiff/60000", 1.0);
    // Ten times the words would take 10 times as long in linear time and 100 times in quadratic
    // time, so 15 still tells the two apart.
    ratio("parse_600000_vs_60000_words", "ParseLargeForm/600000", "ParseLargeForm/60000", 15.0);
    for (const auto& [name, time] : t) {
        // The slash and the prefix keep out ParseOrdinaryQuotedReply and the HostileReply runs,
        // which are shown in the table only. "ParseHostileReply/only_delimiters" is printed as
        // "parse_hostile_only_delimiters".
        if (name.starts_with("ParseHostileReply/"))
            ratio("parse_hostile_" + name.substr(name.find('/') + 1), name, "ParseOrdinaryQuotedReply", 10.0);
    }
    return 0;
}
