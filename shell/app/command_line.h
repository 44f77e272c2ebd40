#pragma once
// What the program was asked to do when it was started.

#include <QStringList>

#include <string>

struct CCommandLine
{
    // The form file to open, as an absolute path; empty for a new untitled form.
    std::string m_file;
    // --automation or --embedding: start hidden, for an automation client.
    bool m_bAutomation = false;
};

// Takes the arguments after the program name; the first one that is no option is the file.
CCommandLine ParseCommandLine(const QStringList& arguments);
