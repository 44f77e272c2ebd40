// Sending and receiving 2,000 messages through the SMTP/POP transport, each timed against bare libcurl moving
// the same bytes over one connection to the same server. The two alternate in rounds of 200 messages, so that
// a change in the machine's load falls on both alike. The counter "ratio" is the transport's time over
// libcurl's; "goal" is the most it may be.

#include "mail/transports/smtp_pop_transport.h"
#include "platform/mail/mime_compose.h"
#include "tests/support/mail_servers.h"
#include "tests/support/temp_home.h"

#include "benchmarks/support/curl_upload.h"
#include "benchmarks/support/ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The loops go through MESSAGES in steps of ROUND and always do a full round, so it must divide
// evenly: 2000 / 200 = 10 rounds. With a remainder the last round would run past the end of the
// messages.
constexpr int MESSAGES = 2000;
constexpr int ROUND = 200;
constexpr double GOAL = 1.5;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string WebForm()
{
    std::string form = "<html><head><title>Staff survey</title></head><body><form method=\"post\">\r\n";
    for (int i = 0; i < 60; ++i)
        form += "<p>Question " + std::to_string(i) + ": <input type=\"text\" name=\"q" + std::to_string(i) +
                "\" size=\"40\"></p>\r\n";
    return form + "</form></body></html>\r\n";
}

// Both directions use this text: it is the body of each mail sent and of each mail in the mailbox.
std::string Body()
{
    std::string body = "Dear colleague,\r\n\r\nPlease answer the questions below.\r\n\r\n";
    for (int i = 0; i < 30; ++i)
        body += "Question " + std::to_string(i) + ": [                    ]\r\n";
    return body + "\r\nPlease don't remove this... QNK1.2.345.678\r\n";
}

CMailSettings Settings(const std::string& pop, const std::string& smtp)
{
    CMailSettings settings;
    settings.m_mailSystem = "SMTP/POP";
    settings.m_address = "quorin@example.org";
    settings.m_popServer = pop;
    settings.m_popAccount = "ann";
    settings.m_popPassword = "secret";
    settings.m_smtpServer = smtp;
    return settings;
}

// Counts the bytes and drops them, so libcurl's time holds no cost for storing. It must return the
// full size, as any other value makes libcurl stop with an error.
size_t Discard(char*, size_t size, size_t count, void* user)
{
    *static_cast<std::size_t*>(user) += size * count;
    return size * count;
}

void Report(benchmark::State& state, double quorin, double bare)
{
    state.SetIterationTime(quorin);
    state.counters["bare_seconds"] = bare;
    state.counters["ratio"] = quorin / bare;
    state.counters["goal"] = GOAL;
}

void SendTwoThousand(benchmark::State& state)
{
    CTempHome home;
    CPopServer pop(home.Path(), {});
    CSmtpServer smtp(home.Path(), {});
    // ComposeMime takes the attachment from a file, while the transport's messages get the same
    // text directly. Binary mode keeps the line ends as they are.
    const std::string formPath = home / "WebForm.htm";
    std::ofstream(formPath, std::ios::binary) << WebForm();
    OutgoingMail same{"quorin@example.org", "",     "carl0@example.org",         "Carl Dee",
                      "Staff survey",       Body(), {{"WebForm.htm", formPath}}, "auto-generated"};
    // The mail is composed once, and libcurl sends these bytes every time. Only the recipient of
    // the envelope changes, so its time is that of moving the data, without composing.
    const std::string bytes = ComposeMime(same).bytes;
    const std::string url = "smtp://" + smtp.Address();

    for (auto _ : state) {
        CMailSettings settings = Settings(pop.Address(), smtp.Address());
        // The messages are composed beforehand, as the forms engine hands them over.
        std::vector<std::unique_ptr<CMailMessage>> messages;
        for (int i = 0; i < MESSAGES; ++i) {
            auto message = std::make_unique<CMailMessage>();
            message->m_recipient = "Carl Dee <carl" + std::to_string(i) + "@example.org>";
            message->m_displayName = "Carl Dee";
            message->m_subject = "Staff survey";
            message->m_body = Body();
            message->AddAttachmentFromText(WebForm(), "WebForm.htm", -1);
            messages.push_back(std::move(message));
        }
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, "<quorin@example.org>");
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);

        double quorin = 0;
        double bare = 0;
        auto start = Clock::now();
        auto service = std::make_unique<CMailService_SMTPPOP>();
        // Logging on counts for the transport, just as libcurl's time includes the connection that
        // its first transfer opens.
        service->LogOn(nullptr, settings, false, true, 3);
        quorin += Seconds(start);
        // In each round the transport sends 200 messages and libcurl then sends to the same 200
        // addresses. The variable start is set again before each half, so neither pays for the
        // other.
        for (int first = 0; first < MESSAGES; first += ROUND) {
            start = Clock::now();
            for (int i = first; i < first + ROUND; ++i)
                if (!service->SendMessage(*messages[i], false))
                    throw std::runtime_error("send failed");
            quorin += Seconds(start);

            start = Clock::now();
            for (int i = first; i < first + ROUND; ++i) {
                const std::string recipient = "<carl" + std::to_string(i) + "@example.org>";
                // libcurl doesn't copy the list or the upload, so both have to exist until the
                // transfer is over. A new Upload starts at 0, so every transfer sends the bytes
                // from the beginning.
                curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
                Upload upload{&bytes, 0};
                curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
                curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
                curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
                if (curl_easy_perform(curl) != CURLE_OK)
                    throw std::runtime_error("bare send failed");
                curl_slist_free_all(recipients);
            }
            bare += Seconds(start);
        }
        start = Clock::now();
        // Destroying the service is timed, as is the cleanup of the libcurl handle below, so that
        // closing the connection weighs on both sides.
        service.reset();
        quorin += Seconds(start);
        start = Clock::now();
        curl_easy_cleanup(curl);
        bare += Seconds(start);
        Report(state, quorin, bare);
        // The server drops the mails it has collected, so a further iteration would not start with
        // 4,000 of them in store.
        smtp.ForgetReceived();
    }
}

void ReceiveTwoThousand(benchmark::State& state)
{
    CTempHome home;
    CPopServer pop(home.Path(), {});
    for (int i = 0; i < MESSAGES; ++i)
        pop.AddMessage("From: Carl Dee <carl" + std::to_string(i) +
                       "@example.org>\r\nTo: quorin@example.org\r\n"
                       "Subject: Re: Staff survey\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: text/plain; charset=utf-8; format=flowed\r\n\r\n" +
                       Body());
    CURL* curl = curl_easy_init();
    std::size_t received = 0;
    curl_easy_setopt(curl, CURLOPT_USERNAME, "ann");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "secret");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    // The handle is shared by all calls and so keeps its connection. Numbers start at 1, as POP3
    // counts, and a retrieval leaves the message in the mailbox.
    auto bareRetrieve = [&](int number) {
        const std::string url = "pop3://" + pop.Address() + "/" + std::to_string(number);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(curl) != CURLE_OK)
            throw std::runtime_error("bare receive failed");
    };
    // Both find the server's index made and the files read once.
    for (int i = 1; i <= MESSAGES; ++i)
        bareRetrieve(i);

    for (auto _ : state) {
        CMailSettings settings = Settings(pop.Address(), "");
        double quorin = 0;
        double bare = 0;
        auto start = Clock::now();
        auto service = std::make_unique<CMailService_SMTPPOP>();
        service->LogOn(nullptr, settings, false, true, 3);
        quorin += Seconds(start);
        CMailMessage message;
        for (int first = 1; first <= MESSAGES; first += ROUND) {
            start = Clock::now();
            // ReceiveMessage takes no number and hands out the messages one after another, so i
            // merely counts. RELEASE_LEAVE keeps each message on the server, where libcurl has to
            // find it under the same number right afterwards.
            for (int i = 0; i < ROUND; ++i) {
                if (!service->ReceiveMessage(message, true))
                    throw std::runtime_error("receive failed");
                service->ReleaseMessage(RELEASE_LEAVE);
            }
            quorin += Seconds(start);
            start = Clock::now();
            // libcurl asks by number for the messages of this round: the second round has first =
            // 201 and fetches 201 to 400.
            for (int i = first; i < first + ROUND; ++i)
                bareRetrieve(i);
            bare += Seconds(start);
        }
        start = Clock::now();
        service.reset();
        quorin += Seconds(start);
        // A transport time of 3.0 s against 2.0 s for libcurl gives a ratio of 1.5, the most that
        // GOAL allows.
        Report(state, quorin, bare);
    }
    curl_easy_cleanup(curl);
}

} // namespace

// One iteration already covers all 2,000 messages in both ways. The manual time is needed because
// the loop also contains libcurl's half, which must not count as the transport's.
BENCHMARK(SendTwoThousand)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReceiveTwoThousand)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

QN_BENCHMARK_MAIN()
