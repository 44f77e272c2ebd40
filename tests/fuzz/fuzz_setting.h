#pragma once
// What the fuzz targets share: one temporary home for the whole run, message boxes answered at once and
// forgotten, and a document of the seven-question form of tests/engine/document/document_fixture.h, saved as
// "Fuzz.qnf". A broken promise found by a target ends the run as a crash does, so that the fuzzer keeps the input.

#include "tests/engine/document/document_fixture.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CFuzzSetting
{
public:
    // Made on first use and kept until the process ends.
    static CFuzzSetting& Get();

    CQuorinDoc& Document() { return *m_fixture.document; }
    CQNDoc& Form() { return m_fixture.document->m_qnDoc; }
    // The form with its database built beside it, empty unless a target adds rows.
    CQNDoc& FormWithDatabase();
    const CTempHome& Home() const { return m_fixture.home; }
    // Drops what the boxes and dialogs of the last input recorded, so that a long run does not grow.
    void Forget();

private:
    CFuzzSetting();

    CDocumentFixture m_fixture;
    bool m_databaseBuilt = false;
};

std::string_view AsText(const std::uint8_t* data, std::size_t size);
void WriteBytes(const std::string& path, std::string_view bytes);

// Aborts with the text when the condition does not hold.
void Require(bool condition, const char* promise);

// The document's archive image, as saving writes it.
std::vector<std::uint8_t> DocumentImage(CQuorinDoc& document);
// A document that was read stores an image that reads back into the same image.
void RequireStableImage(CQuorinDoc& document);
