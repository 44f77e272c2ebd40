#pragma once
// The most recently opened form files, newest first, for the File menu. Kept with the other settings, in the
// group "Recent File List" as File1 to File4.

#include <cstddef>
#include <string>
#include <vector>

class QSettings;

class CRecentFileList
{
public:
    static constexpr std::size_t SIZE = 4;

    // Puts the path first; an entry for the same path goes.
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Files() const { return m_files; }

    void Read(QSettings& settings);
    void Write(QSettings& settings) const;

private:
    std::vector<std::string> m_files;
};
