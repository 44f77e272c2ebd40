#include "shell/app/recent_files.h"

#include <QFile>
#include <QSettings>

#include <algorithm>

namespace {

constexpr const char* GROUP = "Recent File List";

QString Key(std::size_t index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

void CRecentFileList::Add(const std::string& path)
{
    Remove(path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > SIZE)
        m_files.resize(SIZE);
}

void CRecentFileList::Remove(const std::string& path)
{
    std::erase(m_files, path);
}

void CRecentFileList::Read(QSettings& settings)
{
    m_files.clear();
    settings.beginGroup(GROUP);
    for (std::size_t i = 0; i < SIZE; ++i) {
        const QByteArray path = QFile::encodeName(settings.value(Key(i)).toString());
        if (!path.isEmpty() && std::find(m_files.begin(), m_files.end(), path.toStdString()) == m_files.end())
            m_files.push_back(path.toStdString());
    }
    settings.endGroup();
}

void CRecentFileList::Write(QSettings& settings) const
{
    settings.beginGroup(GROUP);
    for (std::size_t i = 0; i < SIZE; ++i) {
        if (i < m_files.size())
            settings.setValue(Key(i), QFile::decodeName(QByteArray::fromStdString(m_files[i])));
        else
            settings.remove(Key(i));
    }
    settings.endGroup();
}
