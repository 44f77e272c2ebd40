#pragma once
// The operator's own web page for a form: an HTML file beside the form document whose input fields are filled
// with a record's stored answers and the hidden fields that the web relay needs. CHtmlTemplate reads the file
// once, finds its fields (a select is represented by its options), and writes the page with the values in
// place; it parses the file again only when the file changed. Every error is a CKSException whose text names
// the line of the tag at fault.

#include "foundation/ks_array.h"
#include "platform/core/date_time.h"

#include <cstdint>
#include <string>
#include <string_view>

class CQNDoc;

class CHtmlTemplateField
{
public:
    // Reads the tag that begins with the '<' at a. Throws CKSException for a tag that cannot be filled.
    void Parse(std::string_view templateText, long a);
    // Checkboxes, radio buttons and options are filled by marking them, not by a value.
    bool IsChoice() const;

    std::string m_name;
    std::string m_templateValue;
    std::string m_writeValue;
    // The type attribute, or the tag's first word; "text" for an input without a type, as a browser takes it.
    std::string m_type;
    // Where the value that Write replaces begins; 0 when the tag has none.
    long m_valuePos = 0;
    long m_valueLength = 0;
    // The index of the tag's closing '>'.
    long m_tagEnd = 0;
    // A bare value is written as ="value".
    bool m_bareValue = false;
    // A choice that Write marks.
    bool m_marked = false;
};

class CHtmlTemplate
{
public:
    CHtmlTemplate();

    // False when there is no file at the path, in any letter case of its name. True when the template is ready,
    // its values empty. Throws CKSException for a template that cannot be read or used for the document's form.
    bool Load(const std::string& path, CQNDoc& document);
    // Throws "Can't find field '<name>'." when no field has the name. A choice field is marked when its value
    // is the given one (an option of no value when the value is empty, so that a browser posts no answer); the
    // value is written in place otherwise.
    void SetFieldValue(const std::string& name, const std::string& value);
    // The page: the template text with the values written in place, HTML-escaped.
    std::string Write() const;
    void Reset();

    std::string m_templateText;
    CKSArray<CHtmlTemplateField> m_fields;
    // The modification time of the file parsed; the zero date when nothing is loaded.
    CDateTime m_fileTime;

private:
    // What tells a changed file from the one parsed: its path, modification time to the nanosecond and size.
    struct FileStamp
    {
        std::string path;
        std::int64_t modified = 0;
        std::int64_t size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    void ParseFields();
    void ClearValues();
    FileStamp m_stamp;
};

// " near line <n> "<the first 80 characters from the index>" ", for the errors of a template.
std::string DescribeTemplatePosition(std::string_view templateText, long index);

// '&', '<', '>', '"' and '\'' as entities, so that a stored answer stays text inside a page.
std::string EscapeHtmlValue(std::string_view text);
